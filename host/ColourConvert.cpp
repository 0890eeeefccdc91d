// Colour conversion.
#include "host/ColourConvert.h"

namespace glimmerdot::host {

namespace {

inline uint32_t red(uint32_t w) { return (w >> 16) & 0xFF; }
inline uint32_t green(uint32_t w) { return (w >> 8) & 0xFF; }
inline uint32_t blue(uint32_t w) { return w & 0xFF; }

// The weights are 65536ths and sum to 56284, so white gives 16 + ((56284 * 255 + 32768) >> 16) =
// 235 and black gives 16. No clamp is needed, and 32768 rounds to nearest.
inline uint8_t luma(uint32_t w) {
    return uint8_t(16 + ((11966 * red(w) + 40254 * green(w) + 4064 * blue(w) + 32768) >> 16));
}

}  // namespace

void convertToYuv420(const uint32_t* pixels, int32_t width, int32_t firstPair, int32_t endPair,
                     const PlanarPicture& picture) {
    // A pair reads input rows 2 * pair and 2 * pair + 1 and fills one chroma row, so calls with
    // disjoint ranges write disjoint rows. The input has no row padding: width is also its row
    // step.
    for (int32_t pair = firstPair; pair < endPair; ++pair) {
        const uint32_t* top = pixels + size_t(2 * pair) * size_t(width);
        const uint32_t* bottom = top + width;
        uint8_t* y0 = picture.y + size_t(2 * pair) * size_t(picture.yStride);
        uint8_t* y1 = y0 + picture.yStride;
        uint8_t* u = picture.u + size_t(pair) * size_t(picture.uStride);
        uint8_t* v = picture.v + size_t(pair) * size_t(picture.vStride);
        for (int32_t x = 0; x < width; ++x) {
            y0[x] = luma(top[x]);
            y1[x] = luma(bottom[x]);
        }
        for (int32_t x = 0; x < width / 2; ++x) {
            const uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
            // Sums of four: the shift by 18 divides by 4 * 65536.
            const int32_t r = int32_t(red(a) + red(b) + red(c) + red(d));
            const int32_t g = int32_t(green(a) + green(b) + green(c) + green(d));
            const int32_t bl = int32_t(blue(a) + blue(b) + blue(c) + blue(d));
            // The offset 128 << 18 keeps the sum positive before the shift. Pure blue has bl =
            // 1020, so u is (28784 * 1020 + 131072 + 33554432) >> 18 = 240; pure yellow gives 16,
            // so the cast cannot wrap.
            u[x] = uint8_t((-6596 * r - 22188 * g + 28784 * bl + (1 << 17) + (128 << 18)) >> 18);
            v[x] = uint8_t((28784 * r - 26145 * g - 2639 * bl + (1 << 17) + (128 << 18)) >> 18);
        }
    }
}

// The stride counts bytes and must be at least 3 * width; padding beyond that stays unwritten.
// 0x00FF8040 becomes the bytes FF 80 40.
void convertToRgb24(const uint32_t* pixels, int32_t width, int32_t first, int32_t end, uint8_t* rgb,
                    int32_t stride) {
    for (int32_t row = first; row < end; ++row) {
        const uint32_t* in = pixels + size_t(row) * size_t(width);
        uint8_t* out = rgb + size_t(row) * size_t(stride);
        for (int32_t x = 0; x < width; ++x) {
            out[3 * x] = uint8_t(red(in[x]));
            out[3 * x + 1] = uint8_t(green(in[x]));
            out[3 * x + 2] = uint8_t(blue(in[x]));
        }
    }
}

}  // namespace glimmerdot::host
