// Drawing the panel: the shade over the picture, the text strokes mapped
// onto the whole screen in exactly the panel colour, and the slider.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "canvas/Primitives.h"
#include "options/OptionsPanel.h"
#include "text/Layout.h"

namespace glimmerdot {
namespace {

constexpr Rgb background{100, 20, 200};
constexpr Rgb shaded{49, 0, 200};  // (100 - 51, max(20 - 51, 0), 200 - 0)
constexpr Rgb green{160, 255, 160};

Rgb at(Canvas& canvas, int32_t x, int32_t y) {
    const uint8_t* p = canvas.pixel(x, y);
    return {p[0], p[1], p[2]};
}

// What the panel draws with: its settings, the screen and the text, and
// the shade that initialise sets.
struct Panel {
    OptionSettings options;
    Canvas screen;
    char textBuffer[1024] = {};
    Rgb panelShade{51, 51, 0};
};

void draw(Panel& state) {
    drawOptionsPanel(state.options, PanelDiagnostics{}, state.textBuffer, state.panelShade, state.screen);
}

void paint(Canvas& canvas, int32_t w, int32_t h, const Rgb& colour) {
    setSize(canvas, w, h);
    canvas.blendMode = Copy;
    fill(canvas, colour);
}

TEST(PanelDraw, StrokeEndPointsScaleToTheWholeScreenAndClamp) {
    struct Case {
        double x, y;
        int32_t px, py;
    };
    // (clamp(trunc(50 x), 0, 49), clamp(trunc(40 y), 0, 39))
    const Case cases[] = {
        {0.0, 0.0, 0, 0},   {1.0, 1.0, 49, 39},  {0.5, 0.5, 25, 20},  {0.999, 0.02, 49, 0},
        {0.33, 0.66, 16, 26}, {-0.5, 2.0, 0, 39}, {0.019, 0.9999, 0, 39},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        paint(canvas, 50, 40, background);
        StrokeList strokes;
        strokes.x = {c.x, c.x};
        strokes.y = {c.y, c.y};
        canvas.blendMode = Copy;
        drawPanelStrokes(canvas, strokes, green);
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 0; x < 50; ++x) {
                const bool point = x == c.px && y == c.py;
                ASSERT_EQ(at(canvas, x, y), point ? green : background) << c.x << "," << c.y << " at " << x << "," << y;
            }
        }
    }
}

// The expected picture is built here: the shade byte by byte, the strokes
// of the panel text with the mapping written out, and the slider's
// rectangles pixel by pixel.
void expectPanel(Panel& state, int32_t w, int32_t h, bool slider, int32_t fillRight) {
    StrokeList strokes;
    layoutLatinText(state.textBuffer, 0.4, strokes);
    Canvas expected;
    paint(expected, w, h, shaded);
    expected.blendMode = Copy;
    auto px = [&](double x) { return clamp(int32_t(x * w), 0, w - 1); };
    auto py = [&](double y) { return clamp(int32_t(y * h), 0, h - 1); };
    for (size_t k = 0; k + 1 < strokes.x.size(); k += 2) {
        line(expected, px(strokes.x[k]), py(strokes.y[k]), px(strokes.x[k + 1]), py(strokes.y[k + 1]), green);
    }
    // 0.6, 0.6916666666666668, 0.96 and 0.7416666666666667 of the screen.
    const int32_t left = int32_t(0.6 * w);
    const int32_t top = int32_t(0.6916666666666668 * h);
    const int32_t right = int32_t(0.96 * w);
    const int32_t bottom = int32_t(0.7416666666666667 * h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const bool outline = (y == top || y == bottom) ? (x >= left && x <= right)
                                                           : (y > top && y < bottom && (x == left || x == right));
            const bool filled = y >= top && y <= bottom && x >= left && x <= fillRight;
            const Rgb want = slider && (outline || filled) ? green : at(expected, x, y);
            ASSERT_EQ(at(state.screen, x, y), want) << x << "," << y;
        }
    }
}

TEST(PanelDraw, ShadeTextAndSlider) {
    struct Case {
        bool visualFx;
        double zoomSpeed;
        int32_t fillRight;  // trunc(((0.96 - 0.6) * speed + 0.6) * 320)
    };
    // On 320 x 240 the slider spans x 192 to 307 (307.2) and rows 166 to
    // 178. At speed 0 the fill is the one column at its left edge; at 0.5,
    // 0.78 * 320 = 249.6; at 1, 0.96 * 320 = 307.2.
    const Case cases[] = {
        {true, 0.3, 0}, {false, 0.0, 192}, {false, 0.5, 249}, {false, 1.0, 307}, {false, 0.3, 226},
    };
    for (const Case& c : cases) {
        Panel state;
        paint(state.screen, 320, 240, background);
        state.options.visualFx = c.visualFx;
        state.options.zoomSpeed = c.zoomSpeed;
        state.screen.blendMode = Xor;
        draw(state);
        EXPECT_EQ(state.textBuffer[0], '\n');
        expectPanel(state, 320, 240, !c.visualFx, c.fillRight);
    }
}

// While the panel stays open, the shade drains red and green a little more
// every frame; blue is never touched.
TEST(PanelDraw, ShadeAppliesAgainEveryFrame) {
    Panel state;
    paint(state.screen, 16, 12, Rgb{250, 120, 77});
    std::vector<Rgb> seen;
    for (int i = 0; i < 3; ++i) {
        draw(state);
        seen.push_back(at(state.screen, 0, 11));
    }
    EXPECT_EQ(seen[0], (Rgb{199, 69, 77}));
    EXPECT_EQ(seen[1], (Rgb{148, 18, 77}));
    EXPECT_EQ(seen[2], (Rgb{97, 0, 77}));
}

}  // namespace
}  // namespace glimmerdot
