# ICU for the WebAssembly module: the libraries common, i18n and stubdata
# compiled with emscripten from Debian's source package of the ICU the
# native build links (scripts/debian-source icu), so that the page's
# transliteration is the same code as render's.
#
# No configure and no data build: the sources are compiled as ICU's own
# Makefiles compile them (the same defines, ICU's platform header picks
# emscripten), and the data comes at run time from the source package's
# prebuilt icudt*l.dat, cut down by cmake/WasmIcuData.cmake.
#
# Defines the target glimmerdot_wasm_icu (common + i18n + stubdata) and
# GLIMMERDOT_WASM_ICU_SOURCE (the source package's source/ folder).
include_guard(GLOBAL)

if(NOT DEFINED CACHE{GLIMMERDOT_WASM_ICU_SOURCE} OR NOT EXISTS "${GLIMMERDOT_WASM_ICU_SOURCE}/common/unicode/uvernum.h")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/debian-source icu
    OUTPUT_VARIABLE icu_tree OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE icu_fetched)
  if(NOT icu_fetched EQUAL 0 OR NOT EXISTS "${icu_tree}/source/common/unicode/uvernum.h")
    message(FATAL_ERROR "scripts/debian-source icu failed: the web module needs Debian's ICU sources")
  endif()
  set(GLIMMERDOT_WASM_ICU_SOURCE "${icu_tree}/source" CACHE PATH "ICU's source/ folder for the web module" FORCE)
endif()
set(icu_src ${GLIMMERDOT_WASM_ICU_SOURCE})

file(GLOB icu_common_sources ${icu_src}/common/*.cpp)
file(GLOB icu_i18n_sources ${icu_src}/i18n/*.cpp)

# ICU's own flags (icudefs.mk): deprecated API kept, static libraries.
set(icu_definitions U_ATTRIBUTE_DEPRECATED= U_STATIC_IMPLEMENTATION U_HAVE_STRTOD_L=1 U_HAVE_XLOCALE_H=0)

add_library(glimmerdot_wasm_icu_stubdata STATIC ${icu_src}/stubdata/stubdata.cpp)
add_library(glimmerdot_wasm_icu_common STATIC ${icu_common_sources})
add_library(glimmerdot_wasm_icu_i18n STATIC ${icu_i18n_sources})
foreach(part stubdata common i18n)
  set(target glimmerdot_wasm_icu_${part})
  target_compile_definitions(${target} PUBLIC ${icu_definitions})
  target_include_directories(${target} SYSTEM PUBLIC ${icu_src}/common ${icu_src}/i18n)
  # ICU is not ours to warn about; it builds as ICU builds it.
  target_compile_options(${target} PRIVATE -w -Os)
  set_target_properties(${target} PROPERTIES CXX_STANDARD 17 CXX_EXTENSIONS OFF)
endforeach()
target_compile_definitions(glimmerdot_wasm_icu_stubdata PRIVATE U_COMMON_IMPLEMENTATION)
target_include_directories(glimmerdot_wasm_icu_stubdata PRIVATE ${icu_src}/stubdata)
target_compile_definitions(glimmerdot_wasm_icu_common PRIVATE U_COMMON_IMPLEMENTATION)
target_compile_definitions(glimmerdot_wasm_icu_i18n PRIVATE U_I18N_IMPLEMENTATION)
target_link_libraries(glimmerdot_wasm_icu_i18n PUBLIC glimmerdot_wasm_icu_common)
target_link_libraries(glimmerdot_wasm_icu_common PUBLIC glimmerdot_wasm_icu_stubdata)

add_library(glimmerdot_wasm_icu INTERFACE)
target_link_libraries(glimmerdot_wasm_icu INTERFACE glimmerdot_wasm_icu_i18n glimmerdot_wasm_icu_common
  glimmerdot_wasm_icu_stubdata)
