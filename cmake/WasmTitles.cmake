# The transliteration of titles in the WebAssembly module: render's own
# host/media/Transliterate.cpp with ICU (cmake/WasmIcu.cmake) and kakasi
# (cmake/WasmKakasi.cmake) built from Debian's sources, and EUC-JP from
# tables of this machine's iconv (host/web/WebEucJp.cpp).
#
# The data the page fetches only for a title that is not plain ASCII, put
# beside the module in titles/:
#   icu.dat      the ICU data items the transliteration reads
#                (cmake/wasm/icu-items.txt), cut from the source package's
#                prebuilt icudt*l.dat with Debian's icupkg;
#   kanwadict, itaijidict   Debian's kakasi dictionaries (kakasi-dic),
#                           for a title with kana or kanji.
# The page's fetch takes only the files a title needs (the licences are
# for reading).
#
# Defines glimmerdot_web_titles (the transliteration, to link) and the
# target glimmerdot-web-titles-data (the files above).
#
# kakasi is GPL, as in the native build: -DGLIMMERDOT_KAKASI=OFF leaves it
# (and its dictionaries) out, and Japanese titles are read by ICU alone.
# The licences of what the module links go beside it in titles/ as well
# (LICENSE-ICU.txt, and COPYING-kakasi.txt with kakasi).
include_guard(GLOBAL)
option(GLIMMERDOT_KAKASI "Read Japanese titles with kakasi (GPL); off: with ICU alone" ON)
include(${CMAKE_CURRENT_LIST_DIR}/WasmIcu.cmake)
if(GLIMMERDOT_KAKASI)
  include(${CMAKE_CURRENT_LIST_DIR}/WasmKakasi.cmake)
else()
  message(STATUS "GLIMMERDOT_KAKASI is off: the web module reads Japanese titles with ICU alone")
endif()

# EUC-JP tables from the build machine's iconv, by a program of its own
# C compiler (the native build's iconv is the C library's).
find_program(GLIMMERDOT_HOST_CC NAMES cc gcc clang REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(eucjp_tool ${CMAKE_CURRENT_BINARY_DIR}/eucjp-tables)
set(eucjp_tables ${CMAKE_CURRENT_BINARY_DIR}/titles-generated/EucJpTables.inc)
add_custom_command(OUTPUT ${eucjp_tables}
  COMMAND ${GLIMMERDOT_HOST_CC} -O2 -o ${eucjp_tool} ${PROJECT_SOURCE_DIR}/host/web/tools/eucjp-tables.c
  COMMAND ${eucjp_tool} ${eucjp_tables}.part
  COMMAND ${CMAKE_COMMAND} -E rename ${eucjp_tables}.part ${eucjp_tables}
  DEPENDS ${PROJECT_SOURCE_DIR}/host/web/tools/eucjp-tables.c
  COMMENT "EUC-JP tables from this machine's iconv" VERBATIM)

add_library(glimmerdot_web_titles STATIC ${PROJECT_SOURCE_DIR}/host/media/Transliterate.cpp
  ${PROJECT_SOURCE_DIR}/host/web/WebEucJp.cpp ${eucjp_tables})
target_include_directories(glimmerdot_web_titles PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/titles-generated)
target_link_libraries(glimmerdot_web_titles PUBLIC glimmerdot_wasm_icu)
if(GLIMMERDOT_KAKASI)
  # PUBLIC: WebTitleData.cpp asks for the dictionaries only with kakasi.
  target_compile_definitions(glimmerdot_web_titles PUBLIC GLIMMERDOT_HAVE_KAKASI=1)
  target_link_libraries(glimmerdot_web_titles PRIVATE glimmerdot_wasm_kakasi)
endif()

# The data files.
find_program(GLIMMERDOT_ICUPKG icupkg REQUIRED NO_CMAKE_FIND_ROOT_PATH)
file(GLOB icu_dat ${GLIMMERDOT_WASM_ICU_SOURCE}/data/in/icudt*l.dat)
if(NOT icu_dat)
  message(FATAL_ERROR "no prebuilt icudt*l.dat in ${GLIMMERDOT_WASM_ICU_SOURCE}/data/in")
endif()
get_filename_component(icu_dat_name ${icu_dat} NAME)
set(titles_dir ${CMAKE_CURRENT_BINARY_DIR}/titles)
set(icu_items ${PROJECT_SOURCE_DIR}/cmake/wasm/icu-items.txt)
set(icu_work ${CMAKE_CURRENT_BINARY_DIR}/titles-icu)
# The package keeps its name inside (its items are found by it), so it is
# written under the prebuilt file's name and then renamed.
add_custom_command(OUTPUT ${titles_dir}/icu.dat
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${icu_work}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icu_work}/items ${icu_work}/out ${titles_dir}
  COMMAND ${GLIMMERDOT_ICUPKG} -x ${icu_items} -d ${icu_work}/items ${icu_dat}
  COMMAND ${GLIMMERDOT_ICUPKG} --ignore-deps -tl -s ${icu_work}/items -a ${icu_items} new ${icu_work}/out/${icu_dat_name}
  COMMAND ${CMAKE_COMMAND} -E copy ${icu_work}/out/${icu_dat_name} ${titles_dir}/icu.dat
  DEPENDS ${icu_items} ${icu_dat}
  COMMENT "ICU data for titles (${icu_dat_name}, cut down)" VERBATIM)
set(titles_files ${titles_dir}/icu.dat)
set(titles_copies ${GLIMMERDOT_WASM_ICU_SOURCE}/../LICENSE=LICENSE-ICU.txt)
if(GLIMMERDOT_KAKASI)
  foreach(dict ${GLIMMERDOT_WASM_KAKASI_DICTS})
    get_filename_component(dict_name ${dict} NAME)
    list(APPEND titles_copies ${dict}=${dict_name})
  endforeach()
  list(APPEND titles_copies ${GLIMMERDOT_WASM_KAKASI_SOURCE}/COPYING=COPYING-kakasi.txt)
endif()
foreach(copy ${titles_copies})
  string(REPLACE "=" ";" copy ${copy})
  list(GET copy 0 from)
  list(GET copy 1 name)
  add_custom_command(OUTPUT ${titles_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${from} ${titles_dir}/${name}
    DEPENDS ${from} VERBATIM)
  list(APPEND titles_files ${titles_dir}/${name})
endforeach()
add_custom_target(glimmerdot-web-titles-data ALL DEPENDS ${titles_files})
