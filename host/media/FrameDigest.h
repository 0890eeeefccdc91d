// A frame's fingerprint for logs that tests compare: the MD5 of its
// pixels as 8-bit RGB, row after row (the pixels are 0x00RRGGBB words).
// That is the MD5 that `ffmpeg -f framemd5 -pix_fmt rgb24` prints for each
// frame of a PNG sequence, so a host's pictures compare with those of
// glimmerdot render without a tool of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimmerdot::host {

// 32 lower-case hexadecimal digits. `row` is scratch for one row of
// bytes, kept between calls.
std::string rgbDigest(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                      std::vector<uint8_t>& row);

}  // namespace glimmerdot::host
