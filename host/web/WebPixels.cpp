// RGBA for ImageData.
#include "host/web/WebPixels.h"

namespace glimmerdot::web {

void toCanvasPixels(const uint32_t* pixels, uint32_t* rgba, size_t count) {
    // A little-endian word A B G R holds the bytes R, G, B, A in order.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        rgba[i] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    }
}

}  // namespace glimmerdot::web
