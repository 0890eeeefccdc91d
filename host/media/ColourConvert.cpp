// Colour conversion.
#include "host/media/ColourConvert.h"

#include "canvas/Avx2.h"

namespace glimmerdot::host {

namespace {

inline uint32_t red(uint32_t w) { return (w >> 16) & 0xFF; }
inline uint32_t green(uint32_t w) { return (w >> 8) & 0xFF; }
inline uint32_t blue(uint32_t w) { return w & 0xFF; }

inline uint8_t luma(uint32_t w) {
    return uint8_t(16 + ((11966 * red(w) + 40254 * green(w) + 4064 * blue(w) + 32768) >> 16));
}

// One pair of rows from column `from` on, pixel by pixel.
void convertPairFrom(const uint32_t* top, const uint32_t* bottom, int32_t width, int32_t from, uint8_t* y0, uint8_t* y1,
                     uint8_t* u, uint8_t* v) {
    for (int32_t x = from; x < width; ++x) {
        y0[x] = luma(top[x]);
        y1[x] = luma(bottom[x]);
    }
    for (int32_t x = from / 2; x < width / 2; ++x) {
        const uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
        // Sums of four: the shift by 18 divides by 4 * 65536.
        const int32_t r = int32_t(red(a) + red(b) + red(c) + red(d));
        const int32_t g = int32_t(green(a) + green(b) + green(c) + green(d));
        const int32_t bl = int32_t(blue(a) + blue(b) + blue(c) + blue(d));
        u[x] = uint8_t((-6596 * r - 22188 * g + 28784 * bl + (1 << 17) + (128 << 18)) >> 18);
        v[x] = uint8_t((28784 * r - 26145 * g - 2639 * bl + (1 << 17) + (128 << 18)) >> 18);
    }
}

#if defined(GLIMMERDOT_AVX2)
// The same arithmetic on 16 columns of a pair of rows at a time, with
// pmaddwd on 16-bit lanes: a pixel word splits into its blue and red
// bytes (the even bytes, one 16-bit lane each) and its green byte.
// Green's luma weight 40254 does not fit a signed 16-bit lane, so Y is
// taken as 16 + G + ((11966 R + (40254 - 65536) G + 4064 B + 2^15) >> 16)
// with an arithmetic shift, which is the same floor. Every chroma weight
// fits.
GLIMMERDOT_TARGET_AVX2 __m256i lumaOctet(__m256i even, __m256i odd) {
    const __m256i blueRed = _mm256_set1_epi32(int32_t((uint32_t(11966) << 16) | 4064u));
    const __m256i greenRest = _mm256_set1_epi32(int32_t(uint16_t(int16_t(40254 - 65536))));
    const __m256i half = _mm256_set1_epi32(1 << 15);
    const __m256i sixteen = _mm256_set1_epi32(16);
    const __m256i sum =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(even, blueRed), _mm256_madd_epi16(odd, greenRest)), half);
    return _mm256_add_epi32(_mm256_add_epi32(sixteen, odd), _mm256_srai_epi32(sum, 16));
}

// Returns the first column not done.
GLIMMERDOT_TARGET_AVX2 int32_t convertPairAvx2(const uint32_t* top, const uint32_t* bottom, int32_t width, uint8_t* y0,
                                               uint8_t* y1, uint8_t* u, uint8_t* v) {
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    const __m256i greenOnly = _mm256_set1_epi32(0xFF);
    // Chroma weights on the (blue, red) lanes, then on green.
    const __m256i cbBlueRed = _mm256_set1_epi32(int32_t((uint32_t(uint16_t(int16_t(-6596))) << 16) | 28784u));
    const __m256i cbGreen = _mm256_set1_epi32(int32_t(uint16_t(int16_t(-22188))));
    const __m256i crBlueRed = _mm256_set1_epi32(int32_t((uint32_t(28784) << 16) | uint16_t(int16_t(-2639))));
    const __m256i crGreen = _mm256_set1_epi32(int32_t(uint16_t(int16_t(-26145))));
    const __m256i chromaOffset = _mm256_set1_epi32((1 << 17) + (128 << 18));
    const __m256i byteOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i w[4] = {
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + x)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + x + 8)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + x)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + x + 8)),
        };
        __m256i even[4];
        __m256i odd[4];
        __m256i luma[4];
        for (int i = 0; i < 4; ++i) {
            even[i] = _mm256_and_si256(w[i], low);                             // blue, red
            odd[i] = _mm256_and_si256(_mm256_srli_epi32(w[i], 8), greenOnly);  // green, 0
            luma[i] = lumaOctet(even[i], odd[i]);
        }
        // Luma: 32 values to bytes; the packs interleave the 128-bit
        // halves, which the permute puts back in order.
        const __m256i lumaBytes = _mm256_permutevar8x32_epi32(
            _mm256_packus_epi16(_mm256_packs_epi32(luma[0], luma[1]), _mm256_packs_epi32(luma[2], luma[3])), byteOrder);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y0 + x), _mm256_castsi256_si128(lumaBytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y1 + x), _mm256_extracti128_si256(lumaBytes, 1));
        // Chroma: the two rows added, then neighbouring pixels; hadd
        // leaves the blocks in the order 0 1 4 5 | 2 3 6 7.
        const __m256i blueRed =
            _mm256_hadd_epi32(_mm256_add_epi16(even[0], even[2]), _mm256_add_epi16(even[1], even[3]));
        const __m256i green = _mm256_hadd_epi32(_mm256_add_epi16(odd[0], odd[2]), _mm256_add_epi16(odd[1], odd[3]));
        const __m256i cb = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(blueRed, cbBlueRed), _mm256_madd_epi16(green, cbGreen)),
                             chromaOffset),
            18);
        const __m256i cr = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(blueRed, crBlueRed), _mm256_madd_epi16(green, crGreen)),
                             chromaOffset),
            18);
        // Bytes: per half, Cb of blocks (0 1 4 5 | 2 3 6 7) then Cr; the
        // 16-bit interleave of the halves gives Cb 0..7 and Cr 0..7.
        const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(cb, cr), _mm256_setzero_si256());
        const __m128i chroma = _mm_unpacklo_epi16(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), chroma);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_srli_si128(chroma, 8));
    }
    return x;
}
#endif

}  // namespace

void convertToYuv420(const uint32_t* pixels, int32_t width, int32_t firstPair, int32_t endPair,
                     const PlanarPicture& picture) {
#if defined(GLIMMERDOT_AVX2)
    const bool wide = haveAvx2();
#endif
    for (int32_t pair = firstPair; pair < endPair; ++pair) {
        const uint32_t* top = pixels + size_t(2 * pair) * size_t(width);
        const uint32_t* bottom = top + width;
        uint8_t* y0 = picture.y + size_t(2 * pair) * size_t(picture.yStride);
        uint8_t* y1 = y0 + picture.yStride;
        uint8_t* u = picture.u + size_t(pair) * size_t(picture.uStride);
        uint8_t* v = picture.v + size_t(pair) * size_t(picture.vStride);
        int32_t x = 0;
#if defined(GLIMMERDOT_AVX2)
        if (wide) {
            x = convertPairAvx2(top, bottom, width, y0, y1, u, v);
        }
#endif
        convertPairFrom(top, bottom, width, x, y0, y1, u, v);
    }
}

void convertToRgb24(const uint32_t* pixels, int32_t width, int32_t first, int32_t end, uint8_t* rgb, int32_t stride) {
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
