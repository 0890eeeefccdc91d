// Telling a click for the plug-in from a double click for fullscreen.
//
// A single click is held back until the double-click time has passed
// without a second press; only then does it go to the plug-in. So a
// double click toggles fullscreen and nothing else, instead of opening
// the options panel (or toggling a row) on its way.
#pragma once

#include <cstdint>

namespace glimmerdot::host {

// The double-click time; the window hands it to SDL too, which decides
// the press count it reports.
constexpr uint64_t doubleClickMs = 400;

struct ClickGate {
    bool pending = false;
    int32_t x = 0;  // in the plug-in's pixels
    int32_t y = 0;
    uint64_t pressedMs = 0;
};

enum class PressResult { Held, ToggleFullscreen, Ignored };

// A mouse press with SDL's press count (1 single, 2 double, ...). Every
// second press of a run is a double click; the odd ones after the first
// start the next double click and are not clicks of their own.
PressResult press(ClickGate& gate, int32_t x, int32_t y, int clicks, uint64_t nowMs);

// The click that is due at nowMs, if any: true and its position, once.
bool takeDueClick(ClickGate& gate, uint64_t nowMs, int32_t& x, int32_t& y);

// Milliseconds until a held click is due (0 when due; UINT64_MAX when
// none is held), for the wait of an idle loop.
uint64_t msUntilDue(const ClickGate& gate, uint64_t nowMs);

}  // namespace glimmerdot::host
