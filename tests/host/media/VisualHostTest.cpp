// When a host's drive of the plug-in brings settings in: once per
// lease before its first frame, again only when they change, never for a
// restart; and the one lease per process.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "host/media/VisualHost.h"
#include "core/BandPool.h"
#include "plugin/LinkedState.h"
#include "plugin/PluginState.h"
#include "plugin/RenderThreads.h"

namespace glimmerdot::host {
namespace {

constexpr int32_t width = 64;
constexpr int32_t height = 48;

// Track Info off throughout: the machine's shared block stays untouched.
PanelSettings quiet() {
    PanelSettings s;
    s.trackInfo = false;
    return s;
}

void frame(VisualHost& host, std::vector<uint32_t>& pixels, int32_t n) {
    const std::array<int16_t, 2 * windowSamples> silence{};
    FrameCall call;
    call.window = silence.data();
    call.timeStamp = 100000 + 33 * (n + 1);
    call.positionMs = 33 * n;
    host.render(call, pixels.data(), width, height, width);
}

TEST(VisualHost, SettingsComeInOncePerLeaseAndOnChange) {
    std::vector<uint32_t> pixels(width * height);
    {
        std::unique_ptr<ModuleLease> lease = ModuleLease::acquire();
        ASSERT_NE(lease, nullptr);
        EXPECT_EQ(ModuleLease::acquire(), nullptr) << "a second lease while the first is held";

        VisualHost host(*lease);
        host.want(quiet());
        host.setTrack({"Artist / Title", 1000});
        frame(host, pixels, 0);
        EXPECT_EQ(host.settingsRuns(), 1);
        frame(host, pixels, 1);
        host.restart();
        frame(host, pixels, 2);
        EXPECT_EQ(host.settingsRuns(), 1) << "a restart is initialise alone";

        PanelSettings changed = quiet();
        changed.visualFx = false;
        host.want(changed);
        frame(host, pixels, 3);
        EXPECT_EQ(host.settingsRuns(), 2);
        EXPECT_FALSE(lease->settings().held.visualFx);
        EXPECT_FALSE(lease->settings().untouched);
    }
    // A new lease clears the last one's picture with its own pre-roll,
    // even for the settings the plug-in holds already.
    std::unique_ptr<ModuleLease> lease = ModuleLease::acquire();
    ASSERT_NE(lease, nullptr) << "the lease is free again";
    VisualHost host(*lease);
    PanelSettings changed = quiet();
    changed.visualFx = false;
    host.want(changed);
    frame(host, pixels, 0);
    EXPECT_EQ(host.settingsRuns(), 1);
}

// Once a user's click has reached the panel, its settings are the user's:
// neither a change of the host's settings nor a later lease brings the
// host's in again.
TEST(VisualHost, AfterAUsersClickTheSettingsStayTheUsers) {
    std::vector<uint32_t> pixels(width * height);
    {
        std::unique_ptr<ModuleLease> lease = ModuleLease::acquire();
        ASSERT_NE(lease, nullptr);
        VisualHost host(*lease);
        host.want(quiet());
        frame(host, pixels, 0);
        ASSERT_EQ(host.settingsRuns(), 1);
        host.click(10, 5);  // opens the panel
        frame(host, pixels, 1);
        EXPECT_TRUE(lease->settings().clicked);
        PanelSettings changed = quiet();
        changed.japanese = true;
        host.want(changed);
        frame(host, pixels, 2);
        EXPECT_EQ(host.settingsRuns(), 1);
    }
    std::unique_ptr<ModuleLease> lease = ModuleLease::acquire();
    ASSERT_NE(lease, nullptr);
    VisualHost host(*lease);
    host.want(quiet());
    frame(host, pixels, 0);
    EXPECT_EQ(host.settingsRuns(), 0);
}

// The thread count a host asks for reaches the plug-in before each frame;
// 0 gives back the setting the library loaded with (GLIMMERDOT_THREADS, or
// the default). (That the pictures stay the same, render's and each
// host's tests check.)
TEST(VisualHost, ThreadsReachThePlugInBeforeEachFrame) {
    std::unique_ptr<ModuleLease> lease = ModuleLease::acquire();
    ASSERT_NE(lease, nullptr);
    VisualHost host(*lease);
    host.want(quiet());
    std::vector<uint32_t> pixels(width * height);
    host.wantThreads(1);
    frame(host, pixels, 0);
    EXPECT_EQ(renderThreads(), 1);
    host.wantThreads(3);
    frame(host, pixels, 1);
    EXPECT_EQ(renderThreads(), 3);
    host.wantThreads(0);
    frame(host, pixels, 2);
    EXPECT_EQ(renderThreads(), renderThreadsFor(linkedState().loadedThreadSetting));
}

}  // namespace
}  // namespace glimmerdot::host
