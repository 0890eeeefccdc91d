// The module's settings file: the options panel's rows and the window's
// size, as an INI file a user can also edit by hand.
//
//   [Glimmerdot]
//   MachineSpeed=Slow        Slow | Fast
//   TrackInfo=On             On | Off
//   Language=English         English | Japanese
//   Movement=Moving          Moving | Static
//   VisualFX=On              On | Off
//   ZoomSpeed=0.30           0 .. 1 (acts with Visual FX off)
//   Zoom=Forward             Forward | Reverse (acts with a zoom speed)
//   Width=640                the window's inner size in pixels
//   Height=480
//
// Reading is forgiving: names and values in any case, blanks around
// them, lines of other sections, unknown names and values that do not
// parse are passed over, and what is missing keeps its default.
#pragma once

#include <cstdint>
#include <string>

#include "host/media/Settings.h"

namespace glimmerdot::winamp {

constexpr int32_t minWindowSize = 64;
constexpr int32_t maxWindowSize = 8192;

struct VisSettings {
    host::PanelSettings panel;  // Track Info on, the rest the plug-in's load values
    int32_t width = 640;
    int32_t height = 480;
};

VisSettings parseSettings(const std::string& text);
// The whole file, lines ending in CR LF.
std::string formatSettings(const VisSettings& settings);

bool sameVisSettings(const VisSettings& a, const VisSettings& b);

}  // namespace glimmerdot::winamp
