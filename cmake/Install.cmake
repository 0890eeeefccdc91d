# What `cmake --install` puts where, and so what the Debian packages hold,
# in three components:
#   program    bin/glimmerdot, its manual pages, the bash and zsh
#              completions, the desktop entry and the icon (host/dist)
#   gstreamer  the GStreamer element, in GStreamer's system plug-in folder
#   vlc        the VLC module, in VLC's plug-in folder, when host/vlc
#              builds it
#   obs        the OBS Studio module and its locale, in libobs's plug-in
#              and plug-in data folders, when host/obs builds it
#   kodi       the Kodi visualization add-on, where Debian's own lie: its
#              library below lib/<triplet>/kodi/addons, the rest below
#              share/kodi/addons (when host/kodi builds it)
# The components that have something to install are listed, one a line,
# in ${PROJECT_BINARY_DIR}/install-components.txt, for scripts/package-deb.
include(GNUInstallDirs)

set(glimmerdot_components)

if(TARGET glimmerdot_program)
  install(TARGETS glimmerdot_program RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  add_subdirectory(${PROJECT_SOURCE_DIR}/host/dist ${PROJECT_BINARY_DIR}/dist)
  list(APPEND glimmerdot_components program)
endif()

if(TARGET gstglimmerdot)
  install(TARGETS gstglimmerdot LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/gstreamer-1.0 COMPONENT gstreamer)
  list(APPEND glimmerdot_components gstreamer)
endif()

# The VLC module is the library target of host/vlc named
# libglimmerdot_plugin.so (VLC wants the _plugin suffix), or else the one
# module library there.
if(EXISTS ${PROJECT_SOURCE_DIR}/host/vlc/CMakeLists.txt AND TARGET glimmerdot_program)
  get_property(vlc_targets DIRECTORY ${PROJECT_SOURCE_DIR}/host/vlc PROPERTY BUILDSYSTEM_TARGETS)
  set(vlc_module)
  set(vlc_libraries)
  foreach(target IN LISTS vlc_targets)
    get_target_property(type ${target} TYPE)
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY")
      list(APPEND vlc_libraries ${target})
      if(output_name STREQUAL "glimmerdot_plugin")
        set(vlc_module ${target})
      endif()
    endif()
  endforeach()
  list(LENGTH vlc_libraries library_count)
  if(NOT vlc_module AND library_count EQUAL 1)
    set(vlc_module ${vlc_libraries})
  endif()
  if(vlc_module)
    install(TARGETS ${vlc_module} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/vlc/plugins/visualization
      COMPONENT vlc)
    list(APPEND glimmerdot_components vlc)
  endif()
endif()

# The OBS module where Debian's libobs looks for its modules:
# lib/<multiarch>/obs-plugins/glimmerdot.so, with its data in
# share/obs/obs-plugins/glimmerdot/.
if(TARGET glimmerdot_obs AND TARGET glimmerdot_program)
  install(TARGETS glimmerdot_obs LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/obs-plugins COMPONENT obs)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/obs/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/obs/obs-plugins/glimmerdot
    COMPONENT obs)
  list(APPEND glimmerdot_components obs)
endif()

# The Kodi add-on: Kodi looks for an add-on's library in the folder of its
# id below its own library folder when the addon.xml folder has none.
if(TARGET glimmerdot_kodi_addon AND TARGET glimmerdot_program)
  set(kodi_id visualization.glimmerdot)
  install(TARGETS glimmerdot_kodi_addon LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/kodi/addons/${kodi_id}
    COMPONENT kodi)
  install(FILES ${GLIMMERDOT_KODI_ADDON_DIR}/addon.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/kodi/addons/${kodi_id}
    COMPONENT kodi)
  install(DIRECTORY ${GLIMMERDOT_KODI_ADDON_DIR}/resources
    DESTINATION ${CMAKE_INSTALL_DATADIR}/kodi/addons/${kodi_id} COMPONENT kodi)
  list(APPEND glimmerdot_components kodi)
endif()

list(JOIN glimmerdot_components "\n" components_text)
file(WRITE ${PROJECT_BINARY_DIR}/install-components.txt "${components_text}\n")
