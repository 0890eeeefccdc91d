/*
 * Turns the options VLC inherits into the worker's settings. The size and frame rate are read by
 * fixed names, and the table of setting rows drives the rest, with each row's kind picking the VLC
 * getter and the host setter. The module descriptor and these reads both take a row's name from
 * optionName, so the two agree.
 */
#include "host/vlc/Options.h"

#include <vlc_common.h>
#include <vlc_variables.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace glimmerdot::vlc {

namespace {

// The index of the string option's value among the row's two; VLC
// checks the choices only in its preferences, so anything else counts
// as the first.
size_t choiceIn(vlc_object_t* object, const host::SettingRow& row) {
    char* text = var_InheritString(object, optionName(row));
    const bool second = text != nullptr && std::strcmp(text, row.values[1]) == 0;
    std::free(text);
    return second ? 1 : 0;
}

}  // namespace

const char* optionName(const host::SettingRow& row) {
    // Built once, on the first call, and unchanged after that, so the pointers handed out stay
    // valid.
    static const auto names = [] {
        std::array<std::string, host::settingRowCount> all;
        for (size_t i = 0; i < all.size(); ++i) {
            all[i] = host::settingName(host::settingRows()[i], host::NameStyle::VlcOption);
        }
        return all;
    }();
    // The index comes from the row's address: pass a reference into settingRows(), not a copy of a
    // row.
    return names[size_t(&row - host::settingRows().data())].c_str();
}

WorkerSettings readOptions(vlc_object_t* object) {
    WorkerSettings s;
    // Clamped while still 64 bits wide, so 5000000000 becomes 8192 instead of wrapping.
    s.width = int32_t(std::clamp<int64_t>(var_InheritInteger(object, option::width), 16, 8192));
    s.height = int32_t(std::clamp<int64_t>(var_InheritInteger(object, option::height), 16, 8192));
    s.fps = {int32_t(std::clamp<int64_t>(var_InheritInteger(object, option::fps), 1, 240)), 1};
    for (const host::SettingRow& row : host::settingRows()) {
        switch (row.kind) {
        case host::SettingKind::Choice: host::setChoice(row, s.panel, choiceIn(object, row)); break;
        case host::SettingKind::Switch:
            // With setBy 0, true picks choice 0 and false picks choice 1.
            host::setChoice(row, s.panel, var_InheritBool(object, optionName(row)) ? row.setBy : 1 - row.setBy);
            break;
        case host::SettingKind::Fraction:
            host::setFraction(row, s.panel, double(var_InheritFloat(object, optionName(row))));
            break;
        case host::SettingKind::Count:
            s.pictureThreads = host::pictureThreadsFrom(var_InheritInteger(object, optionName(row)));
            break;
        }
    }
    s.dropLate = var_InheritBool(object, "drop-late-frames");
    return s;
}

}  // namespace glimmerdot::vlc
