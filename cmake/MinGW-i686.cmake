# Cross-compiling for 32-bit Windows (i686) with Debian's MinGW-w64 GCC.
#
# The win32-threads variant of the compiler is named explicitly, so that the
# result does not depend on which variant the system's alternatives point
# at: this variant needs no threading DLL at run time (the plug-in's
# threads are Windows' own thread pool, core/BandPoolWin32.cpp).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(GLIMMERDOT_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${GLIMMERDOT_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${GLIMMERDOT_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${GLIMMERDOT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GLIMMERDOT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
