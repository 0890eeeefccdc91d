// The track text: the oscillator step, the corners, the mapping of stroke
// end points onto the screen (with stroke lists made by hand, positions
// worked out by hand), and the stage's gate, darkening and text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "canvas/Primitives.h"
#include "plugin/PluginState.h"
#include "scene/TrackText.h"
#include "text/Layout.h"
#include "text/Transliterate.h"

namespace glimmerdot {

namespace {

constexpr Rgb background{100, 20, 200};

void paint(Canvas& canvas, int32_t w, int32_t h, const Rgb& colour) {
    setSize(canvas, w, h);
    canvas.blendMode = Copy;
    fill(canvas, colour);
}

Rgb at(Canvas& canvas, int32_t x, int32_t y) {
    const uint8_t* p = canvas.pixel(x, y);
    return {p[0], p[1], p[2]};
}

struct Point {
    int32_t x;
    int32_t y;
};

// The pixels that differ from the background, in row order.
std::vector<Point> changed(Canvas& canvas) {
    std::vector<Point> out;
    for (int32_t y = 0; y < canvas.height; ++y) {
        for (int32_t x = 0; x < canvas.width; ++x) {
            if (!(at(canvas, x, y) == background)) {
                out.push_back({x, y});
            }
        }
    }
    return out;
}

TEST(TextOscillators, StepBouncesBackAndReverses) {
    struct Case {
        double value, min, max, step;
        bool spectrumHit;
        double value1, step1;
    };
    const Case cases[] = {
        // 0.49 + 8 * 0.005 = 0.53 > 0.5: the move is taken back.
        {0.49, 0.0, 0.5, 0.005, true, 0.49000000000000005, -0.005},
        {0.49, 0.0, 0.5, 0.005, false, 0.495, 0.005},
        // Landing exactly on a bound does not bounce.
        {0.25, 0.0, 0.5, 0.25, false, 0.5, 0.25},
        {0.75, 0.5, 1.0, -0.25, false, 0.5, -0.25},
        // Below the minimum the step turns positive.
        {0.001, 0.0, 0.5, -0.002, false, 0.001, 0.002},
        {0.51, 0.5, 1.0, -0.004, true, 0.51, 0.004},
        // The sign of a step is forced, not flipped: a positive step that
        // somehow sits below the bound stays positive.
        {-0.5, 0.0, 0.5, 0.1, false, -0.30000000000000004, 0.1},
    };
    for (const Case& c : cases) {
        PluginState state;
        for (TextOscillator& o : state.textOscillators) {
            o = {c.value, c.min, c.max, c.step};
        }
        FramePlan plan;
        plan.spectrumHit = c.spectrumHit;
        stepTextOscillators(state.textOscillators, plan);
        for (const TextOscillator& o : state.textOscillators) {
            EXPECT_NEAR(o.value, c.value1, 1e-15) << c.value << " " << c.step;
            EXPECT_EQ(o.step, c.step1) << c.value << " " << c.step;
        }
    }
}

TEST(TextOscillators, StepsAllEightInOrder) {
    PluginState state;
    initialise(state);
    const std::array<TextOscillator, 8> before = state.textOscillators;
    stepTextOscillators(state.textOscillators, FramePlan{});
    for (size_t i = 0; i < 8; ++i) {
        const TextOscillator& b = before[i];
        // Oscillators that start on their maximum with a positive step
        // bounce straight back to it.
        const double expected = b.value + b.step > b.max ? b.value : b.value + b.step;
        EXPECT_NEAR(state.textOscillators[i].value, expected, 1e-15) << i;
        EXPECT_GE(state.textOscillators[i].value, b.min - 1e-15) << i;
        EXPECT_LE(state.textOscillators[i].value, b.max + 1e-15) << i;
    }
}

TEST(TrackTextCorners, CornerCoordinatesTruncateTheScaledOscillators) {
    PluginState state;
    initialise(state);
    int32_t corners[8];
    // After initialise the block covers the whole screen; corner 2 is (W, H).
    textCorners(state.textOscillators, 640, 480, corners);
    const int32_t start[8] = {0, 0, 640, 0, 640, 480, 0, 480};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(corners[i], start[i]) << i;
    }
    const double values[8] = {0.25, 0.499, 0.5, 0.0001, 0.999, 0.75, 0.1, 0.6};
    for (size_t i = 0; i < 8; ++i) {
        state.textOscillators[i].value = values[i];
    }
    textCorners(state.textOscillators, 641, 479, corners);
    // 641 * 0.25 = 160.25, 479 * 0.499 = 239.021, 641 * 0.5 = 320.5,
    // 479 * 0.0001 = 0.0479, 641 * 0.999 = 640.359, 479 * 0.75 = 359.25,
    // 641 * 0.1 = 64.1, 479 * 0.6 = 287.4.
    const int32_t moved[8] = {160, 239, 320, 0, 640, 359, 64, 287};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(corners[i], moved[i]) << i;
    }
}

// Zero-length segments put single points on the screen, so each case
// checks the mapping of one end point exactly.
TEST(TrackTextMapping, PointsLandWhereTheMappingSays) {
    const int32_t fullScreen[8] = {0, 0, 50, 0, 50, 40, 0, 40};
    // A = (10, 5), B = (40, 8), C = (44, 30), D = (6, 36).
    const int32_t quad[8] = {10, 5, 40, 8, 44, 30, 6, 36};
    struct Case {
        bool moveText;
        const int32_t* corners;
        double x, y;
        Point expected;
    };
    const Case cases[] = {
        // Still: (trunc((x * 0.8 + 0.1) * W), trunc((y * 0.8 + 0.1) * H)).
        {false, fullScreen, 0.0, 0.0, {5, 4}},
        {false, fullScreen, 1.0, 1.0, {45, 36}},
        {false, fullScreen, 0.5, 0.25, {25, 12}},  // 0.5 * 50 = 25, 0.3 * 40 = 12.000000000000002
        {false, fullScreen, 7.0, -3.0, {49, 0}},   // outside the unit square: clamped
        // Moving over the whole screen: the far corner (W, H) is clamped.
        {true, fullScreen, 1.0, 1.0, {49, 39}},
        {true, fullScreen, 0.0, 0.0, {0, 0}},
        {true, fullScreen, 0.5, 0.5, {25, 20}},
        // Moving over a quadrilateral: corners map onto corners.
        {true, quad, 0.0, 0.0, {10, 5}},
        {true, quad, 1.0, 0.0, {40, 8}},
        {true, quad, 1.0, 1.0, {44, 30}},
        {true, quad, 0.0, 1.0, {6, 36}},
        // x = 0.5 * (0.5 * 10 + 0.5 * 40) + 0.5 * (0.5 * 6 + 0.5 * 44) = 25,
        // y = 0.5 * (0.5 * 5 + 0.5 * 8) + 0.5 * (0.5 * 36 + 0.5 * 30) = 19.75.
        {true, quad, 0.5, 0.5, {25, 19}},
        // x = 0.25 * (0.75 * 10 + 0.25 * 40) + 0.75 * (0.75 * 6 + 0.25 * 44) = 16,
        // y = 0.25 * (0.75 * 5 + 0.25 * 8) + 0.75 * (0.75 * 36 + 0.25 * 30) = 27.3125.
        {true, quad, 0.25, 0.75, {16, 27}},
        {true, quad, -2.0, 3.0, {0, 39}},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        paint(canvas, 50, 40, background);
        StrokeList strokes;
        strokes.x = {c.x, c.x};
        strokes.y = {c.y, c.y};
        canvas.blendMode = Add;
        drawTrackStrokes(canvas, strokes, c.moveText, c.corners);
        const std::vector<Point> got = changed(canvas);
        ASSERT_EQ(got.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(got[0].x, c.expected.x) << c.moveText << " " << c.x << "," << c.y;
        EXPECT_EQ(got[0].y, c.expected.y) << c.moveText << " " << c.x << "," << c.y;
    }
}

TEST(TrackTextMapping, SegmentsAreGreyLinesInTheCanvasMode) {
    const int32_t fullScreen[8] = {0, 0, 50, 0, 50, 40, 0, 40};
    Canvas canvas;
    paint(canvas, 50, 40, background);
    // The top edge of the block and its right edge, still: a run from x 5
    // to 45 in row 4 and a column from row 4 to 36 at x 45. A trailing
    // unpaired point is not a segment.
    StrokeList strokes;
    strokes.x = {0.0, 1.0, 1.0, 1.0, 0.5};
    strokes.y = {0.0, 0.0, 0.0, 1.0, 0.5};
    canvas.blendMode = Add;
    drawTrackStrokes(canvas, strokes, false, fullScreen);
    // (100, 20, 200) + (128, 128, 128), saturating.
    const Rgb grey{228, 148, 255};
    int32_t count = 0;
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 50; ++x) {
            const bool onRun = y == 4 && x >= 5 && x <= 45;
            const bool onColumn = x == 45 && y >= 4 && y <= 36;
            // The shared corner is drawn twice: 255 in every byte.
            const Rgb expected = (onRun && onColumn) ? Rgb{255, 255, 255} : (onRun || onColumn) ? grey : background;
            ASSERT_EQ(at(canvas, x, y), expected) << x << "," << y;
            count += onRun || onColumn;
        }
    }
    EXPECT_EQ(count, 41 + 33 - 1);

    // Lists of unequal length and an empty canvas are harmless.
    strokes.x = {0.0, 1.0, 0.3};
    strokes.y = {0.0};
    drawTrackStrokes(canvas, strokes, true, fullScreen);
    Canvas empty;
    drawTrackStrokes(empty, strokes, true, fullScreen);
}

// The stage on the records of the state that it reads; with `chain`, kept
// in it (the strokes recorded in the state's marks).
void runStage(PluginState& state, FillChain* chain = nullptr) {
    trackTextStage(state.screen, state.textBuffer, state.options, state.textOscillators, state.hostQuery,
                   state.sceneKind, state.fadeStep, {}, chain, chain != nullptr ? &state.textMarks : nullptr);
}

// The state of a frame in which the stage runs, on a painted screen.
void prepare(PluginState& state, int32_t w, int32_t h) {
    initialise(state);
    paint(state.screen, w, h, background);
    std::strcpy(state.textBuffer, "untouched");
}

TEST(TrackTextStage, DrawsNothingAfterTheIntroWithTrackInfoOff) {
    PluginState state;
    prepare(state, 64, 48);
    state.sceneKind = 0;
    state.screen.blendMode = Xor;
    runStage(state);
    EXPECT_TRUE(changed(state.screen).empty());
    EXPECT_STREQ(state.textBuffer, "untouched");
    EXPECT_EQ(state.screen.blendMode, uint32_t(Xor));
}

// The stage's picture is the darkened screen with the laid-out strokes
// added in grey; the expected canvas is built here from the layout's
// strokes with the still mapping written out.
TEST(TrackTextStage, IntroShowsTheIdleTextDarkenedStillAndInBothScripts) {
    // Drawn, or kept in a chain (the darkening and the strokes' marks) and
    // done afterwards: the same picture.
    for (const bool kept : {false, true}) {
        for (const bool latin : {true, false}) {
            PluginState state;
            prepare(state, 120, 90);
            state.options.moveText = false;
            state.options.latinText = latin;
            state.options.makerAddress = "example.org";
            FillChain chain;
            runStage(state, kept ? &chain : nullptr);
            if (kept) {
                EXPECT_EQ(chain.count, 2);
                applyFills(state.screen, chain);
            }
            const char* idle = "example.org\nGlimmerdot\n\n\n Click for\n   options";
            EXPECT_STREQ(state.textBuffer, idle);
            EXPECT_EQ(state.screen.blendMode, uint32_t(Add));

            StrokeList strokes;
            if (latin) {
                layoutLatinText(idle, 0.4, strokes);
            } else {
                GlyphCodeList codes;
                transliterate(idle, codes);
                layoutKanaText(codes, 0.4, strokes);
            }
            Canvas expected;
            paint(expected, 120, 90, Rgb{90, 10, 190});  // background - (10, 10, 10)
            expected.blendMode = Add;
            for (size_t k = 0; k + 1 < strokes.x.size(); k += 2) {
                line(expected, int32_t((strokes.x[k] * 0.8 + 0.1) * 120), int32_t((strokes.y[k] * 0.8 + 0.1) * 90),
                     int32_t((strokes.x[k + 1] * 0.8 + 0.1) * 120), int32_t((strokes.y[k + 1] * 0.8 + 0.1) * 90),
                     Rgb{128, 128, 128});
            }
            for (int32_t y = 0; y < 90; ++y) {
                for (int32_t x = 0; x < 120; ++x) {
                    ASSERT_EQ(at(state.screen, x, y), at(expected, x, y)) << latin << " " << x << "," << y
                                                                          << (kept ? ", kept" : "");
                }
            }
        }
    }
}

TEST(TrackTextStage, TrackInfoOnShowsTheHostsTextAfterTheIntro) {
    class Query : public HostQuery {
    public:
        bool getInt(const char* key, int32_t* value) override {
            *value = std::strcmp(key, "currentsonglength") == 0 ? 245300 : 1500;
            return true;
        }
        const char* getString(const char*) override { return "Artist / Title"; }
        void freeString(const char*) override { ++freed; }
        int freed = 0;
    } query;
    PluginState state;
    prepare(state, 64, 48);
    state.sceneKind = 3;
    state.options.moveText = false;
    state.hostQuery = &query;
    state.options.infoBlock = std::make_unique<SharedInfoBlock>(SharedMemoryNames{"/unused-block", "/unused-event"});
    runStage(state);
    EXPECT_STREQ(state.textBuffer, "\nArtist\nTitle\nTotal:   245.30\nElapsed: 1.50\n");
    EXPECT_EQ(query.freed, 1);
    // Darkened once; the still text leaves the top row alone.
    for (int32_t x = 0; x < 64; ++x) {
        EXPECT_EQ(at(state.screen, x, 0), (Rgb{90, 10, 190})) << x;
    }
}

TEST(TrackTextStage, AnEmptyStrokeListStillDarkensOnceAndAnEmptyScreenIsHarmless) {
    PluginState state;
    prepare(state, 32, 24);
    state.options.makerAddress = "";
    std::strcpy(state.textBuffer, "");
    // With moveText clear, strokes stay inside the middle 80 %: the border
    // is darkened exactly once.
    state.options.moveText = false;
    runStage(state);
    for (int32_t x = 0; x < 32; ++x) {
        EXPECT_EQ(at(state.screen, x, 0), (Rgb{90, 10, 190})) << x;
        EXPECT_EQ(at(state.screen, x, 23), (Rgb{90, 10, 190})) << x;
    }
    PluginState empty;
    initialise(empty);
    runStage(empty);
    EXPECT_EQ(empty.screen.width, 0);
}

}  // namespace
}  // namespace glimmerdot
