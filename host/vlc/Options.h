// The module's options, as VLC's command line and preferences name them:
// the picture's size and rate, and the settings every host offers
// (host/media/SettingRows.h) under the names glimmerdot render uses, with
// the module's prefix (--glimmerdot-language, ...,
// --glimmerdot-picture-threads).
#pragma once

#include <string>

#include "host/media/SettingRows.h"
#include "host/vlc/FrameWorker.h"

struct vlc_object_t;

namespace glimmerdot::vlc {

namespace option {
constexpr const char* width = "glimmerdot-width";
constexpr const char* height = "glimmerdot-height";
constexpr const char* fps = "glimmerdot-fps";
}  // namespace option

// The option of a row of the table: "glimmerdot-machine-speed". The
// texts live as long as the module.
const char* optionName(const host::SettingRow& row);

// The options as `object` inherits them, and VLC's own "drop-late-frames".
WorkerSettings readOptions(vlc_object_t* object);

}  // namespace glimmerdot::vlc
