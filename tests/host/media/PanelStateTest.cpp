// The host's view of the options panel against the panel itself: a long
// seeded run of clicks, each handled by the plug-in's own click handler
// and followed by the host's rules, must agree after every click.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "host/media/PanelState.h"
#include "host/media/SharedInfoWriter.h"
#include "canvas/Canvas.h"
#include "options/OptionsPanel.h"
#include "options/PanelRows.h"
#include "plugin/PluginState.h"

namespace glimmerdot::host {
namespace {

TEST(PanelState, FollowsThePanelThroughRandomClicks) {
    const OwnSharedInfoNames names;  // Track Info opens this process's own block
    auto holder = std::make_unique<PluginState>();
    PluginState& plugin = *holder;
    constexpr int32_t width = 160;
    constexpr int32_t height = 120;
    initialise(plugin);
    setSize(plugin.screen, width, height);
    PanelState host;
    host.settings = loadSettings;
    std::mt19937 random(23);
    for (int i = 0; i < 3000; ++i) {
        // Row middles most of the time, any pixel (and past the bottom) else.
        const int32_t row = int32_t(random() % 13);
        const int32_t y = random() % 4 == 0 ? int32_t(random() % (height + 20))
                                            : row < 12 ? panelRowMiddle(row, height) : height;
        const int32_t x = int32_t(random() % width);
        handleOptionsClick(plugin.options, x, y, plugin.screen, plugin.highlightColour);
        followClick(host, x, y, width, height);
        ASSERT_EQ(host.open, plugin.options.optionsVisible) << "click " << i;
        ASSERT_EQ(host.settings.fastMachine, !plugin.options.slowMachine) << "click " << i;
        ASSERT_EQ(host.settings.trackInfo, plugin.options.infoBlock != nullptr) << "click " << i;
        ASSERT_EQ(host.settings.japanese, !plugin.options.latinText) << "click " << i;
        ASSERT_EQ(host.settings.staticText, !plugin.options.moveText) << "click " << i;
        ASSERT_EQ(host.settings.visualFx, plugin.options.visualFx) << "click " << i;
        ASSERT_EQ(host.settings.zoomSpeed, plugin.options.zoomSpeed) << "click " << i;
        ASSERT_EQ(host.settings.zoomReverse, !plugin.options.zoomForward) << "click " << i;
    }
}

// Only the last click before a frame counts, and the close click for Esc
// never opens a panel that is about to open: it withdraws that click.
TEST(PanelState, TheCloseClickDependsOnWhatThePendingClickDoes) {
    constexpr int32_t width = 640;
    constexpr int32_t height = 480;
    PanelFollower follower;
    follower.shown.settings = loadSettings;
    EXPECT_FALSE(panelOpenNext(follower, width, height));

    clickGiven(follower, 10, 10);  // would open the panel
    EXPECT_TRUE(panelOpenNext(follower, width, height));
    CloseClick close = closeClick(follower, height);
    EXPECT_LT(close.y, 0);  // withdraw it
    clickGiven(follower, close.x, close.y);
    EXPECT_FALSE(panelOpenNext(follower, width, height));
    frameRendered(follower, width, height);
    EXPECT_FALSE(follower.shown.open);

    clickGiven(follower, 10, 10);
    frameRendered(follower, width, height);
    ASSERT_TRUE(follower.shown.open);
    clickGiven(follower, 10, panelRowMiddle(7, height));  // Visual FX: stays open
    EXPECT_TRUE(panelOpenNext(follower, width, height));
    close = closeClick(follower, height);
    EXPECT_EQ(panelRow(close.y, height), 0u);  // an inactive row
    clickGiven(follower, close.x, close.y);  // replaces the Visual FX click
    frameRendered(follower, width, height);
    EXPECT_FALSE(follower.shown.open);
    EXPECT_TRUE(follower.shown.settings.visualFx);
}

}  // namespace
}  // namespace glimmerdot::host
