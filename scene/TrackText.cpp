// Track text display: the step of the eight corner oscillators and the
// track text drawn over the picture in grey strokes.
//
// The text block is laid out afresh every frame in the unit square (x to
// the right, y downward) and mapped onto the screen either still, into the
// middle 80 % of the screen, or moving, onto the quadrilateral of four
// corners that each wander inside their own quarter of the screen.
#include "scene/TrackText.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "canvas/Marks.h"
#include "canvas/Primitives.h"
#include "info/TrackInfo.h"
#include "scene/Oscillators.h"
#include "text/Layout.h"
#include "text/Transliterate.h"

namespace glimmerdot {

namespace {

constexpr Rgb trackGrey{128, 128, 128};
constexpr double textSpacing = 0.4;
constexpr int32_t introScene = 8;


}  // namespace

void textCorners(const std::array<TextOscillator, 8>& oscillators, int32_t width, int32_t height,
                 int32_t corners[8]) {
    // Oscillator 2c is the x and 2c + 1 the y of corner c.
    for (size_t i = 0; i < 8; ++i) {
        corners[i] = truncToInt(double(i % 2 == 0 ? width : height) * oscillators[i].value);
    }
}

namespace {

// Each segment of the strokes mapped onto a w x h screen, to
// segment(x0, y0, x1, y1).
template <class Segment>
void forEachTrackSegment(int32_t w, int32_t h, const StrokeList& strokes, bool moveText, const int32_t corners[8],
                         Segment&& segment) {
    if (w <= 0 || h <= 0) {
        return;
    }
    // Corners 0 to 3 are top left A, top right B, bottom right C and bottom
    // left D of the text block.
    const double ax = corners[0], ay = corners[1];
    const double bx = corners[2], by = corners[3];
    const double cx = corners[4], cy = corners[5];
    const double dx = corners[6], dy = corners[7];
    const size_t ends = strokes.x.size() < strokes.y.size() ? strokes.x.size() : strokes.y.size();
    int32_t px[2] = {};
    int32_t py[2] = {};
    for (size_t k = 0; k + 1 < ends; k += 2) {
        for (size_t e = 0; e < 2; ++e) {
            const double x = strokes.x[k + e];
            const double y = strokes.y[k + e];
            if (moveText) {
                // Bilinear: (1 - y) * ((1 - x) * A + x * B) + y * ((1 - x) * D + x * C).
                px[e] = screenPixel((1.0 - y) * ((1.0 - x) * ax + x * bx) + y * ((1.0 - x) * dx + x * cx), w);
                py[e] = screenPixel((1.0 - y) * ((1.0 - x) * ay + x * by) + y * ((1.0 - x) * dy + x * cy), h);
            } else {
                // A 10 % margin on every side; the clamp only guards strokes
                // outside the unit square.
                px[e] = screenPixel((x * 0.8 + 0.1) * w, w);
                py[e] = screenPixel((y * 0.8 + 0.1) * h, h);
            }
        }
        segment(px[0], py[0], px[1], py[1]);
    }
}

}  // namespace

void drawTrackStrokes(Canvas& canvas, const StrokeList& strokes, bool moveText, const int32_t corners[8]) {
    forEachTrackSegment(canvas.width, canvas.height, strokes, moveText, corners,
                        [&canvas](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
                            line(canvas, x0, y0, x1, y1, trackGrey);
                        });
}

void markTrackStrokes(PixelMarks& marks, const StrokeList& strokes, bool moveText, const int32_t corners[8]) {
    forEachTrackSegment(marks.width, marks.height, strokes, moveText, corners,
                        [&marks](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
                            markLine(marks, x0, y0, x1, y1);
                        });
}

void stepTextOscillators(std::array<TextOscillator, 8>& oscillators, const FramePlan& plan) {
    const double rate = plan.spectrumHit ? 8.0 : 1.0;
    for (TextOscillator& o : oscillators) {
        stepTextOscillator(o, rate);
    }
}

void trackTextStage(Canvas& screen, char* textBuffer, const OptionSettings& options,
                    const std::array<TextOscillator, 8>& oscillators, HostQuery* hostQuery, int32_t sceneKind,
                    const Rgb& fadeStep, const Bands& bands, FillChain* pending, PixelMarks* marks) {
    if (sceneKind != introScene && !options.infoBlock) {
        return;
    }
    composeTrackText(textBuffer, options.infoBlock.get(), hostQuery, options.makerAddress);
    if (screen.width <= 0 || screen.height <= 0) {
        return;
    }
    StrokeList strokes;
    if (options.latinText) {
        layoutLatinText(textBuffer, textSpacing, strokes);
    } else {
        GlyphCodeList codes;
        transliterate(textBuffer, codes);
        layoutKanaText(codes, textSpacing, strokes);
    }
    int32_t corners[8];
    textCorners(oscillators, screen.width, screen.height, corners);
    // Darken a little first, so that the text and its trails stand out.
    // Kept back, the darkening and the strokes' blends go into the chain:
    // nothing reads the picture between them.
    screen.blendMode = Subtract;
    if (pending != nullptr && marks != nullptr) {
        deferFill(screen, *pending, fadeStep, bands);
        screen.blendMode = Add;
        startMarks(*marks, screen.width, screen.height, Add, trackGrey);
        markTrackStrokes(*marks, strokes, options.moveText, corners);
        finishMarks(*marks);
        deferMarks(screen, *pending, *marks, bands);
        return;
    }
    fill(screen, fadeStep, bands);
    screen.blendMode = Add;
    drawTrackStrokes(screen, strokes, options.moveText, corners);
}

}  // namespace glimmerdot
