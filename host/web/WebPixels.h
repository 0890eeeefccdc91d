// The plug-in's pixels for a canvas: 0x00RRGGBB words (in memory blue,
// green, red, zero) become the bytes red, green, blue, 255 of ImageData.
#pragma once

#include <cstddef>
#include <cstdint>

namespace glimmerdot::web {

void toCanvasPixels(const uint32_t* pixels, uint32_t* rgba, size_t count);

}  // namespace glimmerdot::web
