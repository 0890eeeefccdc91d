// The options panel's settings, applied as a user would: by clicks on the
// panel through the clicked entry point, in pre-roll frames that never
// reach the video.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Module.h"

namespace glimmerdot::host {

// One field per row of the panel. The defaults are the plug-in's load
// values except Track Info, which a host showing a track wants on.
struct PanelSettings {
    bool fastMachine = false;  // row 3, "Machine Speed"
    bool trackInfo = true;     // row 4
    bool japanese = false;     // row 5, "Language"
    bool staticText = false;   // row 6, "Movement"
    bool visualFx = true;      // row 7
    double zoomSpeed = 0.3;    // row 8, the slider; acts only without Visual FX
    bool zoomReverse = false;  // row 9; acts only without Visual FX and with a speed
};

// The plug-in's load values.
constexpr PanelSettings loadSettings{false, false, false, false, true, 0.3, false};

// Every field equal, the zoom speed exactly.
bool sameSettings(const PanelSettings& a, const PanelSettings& b);

// One pre-roll frame: its size, and the click handled in it (none when
// click is false). Frames are rendered on silence.
struct PreRollFrame {
    int32_t width = 0;
    int32_t height = 0;
    bool click = false;
    int32_t x = 0;
    int32_t y = 0;
};

// The pre-roll that takes a freshly loaded plug-in to `settings` and
// leaves no trace of the panel on a picture of width x height:
//
// 1. With the panel open, Visual FX goes off and the zoom speed to 0,
//    so that every frame fades by 10 and nothing zooms; the rows of
//    Machine Speed, Track Info, Language and Movement are set meanwhile.
// 2. Enough silent frames for that fade to clear every byte.
// 3. The panel again, for the zoom speed and direction and Visual FX,
//    whose highlight bands lie away from the centre.
// 4. Silent frames under the final settings until the zoom has carried
//    that last panel out of the picture.
//
// Phases 1 and 2 run at a quarter of the width and height when phase 4
// follows (and the video is at least 256 x 192): the flight carries the
// rescaled picture off with the panel. Phases 3 and 4 run at the video's
// own size, so no picture rescaled from a smaller canvas comes up in
// blocks. Clicks sit in the middle of their rows. The zoom speed ends at
// the slider's nearest step, sliderSpeed(sliderClickX) at the full width.
std::vector<PreRollFrame> preRollPlan(const PanelSettings& settings, int32_t width, int32_t height);

// The x at which a click on the zoom-speed slider of a panel `width`
// pixels wide gives the speed nearest to `speed` (0 .. 1).
int32_t sliderClickX(double speed, int32_t width);

// The zoom speed a click at x gives on a panel `width` pixels wide.
double sliderSpeed(int32_t x, int32_t width);

// Renders the frames of a plan on silence, with the clicks, time stamps
// advancing by frameMs from 100000. `pixels` must hold the largest frame.
void runPreRoll(const ModuleDescriptor& module, const std::vector<PreRollFrame>& plan, double frameMs,
                std::vector<uint32_t>& pixels);

// Runs initialise, the pre-roll on silence with time stamps advancing by
// frameMs, and initialise again, so that the first real frame starts the
// intro. `pixels` must hold width x height pixels.
void applySettings(const ModuleDescriptor& module, const PanelSettings& settings, int32_t width, int32_t height,
                   double frameMs, std::vector<uint32_t>& pixels);

}  // namespace glimmerdot::host
