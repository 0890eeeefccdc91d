// The panel text: the seven rows for each combination of settings that
// changes them, and the diagnostic line with its frame rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "options/PanelText.h"

namespace glimmerdot {
namespace {

// The expected panel: title, seven rows each between two blanks, the
// diagnostic line and a final line feed.
std::string panel(const char* address, const char* const rows[7], const char* diagnostic) {
    std::string text = std::string("\n ") + address + "/Glimmerdot:   \n\n";
    for (int i = 0; i < 7; ++i) {
        text += std::string(" ") + rows[i] + " \n";
    }
    return text + diagnostic + "\n";
}

// What the panel text is made of.
struct Panel {
    OptionSettings options;
    PanelDiagnostics diagnostics;
};

std::string composed(const Panel& state) {
    char buffer[1024];
    std::memset(buffer, '#', sizeof buffer);
    composePanelText(state.options, state.diagnostics, buffer);
    return buffer;
}

TEST(PanelText, RowsFollowTheSettings) {
    struct Case {
        bool slowMachine, trackInfo, latinText, moveText, visualFx;
        double zoomSpeed;
        bool zoomForward;
        const char* rows[7];
    };
    const Case cases[] = {
        {true, false, true, true, true, 0.3, true,
         {"Machine Speed:     Slow", "Track Info:         Off", "", "", "Visual FX:           On", "", ""}},
        // Language and Movement only while Track Info is on.
        {false, false, false, false, true, 0.3, true,
         {"Machine Speed:     Fast", "Track Info:         Off", "", "", "Visual FX:           On", "", ""}},
        {false, true, true, true, false, 0.3, true,
         {"Machine Speed:     Fast", "Track Info:          On", " Language       English", " Movement        Moving",
          "Visual FX:          Off", " Zoom Speed", " Zoom           Forward"}},
        {true, true, false, false, false, 1.0, false,
         {"Machine Speed:     Slow", "Track Info:          On", " Language      Japanese", " Movement        Static",
          "Visual FX:          Off", " Zoom Speed", " Zoom           Reverse"}},
        // At speed 0 the zoom row says Off and the direction row is empty.
        {true, false, true, true, false, 0.0, true,
         {"Machine Speed:     Slow", "Track Info:         Off", "", "", "Visual FX:          Off",
          " Zoom Speed       <Off>", ""}},
    };
    for (const Case& c : cases) {
        Panel state;
        state.diagnostics.sceneKind = 8;  // the intro scene, as initialise leaves it
        state.options.slowMachine = c.slowMachine;
        if (c.trackInfo) {
            state.options.infoBlock = std::make_unique<SharedInfoBlock>(SharedMemoryNames{"/unused", "/unused"});
        }
        state.options.latinText = c.latinText;
        state.options.moveText = c.moveText;
        state.options.visualFx = c.visualFx;
        state.options.zoomSpeed = c.zoomSpeed;
        state.options.zoomForward = c.zoomForward;
        state.options.makerAddress = "example.org";
        EXPECT_EQ(composed(state), panel("example.org", c.rows, " [2.3/800/00/0.0]"));
    }
}

TEST(PanelText, DiagnosticLineShowsTheDirectorTheFrameRateAndTheTime) {
    struct Case {
        int32_t sceneKind, effectKind, colourEventKind;
        double frameInterval, elapsedTime;
        const char* diagnostic;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {8, 0, 0, 0.0, 0.0, " [2.3/800/00/0.0]"},  // no time stamp has advanced yet
        {3, 2, 1, 0.25, 12.34, " [2.3/321/04/12.3]"},
        {0, 4, 3, 0.033, 100.26, " [2.3/043/30/100.3]"},  // 1 / 0.033 = 30.3
        {6, 0, 2, 0.001, 3600.0, " [2.3/602/1000/3600.0]"},
        {1, 1, 0, 2.5, 7.0, " [2.3/110/00/7.0]"},  // 0.4 frames a second
        {5, 0, 0, std::ldexp(1.0, -30), 0.0, " [2.3/500/1073741824/0.0]"},
        // Quotients that do not fit or are not finite show 0.
        {5, 0, 0, std::ldexp(1.0, -31), 0.0, " [2.3/500/00/0.0]"},
        {5, 0, 0, 1e-300, 0.0, " [2.3/500/00/0.0]"},
        {5, 0, 0, 5e-324, 0.0, " [2.3/500/00/0.0]"},
        {5, 0, 0, nan, 0.0, " [2.3/500/00/0.0]"},
    };
    const char* rows[7] = {"Machine Speed:     Slow", "Track Info:         Off", "", "",
                           "Visual FX:           On", "", ""};
    for (const Case& c : cases) {
        Panel state;
        state.diagnostics.sceneKind = c.sceneKind;
        state.diagnostics.effectKind = c.effectKind;
        state.diagnostics.colourEventKind = c.colourEventKind;
        state.diagnostics.frameInterval = c.frameInterval;
        state.diagnostics.elapsedTime = c.elapsedTime;
        EXPECT_EQ(composed(state), panel(defaultMakerAddress, rows, c.diagnostic)) << c.frameInterval;
    }
}

TEST(PanelText, ALongAddressIsCutWithTheWholeText) {
    Panel state;
    const std::string address(3000, 'w');
    state.options.makerAddress = address.c_str();
    EXPECT_EQ(composed(state), "\n " + std::string(1021, 'w'));
}

}  // namespace
}  // namespace glimmerdot
