# kakasi for the WebAssembly module: its library (lib/ of the source)
# compiled with emscripten from Debian's source package of the kakasi the
# native build links (scripts/debian-source kakasi), with the options its
# configure takes on Debian (cmake/wasm/kakasi-config.h).
#
# The dictionaries are Debian's own (kakasi-dic), read at run time from
# the paths the native library has compiled in, where the page puts them
# in the module's memory file system.
#
# Defines the target glimmerdot_wasm_kakasi and GLIMMERDOT_WASM_KAKASI_DICTS
# (the two dictionary files).
include_guard(GLOBAL)

if(NOT DEFINED CACHE{GLIMMERDOT_WASM_KAKASI_SOURCE} OR NOT EXISTS "${GLIMMERDOT_WASM_KAKASI_SOURCE}/lib/libkakasi.h")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/debian-source kakasi
    OUTPUT_VARIABLE kakasi_tree OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE kakasi_fetched)
  if(NOT kakasi_fetched EQUAL 0 OR NOT EXISTS "${kakasi_tree}/lib/libkakasi.h")
    message(FATAL_ERROR "scripts/debian-source kakasi failed: the web module needs Debian's kakasi sources")
  endif()
  set(GLIMMERDOT_WASM_KAKASI_SOURCE "${kakasi_tree}" CACHE PATH "kakasi's source tree for the web module" FORCE)
endif()
set(kakasi_src ${GLIMMERDOT_WASM_KAKASI_SOURCE})

set(kakasi_dict_dir /usr/share/kakasi)
set(GLIMMERDOT_WASM_KAKASI_DICTS ${kakasi_dict_dir}/kanwadict ${kakasi_dict_dir}/itaijidict)
foreach(dict ${GLIMMERDOT_WASM_KAKASI_DICTS})
  if(NOT EXISTS ${dict})
    message(FATAL_ERROR "${dict} is missing: the web module reads Japanese with Debian's kakasi-dic")
  endif()
endforeach()

set(kakasi_config_dir ${CMAKE_CURRENT_BINARY_DIR}/kakasi-config)
configure_file(${PROJECT_SOURCE_DIR}/cmake/wasm/kakasi-config.h ${kakasi_config_dir}/config.h COPYONLY)

add_library(glimmerdot_wasm_kakasi STATIC
  ${kakasi_src}/lib/libdict.c ${kakasi_src}/lib/libkakasi.c ${kakasi_src}/lib/libkanjiio.c
  ${kakasi_src}/lib/liba2.c ${kakasi_src}/lib/libg2.c ${kakasi_src}/lib/libj2.c ${kakasi_src}/lib/libk2.c
  ${kakasi_src}/lib/libee2.c ${kakasi_src}/lib/libhh2.c ${kakasi_src}/lib/libjj2.c ${kakasi_src}/lib/libkk2.c
  ${kakasi_src}/lib/libitaiji.c ${kakasi_src}/lib/lib78_83.c ${kakasi_src}/lib/liblevel.c)
target_compile_definitions(glimmerdot_wasm_kakasi PRIVATE LIBRARY HAVE_CONFIG_H
  KANWADICT="${kakasi_dict_dir}/kanwadict" ITAIJIDICT="${kakasi_dict_dir}/itaijidict")
target_include_directories(glimmerdot_wasm_kakasi PRIVATE ${kakasi_config_dir} ${kakasi_src}/src)
target_include_directories(glimmerdot_wasm_kakasi SYSTEM INTERFACE ${kakasi_src}/lib)
# K&R C of its time: its warnings are not ours to mend.
target_compile_options(glimmerdot_wasm_kakasi PRIVATE -w -Os)
# Its sprintf as glibc's fortified one (cmake/wasm/kakasi-fortified-sprintf.h).
target_compile_options(glimmerdot_wasm_kakasi PRIVATE -include ${PROJECT_SOURCE_DIR}/cmake/wasm/kakasi-fortified-sprintf.h)
# kakasi reads a byte it never set: getkanji() tests c2 of a one-byte
# character (a half-width kana among them) against 0xFF, and kakasi_do()'s
# characters are stack memory. Natively that byte is whatever the stack
# held, in practice never 0xFF; in WebAssembly an earlier ICU call can
# leave 0xFF there, and the first half-width kana of a title comes out as
# its byte. Zeroed locals give the reading the native library gives.
include(CheckCCompilerFlag)
set(CMAKE_REQUIRED_QUIET ON)
check_c_compiler_flag(-ftrivial-auto-var-init=zero GLIMMERDOT_WASM_ZERO_LOCALS)
if(GLIMMERDOT_WASM_ZERO_LOCALS)
  target_compile_options(glimmerdot_wasm_kakasi PRIVATE -ftrivial-auto-var-init=zero)
else()
  # Clang before 16 asks to be told so.
  set(zero_locals_14 -ftrivial-auto-var-init=zero -enable-trivial-auto-var-init-zero-knowing-it-will-be-removed-from-clang)
  string(REPLACE ";" " " CMAKE_REQUIRED_FLAGS "${zero_locals_14}")
  check_c_compiler_flag("" GLIMMERDOT_WASM_ZERO_LOCALS_14)
  unset(CMAKE_REQUIRED_FLAGS)
  if(NOT GLIMMERDOT_WASM_ZERO_LOCALS_14)
    message(FATAL_ERROR "the C compiler cannot zero local variables (-ftrivial-auto-var-init=zero), which kakasi needs here")
  endif()
  target_compile_options(glimmerdot_wasm_kakasi PRIVATE ${zero_locals_14})
endif()
