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
// siting):
//   Y  = 16 + ((47 R + 157 G + 16 B + 128) >> 8)
//   Cb = (-26 R - 86 G + 112 B + 128 + 128 * 256) >> 8
//   Cr = (112 R - 102 G - 10 B + 128 + 128 * 256) >> 8
// with R, G, B the block's mean for the chroma (sum of four, and the
// shift by 10 in place of 8). The coefficients are BT.709's scaled to
// 219 and 224 steps, rounded so that each chroma row sums to 0: a grey
// stays exactly neutral. Y spans 16 .. 235, Cb and Cr 16 .. 240.
void convertToYuv420(const uint32_t* pixels, int32_t width, int32_t firstPair, int32_t endPair,
                     const PlanarPicture& picture);

// Rows [first, end) into packed R, G, B bytes.
void convertToRgb24(const uint32_t* pixels, int32_t width, int32_t first, int32_t end, uint8_t* rgb,
                    int32_t stride);

}  // namespace glimmerdot::host
