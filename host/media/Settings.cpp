// Settings by clicks on the options panel.
//
// The panel is a toggle: the host can only click, so it follows the
// panel's state itself. Everything about that state is known from the
// load values and the clicks, except whether switching Track Info on
// succeeded (the shared block may fail to open). The plan is laid out so
// that this never matters: the Language and Movement rows close the panel
// while Track Info is off, and the two Track Info clicks after them leave
// the panel open either way (off and on again, or open and on again).
//
// Why the fade: a highlight band is inverted into the picture itself,
// and the bands of Language and Movement cross the centre row, where the
// zoom of a visual-effects scene holds its fixed point. Anything left
// there would grow into a blob. With Visual FX off and zoom speed 0 the
// plug-in fades every pixel by 10 a frame, so 26 frames clear any byte,
// whatever the picture held: a host that changes the settings of a
// plug-in already running relies on that. Visual FX stays off from then
// on until the last panel, so the intro's language rule never runs in the
// pre-roll and Language keeps its row's value.
#include "host/media/Settings.h"

#include <algorithm>
#include <cmath>

#include "options/PanelRows.h"

namespace glimmerdot::host {

namespace {

constexpr double sliderLeft = 0.6;
constexpr double sliderRight = 0.96;

// Frames for a fade of 10 a frame to clear a byte of 255.
constexpr int fadeFrames = 26;
// Frames of margin after the computed flight time of the last panel.
constexpr int flightMargin = 6;
constexpr int maxFlightFrames = 600;
// The smallest picture the first phases are reduced to, and the frames
// the flight adds then: the blocks of the rescaled picture, magnified at
// the centre, need a few more to clear than the panel alone.
constexpr int32_t minReducedWidth = 64;
constexpr int32_t minReducedHeight = 48;
constexpr int reducedFlightMargin = 6;

// How far the zoom of a frame carries a picture, as a ratio of distances
// from the centre per frame (above 1 outward, below 1 inward), following
// the two zoom implementations: the warp moves by k / 2^18 of the
// distance with k = trunc((|f - 1| * 6 + 0.8) * 16384); the zoom scales
// by 2 f - 1 outward and by 1 / (2 / f - 1) inward.
double zoomRatio(double factor, bool fastMachine) {
    if (fastMachine) {
        return factor > 1.0 ? 2.0 * factor - 1.0 : 1.0 / (2.0 / factor - 1.0);
    }
    const double step = std::trunc((std::fabs(factor - 1.0) * 6.0 + 0.8) * 16384.0) / 262144.0;
    return factor > 1.0 ? 1.0 / (1.0 - std::min(step, 0.9)) : 1.0 / (1.0 + step);
}

// Frames until the zoom under the final settings has carried the last
// panel out of a width x height picture. Outward, the nearest panel
// pixels to the centre row are the gap between text lines 5 and 6, 0.0122
// of the height away: they must travel to the edge, 41 times as far.
// Inward, the whole picture must shrink below a pixel.
int flightFrames(const PanelSettings& s, int32_t width, int32_t height) {
    double factor = 1.04;  // visual-effects scenes on silence
    if (!s.visualFx) {
        factor = s.zoomReverse ? 1.0 + s.zoomSpeed : 1.0 - s.zoomSpeed;
    }
    if (factor <= 0.0) {
        factor = 1e-3;
    }
    const double ratio = zoomRatio(factor, s.fastMachine);
    const double distance = ratio > 1.0 ? 41.0 : double(std::max(width, height));
    const double frames = std::log(distance) / std::fabs(std::log(ratio));
    return std::min(maxFlightFrames, int(std::ceil(frames)) + flightMargin);
}

}  // namespace

bool sameSettings(const PanelSettings& a, const PanelSettings& b) {
    return a.fastMachine == b.fastMachine && a.trackInfo == b.trackInfo && a.japanese == b.japanese &&
           a.staticText == b.staticText && a.visualFx == b.visualFx && a.zoomSpeed == b.zoomSpeed &&
           a.zoomReverse == b.zoomReverse;
}

double sliderSpeed(int32_t x, int32_t width) {
    if (width <= 0 || x < width / 2) {
        return 0.0;
    }
    const double f = double(uint32_t(x)) / width;
    if (f <= sliderLeft) {
        return 0.0;
    }
    if (f >= sliderRight) {
        return 1.0;
    }
    return (f - sliderLeft) / (sliderRight - sliderLeft);
}

int32_t sliderClickX(double speed, int32_t width) {
    if (width <= 0 || !(speed > 0.0)) {
        return 0;
    }
    const int32_t guess = int32_t(std::lround((sliderLeft + (sliderRight - sliderLeft) * std::min(speed, 1.0)) * width));
    int32_t best = 0;
    double bestError = std::fabs(sliderSpeed(0, width) - speed);
    for (int32_t x = guess - 2; x <= guess + 2; ++x) {
        const int32_t clamped = std::clamp(x, 0, width - 1);
        const double error = std::fabs(sliderSpeed(clamped, width) - speed);
        if (error < bestError) {
            best = clamped;
            bestError = error;
        }
    }
    return best;
}

std::vector<PreRollFrame> preRollPlan(const PanelSettings& s, int32_t width, int32_t height) {
    std::vector<PreRollFrame> plan;
    // The picture size of the frames being planned.
    int32_t w = width;
    int32_t h = height;
    auto click = [&](int32_t row, int32_t x = 0) { plan.push_back({w, h, true, x, panelRowMiddle(row, h)}); };
    auto silent = [&](int count) {
        for (int i = 0; i < count; ++i) {
            plan.push_back({w, h, false, 0, 0});
        }
    };
    // Phases 1 and 2 run on a picture a quarter of the size each way when
    // the motion's flight (phase 4, at the full size) follows: it carries
    // the rescaled picture off as it does the last panel, and the clicks
    // and the fade cost a sixteenth.
    const bool motion = s.visualFx || s.zoomSpeed > 0.0;
    const bool reduced = motion && width / 4 >= minReducedWidth && height / 4 >= minReducedHeight;
    if (reduced) {
        w = width / 4;
        h = height / 4;
    }

    // 1. Visual FX off and zoom speed 0, so that every frame fades by 10
    //    and nothing zooms; the rows that never act on the motion meanwhile.
    click(0);  // opens the panel
    if (s.fastMachine != loadSettings.fastMachine) {
        click(3);
    }
    click(7);
    click(8, 0);
    const bool language = s.japanese != loadSettings.japanese;
    const bool movement = s.staticText != loadSettings.staticText;
    // Language and Movement act only while Track Info is on.
    const bool trackInfo = s.trackInfo || language || movement;
    if (trackInfo) {
        click(4);  // Track Info on, if the shared block opens
    }
    if (language) {
        click(5);
    }
    if (movement) {
        click(6);
    }
    if (language || movement) {
        click(4);
        click(4);
    }
    if (trackInfo && !s.trackInfo) {
        click(4);
    }
    click(0);  // an inactive row closes the panel

    // 2. The fade clears the picture: bands, panels and whatever else it
    //    held before.
    silent(fadeFrames);

    // 3. The rows of the picture's motion, whose bands miss the centre.
    if (motion) {
        w = width;
        h = height;
        click(0);
        if (s.zoomSpeed > 0.0) {
            const int32_t x = sliderClickX(s.zoomSpeed, width);
            click(8, x);
            if (s.zoomReverse && sliderSpeed(x, width) > 0.0) {
                click(9);
            }
        }
        if (s.visualFx) {
            click(7);
        }
        click(0);
        // 4. The zoom carries that panel away.
        silent(flightFrames(s, width, height) + (reduced ? reducedFlightMargin : 0));
    }
    return plan;
}

void runPreRoll(const ModuleDescriptor& module, const std::vector<PreRollFrame>& plan, double frameMs,
                std::vector<uint32_t>& pixels) {
    AudioFrame frame{};
    int64_t n = 0;
    for (const PreRollFrame& step : plan) {
        if (size_t(step.width) * size_t(step.height) > pixels.size()) {
            continue;
        }
        ++n;
        frame.timeStamp = int32_t(100000 + std::llround(double(n) * frameMs));
        if (step.click) {
            module.clicked(step.x, step.y);
        }
        module.render(pixels.data(), step.width, step.height, step.width, &frame);
    }
}

void applySettings(const ModuleDescriptor& module, const PanelSettings& settings, int32_t width, int32_t height,
                   double frameMs, std::vector<uint32_t>& pixels) {
    module.initialise();
    runPreRoll(module, preRollPlan(settings, width, height), frameMs, pixels);
    module.initialise();
}

}  // namespace glimmerdot::host
