// Writing pictures to PNG files, so that test runs and tools can be looked at.
#pragma once

#include <cstdint>
#include <string>

#include "canvas/Canvas.h"

namespace glimmerdot {

// Writes a canvas (bytes red, green, blue; the spare byte ignored).
bool writePng(const std::string& path, const Canvas& canvas);

// Writes host pixels (0x00RRGGBB words, pitch in pixels).
bool writeHostPng(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);

}  // namespace glimmerdot
