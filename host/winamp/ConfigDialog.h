// The module's Config: a small dialog with the options panel's rows. OK
// writes them to the settings file, where the next Init reads them.
#pragma once

#define GLIMMERDOT_CONFIG_DIALOG 100
#define GLIMMERDOT_FAST_MACHINE 101
#define GLIMMERDOT_TRACK_INFO 102
#define GLIMMERDOT_JAPANESE 103
#define GLIMMERDOT_STATIC_TEXT 104
#define GLIMMERDOT_VISUAL_FX 105
#define GLIMMERDOT_ZOOM_SPEED 106
#define GLIMMERDOT_ZOOM_SPEED_TEXT 107
#define GLIMMERDOT_ZOOM_REVERSE 108
#define GLIMMERDOT_SETTINGS_PATH 109

#ifndef RC_INVOKED
#include <windows.h>

namespace glimmerdot::winamp {

// Modal, owned by `owner`; the dialog's template is a resource of `dll`.
void showConfigDialog(HINSTANCE dll, HWND owner);

}  // namespace glimmerdot::winamp
#endif
