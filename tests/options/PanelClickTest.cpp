// Clicks on the open panel: which rows act, which close it, the highlight
// band they invert, and the zoom speed taken from the slider.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "canvas/Primitives.h"
#include "options/OptionsPanel.h"
#include "options/PanelRows.h"
#include "tests/info/HostBlock.h"

namespace glimmerdot {
namespace {

constexpr Rgb background{100, 20, 200};
constexpr Rgb inverted{155, 235, 55};  // 255 - each byte of the background

// The panel's settings and the screen it is clicked on.
struct Panel {
    OptionSettings options;
    Canvas screen;
};

// The highlight the plug-in inverts a clicked row with.
constexpr Rgb highlightColour{255, 255, 255};

struct Settings {
    bool slowMachine = true;
    bool trackInfo = false;
    bool latinText = true;
    bool moveText = true;
    bool visualFx = true;
    double zoomSpeed = 0.3;
    bool zoomForward = true;
};

void apply(Panel& state, const Settings& s) {
    state.options.slowMachine = s.slowMachine;
    if (s.trackInfo) {
        state.options.infoBlock = std::make_unique<SharedInfoBlock>(SharedMemoryNames{"/unused", "/unused"});
    }
    state.options.latinText = s.latinText;
    state.options.moveText = s.moveText;
    state.options.visualFx = s.visualFx;
    state.options.zoomSpeed = s.zoomSpeed;
    state.options.zoomForward = s.zoomForward;
}

void expectSettings(const Panel& state, const Settings& s) {
    EXPECT_EQ(state.options.slowMachine, s.slowMachine);
    EXPECT_EQ(state.options.infoBlock != nullptr, s.trackInfo);
    EXPECT_EQ(state.options.latinText, s.latinText);
    EXPECT_EQ(state.options.moveText, s.moveText);
    EXPECT_EQ(state.options.visualFx, s.visualFx);
    EXPECT_NEAR(state.options.zoomSpeed, s.zoomSpeed, 1e-12);
    EXPECT_EQ(state.options.zoomForward, s.zoomForward);
}

// Checks that exactly the rows first .. last (inclusive) are inverted.
void expectBand(Canvas& canvas, int32_t first, int32_t last) {
    for (int32_t y = 0; y < canvas.height; ++y) {
        const bool inBand = y >= first && y <= last;
        for (int32_t x = 0; x < canvas.width; ++x) {
            const uint8_t* p = canvas.pixel(x, y);
            const Rgb expected = inBand ? inverted : background;
            ASSERT_EQ((Rgb{p[0], p[1], p[2]}), expected) << x << "," << y;
        }
    }
}

Panel* openPanel(std::unique_ptr<Panel>& holder, int32_t w, int32_t h, const Settings& s) {
    holder = std::make_unique<Panel>();
    Panel& state = *holder;
    setSize(state.screen, w, h);
    state.screen.blendMode = Copy;
    fill(state.screen, background);
    apply(state, s);
    state.options.optionsVisible = true;
    return &state;
}

TEST(PanelClick, RowsActOrClose) {
    Settings fixedZoom;
    fixedZoom.visualFx = false;
    Settings trackOn;
    trackOn.trackInfo = true;
    Settings stopped = fixedZoom;
    stopped.zoomSpeed = 0.0;

    struct Case {
        const char* what;
        Settings before;
        int32_t w, h, x, y;
        Settings after;
        bool staysOpen;
        int32_t bandFirst, bandLast;  // -1: no band
    };
    auto with = [](Settings s, auto change) {
        change(s);
        return s;
    };
    const Case cases[] = {
        {"row 3 at y 150", {}, 640, 480, 10, 150, with(Settings{}, [](Settings& s) { s.slowMachine = false; }), true,
         120, 160},
        {"row 0", {}, 640, 480, 10, 39, {}, false, -1, -1},
        {"row 1", {}, 640, 480, 10, 40, {}, false, -1, -1},
        {"row 2", {}, 640, 480, 10, 119, {}, false, -1, -1},
        {"row 10", {}, 640, 480, 10, 400, {}, false, -1, -1},
        {"row 11 at y 479", {}, 640, 480, 10, 479, {}, false, -1, -1},
        {"row 12 at y 480", {}, 640, 480, 10, 480, {}, false, -1, -1},
        // 357914062 * 12 wraps to 1448 in 32 bits, which would be row 3.
        {"far below the screen", {}, 640, 480, 10, 357914062, {}, false, -1, -1},
        {"row 5 while Track Info is off", {}, 640, 480, 10, 200, {}, false, -1, -1},
        {"row 6 while Track Info is off", {}, 640, 480, 10, 260, {}, false, -1, -1},
        {"row 5 while Track Info is on", trackOn, 640, 480, 10, 200,
         with(trackOn, [](Settings& s) { s.latinText = false; }), true, 200, 240},
        {"row 6 while Track Info is on", trackOn, 640, 480, 10, 260,
         with(trackOn, [](Settings& s) { s.moveText = false; }), true, 240, 280},
        {"row 7", {}, 640, 480, 10, 300, fixedZoom, true, 280, 320},
        {"row 7 back on", fixedZoom, 640, 480, 10, 300, {}, true, 280, 320},
        {"row 8 while Visual FX is on", {}, 640, 480, 500, 330, {}, false, -1, -1},
        {"row 9 while Visual FX is on", {}, 640, 480, 10, 370, {}, false, -1, -1},
        {"row 9 while zooming", fixedZoom, 640, 480, 10, 370,
         with(fixedZoom, [](Settings& s) { s.zoomForward = false; }), true, 360, 400},
        {"row 9 at speed 0", stopped, 640, 480, 10, 370, stopped, false, -1, -1},
        // Bands of a height that twelve does not divide: 300 / 12 = 25 to
        // 400 / 12 = 33, and 900 / 12 = 75 to 1000 / 12 = 83.
        {"row 3 of 100", {}, 50, 100, 0, 30, with(Settings{}, [](Settings& s) { s.slowMachine = false; }), true, 25,
         33},
        {"row 9 of 100", fixedZoom, 50, 100, 0, 76, with(fixedZoom, [](Settings& s) { s.zoomForward = false; }),
         true, 75, 83},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Panel> holder;
        Panel& state = *openPanel(holder, c.w, c.h, c.before);
        handleOptionsClick(state.options, c.x, c.y, state.screen, highlightColour);
        expectSettings(state, c.after);
        EXPECT_EQ(state.options.optionsVisible, c.staysOpen);
        expectBand(state.screen, c.bandFirst, c.bandLast);
    }
}

TEST(PanelClick, TheFirstClickOnlyOpensThePanel) {
    std::unique_ptr<Panel> holder;
    Panel& state = *openPanel(holder, 640, 480, {});
    state.options.optionsVisible = false;
    handleOptionsClick(state.options, 10, 150, state.screen, highlightColour);  // row 3
    EXPECT_TRUE(state.options.optionsVisible);
    expectSettings(state, {});
    expectBand(state.screen, -1, -1);
}

TEST(PanelClick, ZoomSpeedFromTheSliderRow) {
    struct Case {
        int32_t x;
        double speed;
    };
    // On a 640-pixel-wide screen: below 320 nothing; from 0.6 * 640 = 384
    // up, (x / 640 - 0.6) / 0.36; from 0.96 * 640 = 614.4 on, 1.
    const Case cases[] = {
        {0, 0.0},
        {319, 0.0},
        {320, 0.0},
        {384, 0.0},
        {385, (385.0 / 640.0 - 0.6) / 0.36},
        {500, 0.18125 / 0.36},
        {577, (0.9015625 - 0.6) / 0.36},
        {614, (0.959375 - 0.6) / 0.36},
        {615, 1.0},
        {100000, 1.0},
        {-1, 1.0},  // taken as unsigned: far to the right
    };
    for (const Case& c : cases) {
        Settings fixedZoom;
        fixedZoom.visualFx = false;
        std::unique_ptr<Panel> holder;
        Panel& state = *openPanel(holder, 640, 480, fixedZoom);
        handleOptionsClick(state.options, c.x, 330, state.screen, highlightColour);  // row 8
        EXPECT_NEAR(state.options.zoomSpeed, c.speed, 1e-12) << c.x;
        EXPECT_GE(state.options.zoomSpeed, 0.0);
        EXPECT_LE(state.options.zoomSpeed, 1.0);
        // No highlight, and the panel stays open.
        EXPECT_TRUE(state.options.optionsVisible);
        expectBand(state.screen, -1, -1);
    }
    EXPECT_NEAR(zoomSpeedFromClick(500, 640), 0.50347222222222221, 1e-15);
    EXPECT_EQ(zoomSpeedFromClick(7, 1), 1.0);
}

TEST(PanelClick, PanelRowIsComputedWithoutWrapping) {
    struct Case {
        int32_t y, h;
        uint64_t row;
    };
    const Case cases[] = {
        {0, 480, 0},       {39, 480, 0},      {40, 480, 1},          {479, 480, 11},
        {480, 480, 12},    {0, 1, 0},         {0x7fffffff, 1, 25769803764ull},
        {357914062, 480, 8947851},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panelRow(c.y, c.h), c.row) << c.y << " " << c.h;
    }
}

// The y a host clicks at for a row lies in that row, as far from the
// band's edges as can be: its first and last pixel rows are computed from
// the row rule floor(12 y / H) here, by walking y.
TEST(PanelClick, RowMiddleLiesInTheMiddleOfItsRow) {
    for (const int32_t h : {12, 13, 23, 48, 100, 479, 480, 481, 720, 1080, 4321}) {
        int32_t first = 0;
        for (int32_t row = 0; row < 12; ++row) {
            int32_t last = first;
            while (last + 1 < h && (int64_t(last) + 1) * 12 / h == row) {
                ++last;
            }
            const int32_t y = panelRowMiddle(row, h);
            EXPECT_EQ(panelRow(y, h), uint64_t(row)) << row << " of " << h;
            EXPECT_EQ(y, (first + last) / 2) << row << " of " << h;
            first = last + 1;
        }
    }
}

TEST(PanelClick, TrackInfoRowCreatesAndDestroysTheReader) {
    testing::TestNames names;
    setReaderNames(names.names());
    std::unique_ptr<Panel> holder;
    Panel& state = *openPanel(holder, 640, 480, {});
    handleOptionsClick(state.options, 10, 170, state.screen, highlightColour);  // row 4: on
    ASSERT_TRUE(state.options.infoBlock);
    EXPECT_TRUE(state.options.infoBlock->isOpen());
    expectBand(state.screen, 160, 200);
    {
        testing::HostBlock host(names.block);
        ASSERT_TRUE(host.ok());
        EXPECT_EQ(host.word(0), 1316u);
    }
    handleOptionsClick(state.options, 10, 170, state.screen, highlightColour);  // off: the band is inverted back
    EXPECT_FALSE(state.options.infoBlock);
    expectBand(state.screen, -1, -1);

    // A block that cannot be opened leaves Track Info off, highlighted all
    // the same, with the panel open.
    setReaderNames(SharedMemoryNames{"/no/such/block", "/no/such/event"});
    handleOptionsClick(state.options, 10, 170, state.screen, highlightColour);
    setReaderNames(hostSharedMemoryNames());
    EXPECT_FALSE(state.options.infoBlock);
    EXPECT_TRUE(state.options.optionsVisible);
    expectBand(state.screen, 160, 200);
}

}  // namespace
}  // namespace glimmerdot
