// The options panel: twelve rows of text over the picture, opened by a
// click; clicks on its rows toggle the settings.
#pragma once

#include <cstdint>

namespace glimmerdot {

struct PluginState;
class Canvas;

// Acts on a click at (x, y), y >= 0, on a canvas of positive size.
void handleOptionsClick(PluginState& state, int32_t x, int32_t y, Canvas& canvas);

// Shades the picture and draws the panel text (and the slider).
void drawOptionsPanel(PluginState& state, Canvas& canvas);

}  // namespace glimmerdot
