# Cross-compiling for 64-bit ARM Linux (aarch64) with Debian's cross GCC.
#
# The compiler brings its own C library under /usr/aarch64-linux-gnu; the
# libraries the tests and benchmarks link (GoogleTest, Google Benchmark,
# libpng) are Debian's arm64 packages installed through multiarch, under
# /usr/lib/aarch64-linux-gnu. So both roots are searched, libraries and
# headers only, never programs.
#
# Programs built here run on the build machine under qemu-aarch64 (the
# emulator CMake and CTest put in front of them); the loader and libraries
# are then the multiarch arm64 ones, as on an arm64 Debian system.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(GLIMMERDOT_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${GLIMMERDOT_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${GLIMMERDOT_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${GLIMMERDOT_CROSS_TRIPLET})

set(CMAKE_FIND_ROOT_PATH /usr/${GLIMMERDOT_CROSS_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(GLIMMERDOT_QEMU_AARCH64 qemu-aarch64)
if(GLIMMERDOT_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GLIMMERDOT_QEMU_AARCH64})
endif()
