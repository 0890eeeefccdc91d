// The frame fingerprint of the hosts' logs: the MD5 of the RGB bytes, row
// by row, which is what ffmpeg's framemd5 gives for rgb24 frames.
#include <gtest/gtest.h>

#include <vector>

#include "host/media/FrameDigest.h"

namespace glimmerdot::host {
namespace {

TEST(FrameDigest, IsTheMd5OfTheRgbBytes) {
    std::vector<uint8_t> row;
    // Two rows of two, in rows of three words; the spare byte and the
    // word past each row's end are left out. The MD5 of the bytes 11 22 33
    // 44 55 66 77 88 99 aa bb cc, worked out apart.
    const uint32_t pixels[] = {0xff112233u, 0x00445566u, 0xdeadbeefu, 0x00778899u, 0x7faabbccu, 0x12345678u};
    EXPECT_EQ(rgbDigest(pixels, 2, 2, 3, row), "6289ac1db331d1c7677a4b7e123178f9");
    // Nothing at all: the MD5 of no bytes.
    EXPECT_EQ(rgbDigest(pixels, 0, 0, 3, row), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
}  // namespace glimmerdot::host
