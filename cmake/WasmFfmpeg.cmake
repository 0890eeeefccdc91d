# FFmpeg's libavutil and libswresample for the WebAssembly build, compiled
# by scripts/wasm-ffmpeg from Debian's source into this tree's ffmpeg/
# folder (once; later builds find them there). The target
# glimmerdot_wasm_swresample links both and waits for their build; the
# build runs beside the compilation of the plug-in, not before it.
set(wasm_ffmpeg_dir ${PROJECT_BINARY_DIR}/ffmpeg)
set(wasm_ffmpeg_prefix ${wasm_ffmpeg_dir}/prefix)
set(wasm_ffmpeg_libs ${wasm_ffmpeg_prefix}/lib/libswresample.a ${wasm_ffmpeg_prefix}/lib/libavutil.a)
file(MAKE_DIRECTORY ${wasm_ffmpeg_prefix}/include)
add_custom_command(OUTPUT ${wasm_ffmpeg_libs}
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
          ${PROJECT_SOURCE_DIR}/scripts/wasm-ffmpeg ${wasm_ffmpeg_dir} --cc ${CMAKE_C_COMPILER}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/wasm-ffmpeg ${PROJECT_SOURCE_DIR}/scripts/debian-source
  COMMENT "libavutil and libswresample for WebAssembly, from Debian's ffmpeg source"
  VERBATIM)
add_custom_target(glimmerdot_wasm_ffmpeg_build DEPENDS ${wasm_ffmpeg_libs})

add_library(glimmerdot_wasm_swresample INTERFACE)
target_include_directories(glimmerdot_wasm_swresample SYSTEM INTERFACE ${wasm_ffmpeg_prefix}/include)
target_link_libraries(glimmerdot_wasm_swresample INTERFACE ${wasm_ffmpeg_libs})
add_dependencies(glimmerdot_wasm_swresample glimmerdot_wasm_ffmpeg_build)
