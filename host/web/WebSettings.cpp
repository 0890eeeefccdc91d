// Settings words.
#include "host/web/WebSettings.h"

#include <algorithm>
#include <cmath>

#include "plugin/LinkedState.h"

namespace glimmerdot::web {

namespace {

// Turns the panel settings into one word and back, and reads them from the linked plug-in.
// packSettings and unpackSettings share these bits, so moving one changes what words kept from
// earlier mean. currentSettings gives a struct that packSettings can take.
constexpr uint32_t fastBit = 1u << 0;
constexpr uint32_t trackInfoBit = 1u << 1;
constexpr uint32_t japaneseBit = 1u << 2;
constexpr uint32_t staticBit = 1u << 3;
constexpr uint32_t visualFxBit = 1u << 4;
constexpr uint32_t reverseBit = 1u << 5;
constexpr int speedShift = 8;
constexpr uint32_t speedMask = 0x3FFu;
constexpr double speedScale = 1000.0;

}  // namespace

uint32_t packSettings(const host::PanelSettings& s) {
    // Clamping before rounding keeps the speed within the ten bits of speedMask: 0.25 becomes 250,
    // which adds 250 << 8 = 64000 to the word.
    const auto speed = uint32_t(std::lround(std::clamp(s.zoomSpeed, 0.0, 1.0) * speedScale));
    return (s.fastMachine ? fastBit : 0u) | (s.trackInfo ? trackInfoBit : 0u) | (s.japanese ? japaneseBit : 0u) |
           (s.staticText ? staticBit : 0u) | (s.visualFx ? visualFxBit : 0u) | (s.zoomReverse ? reverseBit : 0u) |
           (speed << speedShift);
}

host::PanelSettings unpackSettings(uint32_t packed) {
    host::PanelSettings s;
    s.fastMachine = (packed & fastBit) != 0;
    s.trackInfo = (packed & trackInfoBit) != 0;
    s.japanese = (packed & japaneseBit) != 0;
    s.staticText = (packed & staticBit) != 0;
    s.visualFx = (packed & visualFxBit) != 0;
    s.zoomReverse = (packed & reverseBit) != 0;
    // Ten bits reach 1023, so a word packSettings did not make could give 1.023; the minimum holds
    // it to 1.0.
    s.zoomSpeed = std::min(double((packed >> speedShift) & speedMask) / speedScale, 1.0);
    return s;
}

host::PanelSettings currentSettings() {
    const PluginState& state = linkedState();
    host::PanelSettings s;
    // Options the plug-in keeps in the opposite sense are negated here and below.
    s.fastMachine = !state.options.slowMachine;
    s.trackInfo = state.options.infoBlock != nullptr;
    s.japanese = !state.options.latinText;
    s.staticText = !state.options.moveText;
    s.visualFx = state.options.visualFx;
    s.zoomSpeed = state.options.zoomSpeed;
    s.zoomReverse = !state.options.zoomForward;
    return s;
}

}  // namespace glimmerdot::web
