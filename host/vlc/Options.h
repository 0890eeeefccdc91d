// The module's options, as VLC's command line and preferences name them:
// the picture's size and rate, and the rows of the options panel under
// the names glimmerdot render uses (--glimmerdot-language, ...).
#pragma once

#include "host/vlc/FrameWorker.h"

struct vlc_object_t;

namespace glimmerdot::vlc {

namespace option {
constexpr const char* width = "glimmerdot-width";
constexpr const char* height = "glimmerdot-height";
constexpr const char* fps = "glimmerdot-fps";
constexpr const char* machineSpeed = "glimmerdot-machine-speed";
constexpr const char* trackInfo = "glimmerdot-track-info";
constexpr const char* language = "glimmerdot-language";
constexpr const char* movement = "glimmerdot-movement";
constexpr const char* visualFx = "glimmerdot-visual-fx";
constexpr const char* zoomSpeed = "glimmerdot-zoom-speed";
constexpr const char* zoom = "glimmerdot-zoom";
}  // namespace option

// The options as `object` inherits them, and VLC's own "drop-late-frames".
WorkerSettings readOptions(vlc_object_t* object);

}  // namespace glimmerdot::vlc
