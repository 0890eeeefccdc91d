// The reset clicks. The panel's rows interlock: Movement acts only while
// Track Info is on, Zoom only while Visual FX is off and the zoom speed is
// above 0, so the order below keeps every click on an active row. A held
// Reverse always comes with a speed above 0 (settingsAfter), so row 9
// needs no slider click first.
#include "host/media/SettingsChange.h"

#include <cmath>

#include "options/PanelRows.h"

namespace glimmerdot::host {

namespace {

// Renders `plan` on silence, numbering time stamps on from *n.
void play(const ModuleDescriptor& module, const std::vector<PreRollFrame>& plan, double frameMs,
          std::vector<uint32_t>& pixels, int64_t& n) {
    AudioFrame frame{};
    for (const PreRollFrame& step : plan) {
        ++n;
        frame.timeStamp = int32_t(100000 + std::llround(double(n) * frameMs));
        if (step.click) {
            module.clicked(step.x, step.y);
        }
        module.render(pixels.data(), step.width, step.height, step.width, &frame);
    }
}

}  // namespace

PanelSettings settingsAfter(const PanelSettings& wanted, int32_t width) {
    PanelSettings held = wanted;
    held.zoomSpeed = wanted.zoomSpeed > 0.0 ? sliderSpeed(sliderClickX(wanted.zoomSpeed, width), width) : 0.0;
    held.zoomReverse = wanted.zoomReverse && held.zoomSpeed > 0.0;
    return held;
}

ResetPlan resetPlan(const PanelSettings& from, int32_t width, int32_t height) {
    ResetPlan plan;
    std::vector<PreRollFrame>* into = &plan.beforeInitialise;
    auto click = [&](int32_t row) { into->push_back({width, height, true, 0, panelRowMiddle(row, height)}); };

    if (!from.visualFx) {
        click(0);  // opens the panel
        click(7);  // Visual FX on, for the intro rule
        click(0);  // an inactive row closes it
    }
    into = &plan.afterInitialise;
    click(0);
    if (from.fastMachine) {
        click(3);
    }
    if (from.staticText) {
        if (!from.trackInfo) {
            click(4);  // Movement acts only with Track Info on
        }
        click(6);
        click(4);
    } else if (from.trackInfo) {
        click(4);
    }
    if (from.zoomReverse) {
        click(7);  // off, so that the Zoom row acts
        click(9);  // Forward
        click(7);
    }
    click(0);
    return plan;
}

PanelSettings changeSettings(const ModuleDescriptor& module, const PanelSettings* from, const PanelSettings& to,
                             int32_t width, int32_t height, double frameMs, std::vector<uint32_t>& pixels) {
    pixels.resize(size_t(width) * size_t(height));
    if (from != nullptr) {
        const ResetPlan reset = resetPlan(*from, width, height);
        int64_t n = 0;
        play(module, reset.beforeInitialise, frameMs, pixels, n);
        module.initialise();
        n = 0;
        play(module, reset.afterInitialise, frameMs, pixels, n);
    }
    applySettings(module, to, width, height, frameMs, pixels);
    return settingsAfter(to, width);
}

}  // namespace glimmerdot::host
