// The module's own window: resizable, owned by the player's window, showing
// each frame with StretchDIBits. A double click or Alt+Enter toggles
// fullscreen (Esc leaves it); a single click, once the double-click time
// has passed without a second press, is due for the plug-in's options
// panel. Closing the window only marks it closed and hides it: the
// module then ends the visualization through Render's result, and Quit
// destroys the window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "host/media/ClickGate.h"

namespace glimmerdot::winamp {

struct VisWindow {
    HWND hwnd = nullptr;
    HWND owner = nullptr;
    HINSTANCE instance = nullptr;
    bool closed = false;
    bool fullscreen = false;
    RECT restoreRect{};
    LONG_PTR restoreStyle = 0;
    host::ClickGate clicks;
    uint64_t nowMs = 0;  // the module's clock, for the click gate
    // The last frame shown, for repainting.
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Registers the class and opens the window with an inner size of
// width x height. False when either fails (nothing is left behind then).
bool openVisWindow(VisWindow& window, HWND owner, HINSTANCE instance, int32_t width, int32_t height);

// Handles the window's pending messages.
void pumpVisWindow(VisWindow& window);

// The window's inner size (0 x 0 while minimised).
void innerSize(const VisWindow& window, int32_t& width, int32_t& height);

// Draws width x height pixels (0x00RRGGBB, rows top down, `width` apart)
// into the window and keeps them for repainting until the next frame.
void present(VisWindow& window, const uint32_t* pixels, int32_t width, int32_t height);

// Destroys the window and unregisters its class.
void closeVisWindow(VisWindow& window);

// The window class's name, by which a host finds the window.
constexpr const char* visWindowClass = "GlimmerdotVisWindow";

}  // namespace glimmerdot::winamp
