// Single clicks held back for the double-click time.
#include "host/media/ClickGate.h"

namespace glimmerdot::host {

PressResult press(ClickGate& gate, int32_t x, int32_t y, int clicks, uint64_t nowMs) {
    if (clicks >= 2) {
        // The first press of a double click never reaches the plug-in.
        gate.pending = false;
        return clicks % 2 == 0 ? PressResult::ToggleFullscreen : PressResult::Ignored;
    }
    gate = ClickGate{true, x, y, nowMs};
    return PressResult::Held;
}

bool takeDueClick(ClickGate& gate, uint64_t nowMs, int32_t& x, int32_t& y) {
    if (!gate.pending || nowMs < gate.pressedMs + doubleClickMs) {
        return false;
    }
    gate.pending = false;
    x = gate.x;
    y = gate.y;
    return true;
}

uint64_t msUntilDue(const ClickGate& gate, uint64_t nowMs) {
    if (!gate.pending) {
        return UINT64_MAX;
    }
    const uint64_t due = gate.pressedMs + doubleClickMs;
    return nowMs >= due ? 0 : due - nowMs;
}

}  // namespace glimmerdot::host
