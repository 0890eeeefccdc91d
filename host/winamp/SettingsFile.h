// Where the module keeps its settings, and reading and writing them.
//
// The file is vis_glimmerdot.ini beside the DLL when one is there (for a
// player installed to a folder of its own, settings and all), else in
// the user's application data, %APPDATA%\Glimmerdot\vis_glimmerdot.ini.
#pragma once

#include <windows.h>

#include <string>

#include "host/winamp/VisSettings.h"

namespace glimmerdot::winamp {

std::string settingsPath(HINSTANCE dll);

// The defaults when the file is missing or unreadable.
VisSettings readSettingsFile(const std::string& path);

// Writes the whole file anew through a temporary file beside it, so that
// a failed write leaves the old one as it was. False on failure.
bool writeSettingsFile(const std::string& path, const VisSettings& settings);

}  // namespace glimmerdot::winamp
