// The options panel: the clicks on its rows and its drawing over the
// finished picture.
//
// The panel is drawn into the screen itself, so the next frame starts from
// the picture with the panel in it: while it stays open the shade drains
// the red and green away a little more every frame. The highlight band of
// a clicked row is likewise inverted once, in the picture, and washed out
// by the following fades and zooms.
#include "options/OptionsPanel.h"

#include <cmath>
#include <memory>

#include "canvas/Primitives.h"
#include "info/SharedInfoBlock.h"
#include "options/PanelRows.h"
#include "options/PanelText.h"
#include "text/Layout.h"

namespace glimmerdot {

namespace {

constexpr double textSpacing = 0.4;

enum PanelRow : uint64_t {
    machineSpeedRow = 3,
    trackInfoRow = 4,
    languageRow = 5,
    movementRow = 6,
    visualFxRow = 7,
    zoomSpeedRow = 8,
    zoomDirectionRow = 9,
};

// Inverts the band of the row: rows floor(row * H / 12) to
// floor((row + 1) * H / 12), both inclusive. row <= 9 here.
void highlight(Canvas& canvas, uint64_t row, const Rgb& highlightColour) {
    const uint64_t h = uint64_t(canvas.height);
    canvas.blendMode = Invert;
    fillRect(canvas, 0, int32_t(row * h / panelRows), canvas.width - 1, int32_t((row + 1) * h / panelRows),
             highlightColour);
}

// Track Info on means a reader is present; one that cannot open is dropped.
void toggleTrackInfo(OptionSettings& options) {
    if (options.infoBlock) {
        options.infoBlock.reset();
        return;
    }
    options.infoBlock = std::make_unique<SharedInfoBlock>();
    if (!options.infoBlock->open()) {
        options.infoBlock.reset();
    }
}

}  // namespace

uint64_t panelRow(int32_t y, int32_t height) { return uint64_t(uint32_t(y)) * panelRows / uint64_t(height); }

double zoomSpeedFromClick(int32_t x, int32_t width) {
    const uint32_t ux = uint32_t(x);
    if (ux < uint32_t(width) / 2) {
        return 0.0;
    }
    const double f = double(ux) / double(width);
    if (!std::isfinite(f) || f <= sliderLeft) {
        return 0.0;
    }
    if (f >= sliderRight) {
        return 1.0;
    }
    return (f - sliderLeft) / (sliderRight - sliderLeft);
}

void handleOptionsClick(OptionSettings& options, int32_t x, int32_t y, Canvas& canvas, const Rgb& highlightColour) {
    if (canvas.width <= 0 || canvas.height <= 0 || y < 0) {
        return;
    }
    // The click that opens the panel does nothing else.
    if (!options.optionsVisible) {
        options.optionsVisible = true;
        return;
    }
    const uint64_t row = panelRow(y, canvas.height);
    switch (row) {
    case machineSpeedRow: options.slowMachine = !options.slowMachine; break;
    case trackInfoRow: toggleTrackInfo(options); break;
    case languageRow:
        if (!options.infoBlock) {
            options.optionsVisible = false;
            return;
        }
        options.latinText = !options.latinText;
        break;
    case movementRow:
        if (!options.infoBlock) {
            options.optionsVisible = false;
            return;
        }
        options.moveText = !options.moveText;
        break;
    case visualFxRow: options.visualFx = !options.visualFx; break;
    case zoomSpeedRow:
        if (options.visualFx) {
            options.optionsVisible = false;
            return;
        }
        // The slider: no highlight, and the panel stays open.
        options.zoomSpeed = zoomSpeedFromClick(x, canvas.width);
        return;
    case zoomDirectionRow:
        if (options.visualFx || !(options.zoomSpeed > 0.0)) {
            options.optionsVisible = false;
            return;
        }
        options.zoomForward = !options.zoomForward;
        break;
    default:
        // Rows 0 to 2, 10, 11 and anything at or below the bottom edge.
        options.optionsVisible = false;
        return;
    }
    highlight(canvas, row, highlightColour);
}

void drawPanelStrokes(Canvas& canvas, const StrokeList& strokes, const Rgb& colour) {
    const int32_t w = canvas.width;
    const int32_t h = canvas.height;
    if (w <= 0 || h <= 0) {
        return;
    }
    const size_t ends = strokes.x.size() < strokes.y.size() ? strokes.x.size() : strokes.y.size();
    for (size_t k = 0; k + 1 < ends; k += 2) {
        // (clamp(trunc(W * x), 0, W - 1), clamp(trunc(H * y), 0, H - 1))
        line(canvas, clamp(truncToInt(w * strokes.x[k]), 0, w - 1), clamp(truncToInt(h * strokes.y[k]), 0, h - 1),
             clamp(truncToInt(w * strokes.x[k + 1]), 0, w - 1),
             clamp(truncToInt(h * strokes.y[k + 1]), 0, h - 1), colour);
    }
}

void drawOptionsPanel(const OptionSettings& options, const PanelDiagnostics& diagnostics, char* textBuffer,
                      const Rgb& panelShade, Canvas& canvas, const Bands& bands, FillChain* pending) {
    composePanelText(options, diagnostics, textBuffer);
    const int32_t w = canvas.width;
    const int32_t h = canvas.height;
    if (w <= 0 || h <= 0) {
        if (pending != nullptr) {
            applyFills(canvas, *pending, bands);
        }
        return;
    }
    // The whole picture loses 51 of red and green. A fill of the whole
    // canvas blends exactly the pixels of fillRect(0, 0, W - 1, H - 1),
    // through the canvas's fast whole-block path.
    // With a pending chain, the shade is its last fill and the chain is
    // done in one sweep.
    canvas.blendMode = Subtract;
    if (pending != nullptr) {
        deferFill(canvas, *pending, panelShade, bands);
        applyFills(canvas, *pending, bands);
    } else {
        fill(canvas, panelShade, bands);
    }
    StrokeList strokes;
    layoutLatinText(textBuffer, textSpacing, strokes);
    canvas.blendMode = Copy;
    drawPanelStrokes(canvas, strokes, panelTextColour);
    if (!options.visualFx) {
        // The outline at every speed; at speed 0 the fill is the one column
        // at its left edge. v = (0.96 - 0.6) * zoomSpeed + 0.6.
        const double v = (sliderRight - sliderLeft) * options.zoomSpeed + sliderLeft;
        const int32_t left = truncToInt(sliderLeft * w);
        const int32_t top = truncToInt(sliderTop * h);
        const int32_t bottom = truncToInt(sliderBottom * h);
        canvas.blendMode = Copy;
        frameRect(canvas, left, top, truncToInt(sliderRight * w), bottom, panelTextColour);
        canvas.blendMode = Copy;
        fillRect(canvas, left, top, truncToInt(v * w), bottom, panelTextColour);
    }
}

}  // namespace glimmerdot
