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
#
# Defines glimmerdot_web_titles (the transliteration, to link) and the
# target glimmerdot-web-titles-data (the files above).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/WasmIcu.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/WasmKakasi.cmake)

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
target_compile_definitions(glimmerdot_web_titles PRIVATE GLIMMERDOT_HAVE_KAKASI=1)
target_link_libraries(glimmerdot_web_titles PUBLIC glimmerdot_wasm_icu PRIVATE glimmerdot_wasm_kakasi)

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
foreach(dict ${GLIMMERDOT_WASM_KAKASI_DICTS})
  get_filename_component(dict_name ${dict} NAME)
  add_custom_command(OUTPUT ${titles_dir}/${dict_name}
    COMMAND ${CMAKE_COMMAND} -E copy ${dict} ${titles_dir}/${dict_name}
    DEPENDS ${dict} VERBATIM)
  list(APPEND titles_files ${titles_dir}/${dict_name})
endforeach()
add_custom_target(glimmerdot-web-titles-data ALL DEPENDS ${titles_files})
