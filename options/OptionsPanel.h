// The options panel: twelve rows of text over the picture, opened by a
// click; clicks on its rows toggle the settings.
//
// Rows, each a twelfth of the screen height: 3 Machine Speed, 4 Track
// Info, 5 Language and 6 Movement (while Track Info is on), 7 Visual FX,
// 8 Zoom Speed with its slider and 9 Zoom direction (while Visual FX is
// off). A click anywhere else closes the panel.
#pragma once

#include <cstdint>

#include "canvas/Canvas.h"
#include "core/Bands.h"
#include "options/OptionSettings.h"
#include "options/PanelText.h"
#include "text/StrokeList.h"

namespace glimmerdot {

constexpr Rgb panelTextColour{160, 255, 160};

// The slider inside row 8, as fractions of the screen (8.3/12 and 8.9/12
// of the height).
constexpr double sliderLeft = 0.6;
constexpr double sliderRight = 0.96;
constexpr double sliderTop = 0.6916666666666668;
constexpr double sliderBottom = 0.7416666666666667;

// Acts on a click at (x, y), y >= 0, on a canvas of positive size; a
// clicked row is inverted in `highlightColour`.
void handleOptionsClick(OptionSettings& options, int32_t x, int32_t y, Canvas& canvas, const Rgb& highlightColour);

// Shades the picture by `panelShade` and draws the panel text (composed
// into textBuffer, 1024 bytes) and the slider. With `pending`, that chain
// is done first, in the same sweep as the shade, and emptied.
void drawOptionsPanel(const OptionSettings& options, const PanelDiagnostics& diagnostics, char* textBuffer,
                      const Rgb& panelShade, Canvas& canvas, const Bands& bands = {}, FillChain* pending = nullptr);

// floor(y * 12 / height) for y >= 0 and height > 0; 12 or more for a click
// at or below the bottom of the screen. Its inverse, the y a host clicks
// at, is panelRowMiddle (options/PanelRows.h).
uint64_t panelRow(int32_t y, int32_t height);

// The zoom speed of a click at x on the slider row, in [0, 1]. x is taken
// as unsigned, so a negative x counts as far to the right.
double zoomSpeedFromClick(int32_t x, int32_t width);

// Draws each segment of the text block, which fills the whole canvas, in
// the canvas's blend mode. Does nothing on an empty canvas.
void drawPanelStrokes(Canvas& canvas, const StrokeList& strokes, const Rgb& colour);

}  // namespace glimmerdot
