#include "host/vlc/Options.h"

#include <vlc_common.h>
#include <vlc_variables.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace glimmerdot::vlc {

namespace {

// Whether the string option `name` holds `value`; VLC checks the
// choices only in its preferences, so anything else counts as the
// option's first choice.
bool is(vlc_object_t* object, const char* name, const char* value) {
    char* text = var_InheritString(object, name);
    const bool same = text != nullptr && std::strcmp(text, value) == 0;
    std::free(text);
    return same;
}

}  // namespace

WorkerSettings readOptions(vlc_object_t* object) {
    WorkerSettings s;
    s.width = int32_t(std::clamp<int64_t>(var_InheritInteger(object, option::width), 16, 8192));
    s.height = int32_t(std::clamp<int64_t>(var_InheritInteger(object, option::height), 16, 8192));
    s.fps = {int32_t(std::clamp<int64_t>(var_InheritInteger(object, option::fps), 1, 240)), 1};
    s.panel.fastMachine = is(object, option::machineSpeed, "fast");
    s.panel.trackInfo = var_InheritBool(object, option::trackInfo);
    s.panel.japanese = is(object, option::language, "japanese");
    s.panel.staticText = is(object, option::movement, "static");
    s.panel.visualFx = var_InheritBool(object, option::visualFx);
    s.panel.zoomSpeed = std::clamp(double(var_InheritFloat(object, option::zoomSpeed)), 0.0, 1.0);
    s.panel.zoomReverse = is(object, option::zoom, "reverse");
    s.dropLate = var_InheritBool(object, "drop-late-frames");
    return s;
}

}  // namespace glimmerdot::vlc
