// Changing the settings of a running plug-in by clicks: from any settings
// (and either Language, which the intro rule sets on its own) to any
// other, checked on the plug-in's state afterwards. The plug-in here is a
// state of the test's own behind a descriptor, so that each case starts
// from a fresh load.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/media/SettingsChange.h"
#include "plugin/Pipeline.h"
#include "plugin/PluginState.h"
#include "tests/info/HostBlock.h"

namespace glimmerdot::host {
namespace {

constexpr int32_t width = 160;
constexpr int32_t height = 120;
constexpr double frameMs = 1000.0 / 30;

PluginState* plugin = nullptr;

void initialiseEntry() { initialise(*plugin); }
int renderEntry(uint32_t* pixels, int32_t w, int32_t h, int32_t pitch, const AudioFrame* audio) {
    renderFrame(*plugin, pixels, w, h, pitch, audio);
    return 1;
}
int idleEntry(...) { return 1; }
int clickedEntry(int32_t x, int32_t y, ...) {
    plugin->clickX = x;
    plugin->clickY = y;
    return 1;
}
int receiveQueryEntry(HostQuery* query) {
    plugin->hostQuery = query;
    return 1;
}

const ModuleDescriptor module = {moduleVersion, moduleName, moduleRequiredData, initialiseEntry,
                                 renderEntry,   idleEntry,  idleEntry,          idleEntry,
                                 clickedEntry,  receiveQueryEntry};

// A freshly loaded plug-in, with a shared block of the test's own.
struct FreshPlugin {
    testing::TestNames names;
    std::unique_ptr<PluginState> state = std::make_unique<PluginState>();

    FreshPlugin() {
        setReaderNames({names.block.c_str(), names.event.c_str()});
        plugin = state.get();
    }
    ~FreshPlugin() {
        plugin = nullptr;
        state.reset();
        setReaderNames(hostSharedMemoryNames());
    }
};

void expectHolds(const PluginState& state, const PanelSettings& s, bool latin) {
    EXPECT_EQ(state.options.slowMachine, !s.fastMachine);
    EXPECT_EQ(state.options.infoBlock != nullptr, s.trackInfo);
    EXPECT_EQ(state.options.latinText, latin);
    EXPECT_EQ(state.options.moveText, !s.staticText);
    EXPECT_EQ(state.options.visualFx, s.visualFx);
    EXPECT_DOUBLE_EQ(state.options.zoomSpeed, s.zoomSpeed);
    EXPECT_EQ(state.options.zoomForward, !s.zoomReverse);
    EXPECT_FALSE(state.options.optionsVisible) << "the panel was left open";
    EXPECT_EQ(state.clickY, -1);
    EXPECT_EQ(state.sceneKind, 8) << "initialise ends the change";
}

// {fast, trackInfo, japanese, static, visualFx, zoomSpeed, reverse}
const PanelSettings variety[] = {
    loadSettings,
    PanelSettings{},  // the hosts' defaults: Track Info on
    {true, true, true, true, false, 0.6, true},
    {false, false, false, true, false, 0.0, false},
    {true, false, true, false, true, 1.0, true},  // Reverse without effect: Visual FX is on
    {false, true, false, false, false, 0.25, true},
};

TEST(SettingsChange, FromAFreshLoadIsTheRenderHostsPreRoll) {
    std::vector<uint32_t> pixels;
    for (const PanelSettings& to : variety) {
        FreshPlugin p;
        const PanelSettings held = changeSettings(module, nullptr, to, width, height, frameMs, pixels);
        SCOPED_TRACE(::testing::Message() << "to " << (&to - variety));
        expectHolds(*p.state, held, !to.japanese);
        EXPECT_TRUE(sameSettings(held, settingsAfter(to, width)));
    }
}

TEST(SettingsChange, FromAnySettingsAndEitherLanguageToAnyOther) {
    std::vector<uint32_t> pixels;
    for (const PanelSettings& from : variety) {
        for (const PanelSettings& to : variety) {
            for (const bool latinBefore : {true, false}) {
                FreshPlugin p;
                const PanelSettings held = changeSettings(module, nullptr, from, width, height, frameMs, pixels);
                // What the intro rule may have left after some frames.
                p.state->options.latinText = latinBefore;
                const PanelSettings after = changeSettings(module, &held, to, width, height, frameMs, pixels);
                SCOPED_TRACE(::testing::Message() << "from " << (&from - variety) << " to " << (&to - variety)
                                                  << (latinBefore ? ", Latin before" : ", katakana before"));
                expectHolds(*p.state, after, !to.japanese);
            }
        }
    }
}

TEST(ResetPlan, NothingButOpenAndCloseFromTheLoadValues) {
    const ResetPlan plan = resetPlan(loadSettings, width, height);
    EXPECT_TRUE(plan.beforeInitialise.empty());
    ASSERT_EQ(plan.afterInitialise.size(), 2u);
    // Both clicks in the middle of row 0 (pixel rows 0 to 9).
    EXPECT_EQ(plan.afterInitialise[0].y, 4);
    EXPECT_EQ(plan.afterInitialise[1].y, 4);
}

TEST(SettingsAfter, SliderSpeedAndReverseOnlyAboveZero) {
    struct Case {
        double wanted;
        bool reverse;
        double speed;  // on a 640-pixel panel: (x / 640 - 0.6) / 0.36
        bool heldReverse;
    };
    const Case cases[] = {
        {0.0, true, 0.0, false},
        {0.5, true, (499.0 / 640 - 0.6) / 0.36, true},  // x = 499 gives 0.4991, the nearest to 0.5
        {1.0, false, 1.0, false},
        {0.001, true, 0.0, false},  // x = 384 is the slider's left end: speed 0
    };
    for (const Case& c : cases) {
        PanelSettings wanted;
        wanted.zoomSpeed = c.wanted;
        wanted.zoomReverse = c.reverse;
        const PanelSettings held = settingsAfter(wanted, 640);
        EXPECT_DOUBLE_EQ(held.zoomSpeed, c.speed) << c.wanted;
        EXPECT_EQ(held.zoomReverse, c.heldReverse) << c.wanted;
    }
}

}  // namespace
}  // namespace glimmerdot::host
