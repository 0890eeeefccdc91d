// The plug-in's 0x00RRGGBB pixels into the encoders' pictures: limited-
// range BT.709 yuv420p for the video codecs and RGB24 for PNG, in
// integer arithmetic, so that the same frame gives the same bytes on every
// machine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace glimmerdot::host {

struct PlanarPicture {
    uint8_t* y = nullptr;
    uint8_t* u = nullptr;
    uint8_t* v = nullptr;
    int32_t yStride = 0;
    int32_t uStride = 0;
    int32_t vStride = 0;
};

// Rows [firstPair * 2, endPair * 2) of a width x height picture (both
// even). Each chroma sample belongs to the 2 x 2 block it covers (centre
// siting). In 16-bit fixed point, with R, G, B the block's sums of four
// for the chroma (hence the shift by 18 in place of 16):
//   Y  = 16 + ((11966 R + 40254 G + 4064 B + 2^15) >> 16)
//   Cb = (-6596 R - 22188 G + 28784 B + 2^15 + 128 * 2^16) >> 16
//   Cr = (28784 R - 26145 G - 2639 B + 2^15 + 128 * 2^16) >> 16
// The coefficients are BT.709's, 0.2126 / 0.7152 / 0.0722 for Y and
// 1 / 1.8556 and 1 / 1.5748 of the differences for Cb and Cr, scaled to
// the 219 and 224 steps of the limited range; each chroma row is rounded
// to sum to 0 so that a grey stays exactly neutral. Every result is
// within one step of the exact value; Y spans 16 .. 235, Cb and Cr
// 16 .. 240.
void convertToYuv420(const uint32_t* pixels, int32_t width, int32_t firstPair, int32_t endPair,
                     const PlanarPicture& picture);

// Rows [first, end) into packed R, G, B bytes.
void convertToRgb24(const uint32_t* pixels, int32_t width, int32_t first, int32_t end, uint8_t* rgb,
                    int32_t stride);

}  // namespace glimmerdot::host
