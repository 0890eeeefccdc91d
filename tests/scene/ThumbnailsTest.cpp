#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "scene/Elements.h"

namespace glimmerdot {
namespace {

using Pixel = std::pair<int, int>;

constexpr Rgb background{10, 10, 10};
constexpr Rgb topLeft{200, 10, 10};
constexpr Rgb bottomRight{10, 10, 200};

// A dark screen with two markers: pixel (0, 0), which becomes the copy's
// top-left pixel, and on screens large enough pixel (638, 478), which the
// halving of 640 or 641 columns and 480 rows takes as the copy's
// bottom-right pixel (319, 239).
// What the thumbnails read and keep, with the values the plug-in starts
// with.
struct ThumbnailInputs {
    Canvas screen;
    Canvas thumbnailCanvas;
    ColumnMap columnMap;
    const CircleTable* largest = nullptr;
    CircleTable circleTable{circleEntries, largest};
    uint32_t thumbnailAngle = 0;
    int32_t thumbnailCount = 5;
};

void drawThumbnails(ThumbnailInputs& s, const FramePlan& plan) {
    thumbnailStage(s.screen, plan, s.thumbnailCanvas, s.columnMap, s.circleTable, s.thumbnailAngle,
                   s.thumbnailCount);
}

struct Screen {
    ThumbnailInputs state;
    FramePlan plan;
    Screen(int32_t w, int32_t h) {
        setSize(state.screen, w, h);
        state.screen.blendMode = Copy;
        fill(state.screen, background);
        set(0, 0, topLeft);
        if (w > 638 && h > 478) {
            set(638, 478, bottomRight);
        }
        state.screen.blendMode = Xor;  // the stage must set its own mode
        plan.drawThumbnails = true;
    }
    void set(int32_t x, int32_t y, const Rgb& c) {
        uint8_t* p = state.screen.pixel(x, y);
        p[0] = c.red;
        p[1] = c.green;
        p[2] = c.blue;
    }
    std::map<Pixel, Rgb> changed() {
        std::map<Pixel, Rgb> out;
        for (int32_t y = 0; y < state.screen.height; ++y) {
            for (int32_t x = 0; x < state.screen.width; ++x) {
                const uint8_t* p = state.screen.pixel(x, y);
                const Rgb c{p[0], p[1], p[2]};
                if (!(c == background)) {
                    out[{x, y}] = c;
                }
            }
        }
        return out;
    }
};

TEST(Thumbnails, CopiesSitOnTheEllipseAndEndAtTheEdges) {
    struct Case {
        int32_t w, h, count;
        uint32_t angle;  // before the stage's own step of 1
        std::vector<Pixel> corners;  // top-left corner of each copy
    };
    const std::vector<Case> cases = {
        // Offsets 0, 50, 100, 150. At a = 0 the 320 x 240 copy goes to
        // (320, 120) and ends at the right edge; at a = 50 to (160, 240),
        // ending at the bottom. The cosine of entry 150 is -1.8e-16, so its
        // x truncates from 159.99999999999997 to 159.
        {640, 480, 4, 199, {{320, 120}, {160, 240}, {0, 120}, {159, 0}}},
        // 641 columns still give 320-wide copies: column 640 stays dark.
        {641, 480, 2, 199, {{320, 120}, {0, 120}}},
        // Three copies at offsets 0, 66 and 133.
        {640, 480, 3, 199, {{320, 120}, {82, 225}, {78, 16}}},
    };
    for (const Case& k : cases) {
        Screen s(k.w, k.h);
        s.state.thumbnailCount = k.count;
        s.state.thumbnailAngle = k.angle;
        drawThumbnails(s.state, s.plan);
        std::map<Pixel, Rgb> expected = {{{0, 0}, topLeft}, {{638, 478}, bottomRight}};
        for (const Pixel& c : k.corners) {
            expected[c] = topLeft;
            expected[{c.first + 319, c.second + 239}] = bottomRight;
        }
        EXPECT_EQ(s.changed(), expected) << k.w << "x" << k.h << " count " << k.count;
        EXPECT_EQ(s.state.thumbnailCanvas.width, 320);
        EXPECT_EQ(s.state.thumbnailCanvas.height, 240);
        EXPECT_EQ(s.state.screen.blendMode, uint32_t(Max));
    }
}

TEST(Thumbnails, TheRingTurnsFasterOnBeats) {
    struct Case {
        uint32_t before;
        bool beat;
        uint32_t after;
    };
    const Case cases[] = {{0, false, 1}, {0, true, 5}, {199, false, 0}, {199, true, 4}, {197, true, 2}};
    for (const Case& k : cases) {
        Screen s(64, 48);
        s.state.thumbnailAngle = k.before;
        s.plan.energyBeat = k.beat;
        drawThumbnails(s.state, s.plan);
        EXPECT_EQ(s.state.thumbnailAngle, k.after) << k.before << (k.beat ? " beat" : "");
    }
}

TEST(Thumbnails, GateLeavesEverythingAlone) {
    Screen s(640, 480);
    s.plan.drawThumbnails = false;
    s.state.thumbnailAngle = 17;
    drawThumbnails(s.state, s.plan);
    EXPECT_EQ(s.state.thumbnailAngle, 17u);
    EXPECT_EQ(s.state.thumbnailCanvas.width, 0);
    EXPECT_EQ(s.changed().size(), 2u);
    EXPECT_EQ(s.state.screen.blendMode, uint32_t(Xor));
}

TEST(Thumbnails, TinyScreensAndAGrowingScreen) {
    // Screens too small for a copy, then a screen that grows: the copy's
    // block grows with it and is kept when the screen shrinks again.
    ThumbnailInputs state;
    FramePlan plan;
    plan.drawThumbnails = true;
    const int32_t sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 5}, {200, 100}, {40, 30}};
    for (const auto& size : sizes) {
        setSize(state.screen, size[0], size[1]);
        for (int32_t count = 1; count <= 5; ++count) {
            state.thumbnailCount = count;
            drawThumbnails(state, plan);
        }
        EXPECT_EQ(state.thumbnailCanvas.width, size[0] / 2);
        EXPECT_EQ(state.thumbnailCanvas.height, size[1] / 2);
    }
    EXPECT_EQ(state.thumbnailCanvas.capacity(), 100u * 50u);
}

}  // namespace
}  // namespace glimmerdot
