// The pre-roll's clicks, checked against a model of the options panel
// written from its rules: the first click opens it, row floor(12 y / H)
// acts, inactive rows close it, Track Info may fail to switch on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/media/Settings.h"

namespace glimmerdot::host {
namespace {

struct Panel {
    bool open = false;
    PanelSettings s = loadSettings;
    bool blockOpens = true;  // whether switching Track Info on succeeds

    void click(int32_t x, int32_t y, int32_t width, int32_t height) {
        if (!open) {
            open = true;
            return;
        }
        const int64_t row = int64_t(y) * 12 / height;
        switch (row) {
        case 3: s.fastMachine = !s.fastMachine; return;
        case 4: s.trackInfo = s.trackInfo ? false : blockOpens; return;
        case 5: if (s.trackInfo) { s.japanese = !s.japanese; return; } break;
        case 6: if (s.trackInfo) { s.staticText = !s.staticText; return; } break;
        case 7: s.visualFx = !s.visualFx; return;
        case 8:
            if (!s.visualFx) {
                // x < W / 2 and f <= 0.6 give 0; f >= 0.96 gives 1.
                const double f = double(x) / width;
                s.zoomSpeed = (x < width / 2 || f <= 0.6) ? 0.0 : f >= 0.96 ? 1.0 : (f - 0.6) / (0.96 - 0.6);
                return;
            }
            break;
        case 9: if (!s.visualFx && s.zoomSpeed > 0.0) { s.zoomReverse = !s.zoomReverse; return; } break;
        default: break;
        }
        open = false;
    }
};

TEST(SettingsPlan, ClicksLandInTheirRowsAtEveryHeight) {
    for (const int32_t height : {12, 13, 17, 23, 24, 90, 179, 360, 719, 720, 1080}) {
        PanelSettings s;
        s.fastMachine = s.japanese = s.staticText = s.zoomReverse = true;
        s.visualFx = false;
        for (const PreRollFrame& f : preRollPlan(s, 640, height)) {
            ASSERT_GE(f.y, 0);
            ASSERT_LT(f.y, height);
        }
        // Every row is reachable: the middle pixel of row r maps back to r.
        for (int32_t row = 0; row < 12; ++row) {
            const int32_t first = (row * height + 11) / 12;
            const int32_t last = ((row + 1) * height + 11) / 12 - 1;
            ASSERT_LE(first, last) << height;
            EXPECT_EQ(int64_t((first + last) / 2) * 12 / height, row) << height;
        }
    }
}

TEST(SettingsPlan, SliderPositionsFollowThePanelsRule) {
    // The panel's own examples on a 640-pixel screen.
    EXPECT_EQ(sliderSpeed(319, 640), 0.0);
    EXPECT_EQ(sliderSpeed(384, 640), 0.0);
    EXPECT_NEAR(sliderSpeed(500, 640), 0.18125 / 0.36, 1e-12);
    EXPECT_EQ(sliderSpeed(615, 640), 1.0);
    for (const int32_t width : {100, 640, 1280, 1920}) {
        EXPECT_EQ(sliderSpeed(sliderClickX(0.0, width), width), 0.0);
        EXPECT_EQ(sliderSpeed(sliderClickX(1.0, width), width), 1.0);
        for (const double speed : {0.01, 0.3, 0.5, 0.77, 0.99}) {
            // One pixel of slider is 1 / (0.36 W) of speed; the nearest
            // pixel is at most half of that away.
            EXPECT_LE(std::fabs(sliderSpeed(sliderClickX(speed, width), width) - speed), 0.5 / (0.36 * width) + 1e-12)
                << speed << " on " << width;
        }
    }
}

// Runs the plan through the model; returns false if a silent frame runs
// with the panel open or the plan ends with it open. `centreClean` tells
// whether every highlight band across the centre row (rows 5 and 6) was
// followed by 26 frames of the fade of 10 (Visual FX off, zoom speed 0).
bool follow(const std::vector<PreRollFrame>& plan, Panel& panel, bool& centreClean) {
    centreClean = true;
    int fadeRun = 0;
    for (const PreRollFrame& f : plan) {
        if (f.click) {
            const int64_t row = int64_t(f.y) * 12 / f.height;
            const bool highlights = panel.open && (row == 5 || row == 6) && panel.s.trackInfo;
            panel.click(f.x, f.y, f.width, f.height);
            if (highlights) {
                centreClean = false;
                fadeRun = 0;
            }
        } else {
            if (panel.open) {
                return false;  // silent frames run with the panel closed
            }
            fadeRun = (!panel.s.visualFx && panel.s.zoomSpeed == 0.0) ? fadeRun + 1 : 0;
            if (fadeRun >= 26) {
                centreClean = true;
            }
        }
    }
    return !panel.open;
}

TEST(SettingsPlan, EveryCombinationEndsAtItsSettingsWithThePanelClosed) {
    for (int bits = 0; bits < 32; ++bits) {
        for (const double speed : {0.0, 0.3, 0.75, 1.0}) {
            for (const bool reverse : {false, true}) {
                for (const bool blockOpens : {true, false}) {
                    PanelSettings want;
                    want.fastMachine = bits & 1;
                    want.trackInfo = bits & 2;
                    want.japanese = bits & 4;
                    want.staticText = bits & 8;
                    want.visualFx = bits & 16;
                    want.zoomSpeed = speed;
                    want.zoomReverse = reverse;
                    Panel panel;
                    panel.blockOpens = blockOpens;
                    bool centreClean = false;
                    const std::vector<PreRollFrame> plan = preRollPlan(want, 1280, 720);
                    SCOPED_TRACE(testing::Message() << "bits " << bits << " speed " << speed << " reverse "
                                                    << reverse << " block " << blockOpens);
                    ASSERT_TRUE(follow(plan, panel, centreClean));
                    EXPECT_TRUE(centreClean);
                    EXPECT_FALSE(plan.back().click);
                    const PanelSettings& got = panel.s;
                    EXPECT_EQ(got.fastMachine, want.fastMachine);
                    EXPECT_EQ(got.visualFx, want.visualFx);
                    EXPECT_NEAR(got.zoomSpeed, speed, 0.5 / (0.36 * 1280));
                    if (speed > 0.0) {
                        EXPECT_EQ(got.zoomReverse, want.zoomReverse);
                    }
                    if (blockOpens) {
                        EXPECT_EQ(got.trackInfo, want.trackInfo);
                        EXPECT_EQ(got.japanese, want.japanese);
                        EXPECT_EQ(got.staticText, want.staticText);
                    } else {
                        // Without the block nothing of the text can be set.
                        EXPECT_FALSE(got.trackInfo);
                    }
                    // While the panel is cleared by the fade, the picture
                    // is a quarter of the size; the motion's panel and its
                    // flight, which end the plan, are at the full size.
                    const bool motion = want.visualFx || speed > 0.0;
                    const PreRollFrame& last = plan.back();
                    EXPECT_EQ(last.width, 1280);
                    EXPECT_EQ(last.height, 720);
                    EXPECT_EQ(plan.front().width, motion ? 320 : 1280);
                    EXPECT_EQ(plan.front().height, motion ? 180 : 720);
                    for (size_t i = 1; i < plan.size(); ++i) {
                        if (plan[i].width != plan[i - 1].width) {
                            // One change of size, at the motion's panel.
                            EXPECT_TRUE(motion && plan[i].click && plan[i].width == 1280);
                        }
                    }
                }
            }
        }
    }
}

// After the fade, only rows whose bands stay clear of the centre row (the
// zoom's fixed point) may be highlighted: Visual FX (7) and direction (9);
// 0 and 8 do not highlight.
TEST(SettingsPlan, TheLastPanelHighlightsNoRowThroughTheCentre) {
    for (const bool vfx : {true, false}) {
        PanelSettings want;
        want.japanese = want.staticText = want.fastMachine = true;
        want.visualFx = vfx;
        want.zoomSpeed = 0.5;
        want.zoomReverse = true;
        const std::vector<PreRollFrame> plan = preRollPlan(want, 640, 360);
        size_t i = 0;
        while (i < plan.size() && plan[i].click) {
            ++i;  // phase 1
        }
        for (; i < plan.size(); ++i) {
            if (plan[i].click) {
                const int64_t row = int64_t(plan[i].y) * 12 / 360;
                EXPECT_TRUE(row == 0 || row == 7 || row == 8 || row == 9) << row;
            }
        }
    }
}

}  // namespace
}  // namespace glimmerdot::host
