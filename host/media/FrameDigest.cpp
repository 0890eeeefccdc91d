// The digest through libavutil's MD5, one row at a time.
#include "host/media/FrameDigest.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/md5.h>
}

#include <cstdio>

namespace glimmerdot::host {

// Packs each row into `row` and feeds it to one running MD5, so no copy of the whole picture is
// needed. An empty string means the context could not be allocated.
std::string rgbDigest(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                      std::vector<uint8_t>& row) {
    AVMD5* md5 = av_md5_alloc();
    if (md5 == nullptr) {
        return {};
    }
    av_md5_init(md5);
    row.resize(size_t(width > 0 ? width : 0) * 3);
    for (int32_t y = 0; y < height; ++y) {
        // The pitch counts pixels, not bytes; anything past `width` stays out of the digest.
        const uint32_t* line = pixels + size_t(y) * size_t(pitch);
        for (int32_t x = 0; x < width; ++x) {
            // Shifts make the order independent of the machine's: 0x00112233 gives 11, 22, 33.
            row[size_t(x) * 3] = uint8_t(line[x] >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(line[x] >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(line[x]);
        }
        av_md5_update(md5, row.data(), row.size());
    }
    uint8_t sum[16];
    av_md5_final(md5, sum);
    av_free(md5);
    char text[33];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(text + 2 * i, 3, "%02x", sum[i]);
    }
    return std::string(text, 32);
}

}  // namespace glimmerdot::host
