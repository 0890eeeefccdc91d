// The options-panel settings as the page keeps them (in localStorage and
// the address): one 32-bit word, read back from the plug-in after clicks.
//
// Bits: 0 Machine Speed fast, 1 Track Info on, 2 Language japanese,
// 3 Movement static, 4 Visual FX on, 5 Zoom reverse; bits 8 .. 17 the zoom
// speed in thousandths (0 .. 1000).
#pragma once

#include <cstdint>

#include "host/media/Settings.h"

namespace glimmerdot::web {

uint32_t packSettings(const host::PanelSettings& settings);
host::PanelSettings unpackSettings(uint32_t packed);

// The settings the linked plug-in holds now.
host::PanelSettings currentSettings();

}  // namespace glimmerdot::web
