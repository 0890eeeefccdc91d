# Adds the Windows test programs of host/windows to a cross build of the
# whole tree.
#
# The top-level list builds the Linux hosts only; scripts/build-windows hands
# this file to CMake as CMAKE_PROJECT_glimmerdot_INCLUDE. It runs right after
# project(), before any compile option is set, so it defers reading the
# folder's list to the end of the top-level list: the test programs are then
# compiled with exactly the options of the plug-in. (A deferred call may not
# add a subdirectory, so the list is included; it is written to work either
# way.)
function(glimmerdot_add_windows_host)
  if(WIN32 AND NOT TARGET glimmerdot-host)
    include(${CMAKE_SOURCE_DIR}/host/windows/CMakeLists.txt)
  endif()
endfunction()

cmake_language(DEFER CALL glimmerdot_add_windows_host)
