// The ring of live frames: the newest ones, oldest first.
#include <gtest/gtest.h>

#include <vector>

#include "host/play/SampleRing.h"

namespace glimmerdot::host {
namespace {

// Writes frames first .. first + count - 1, frame f being (f, 1000 + f).
void writeRun(SampleRing& ring, int16_t first, int count) {
    std::vector<int16_t> v;
    for (int i = 0; i < count; ++i) {
        v.push_back(int16_t(first + i));
        v.push_back(int16_t(1000 + first + i));
    }
    writeFrames(ring, v.data(), count);
}

// The left samples of the newest `count` frames.
std::vector<int16_t> newestLeft(const SampleRing& ring, int count) {
    std::vector<int16_t> out(size_t(count) * 2, -1);
    readNewest(ring, out.data(), count);
    std::vector<int16_t> left;
    for (int i = 0; i < count; ++i) {
        left.push_back(out[size_t(2 * i)]);
        if (out[size_t(2 * i)] != 0) {
            EXPECT_EQ(out[size_t(2 * i + 1)], 1000 + out[size_t(2 * i)]);
        }
    }
    return left;
}

TEST(SampleRing, KeepsTheNewestFramesInOrder) {
    SampleRing ring = makeSampleRing(8);
    EXPECT_EQ(newestLeft(ring, 3), (std::vector<int16_t>{0, 0, 0}));  // nothing yet
    writeRun(ring, 1, 3);
    EXPECT_EQ(newestLeft(ring, 5), (std::vector<int16_t>{0, 0, 1, 2, 3}));  // silence before the start
    writeRun(ring, 4, 7);  // frames 1 .. 10: wraps
    EXPECT_EQ(ring.written, 10);
    EXPECT_EQ(newestLeft(ring, 8), (std::vector<int16_t>{3, 4, 5, 6, 7, 8, 9, 10}));
    // Never more than the ring holds: a longer read fills 8 frames only.
    std::vector<int16_t> out(40, -1);
    readNewest(ring, out.data(), 20);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[15], 1010);
    EXPECT_EQ(out[16], -1);
    writeRun(ring, 11, 12);  // more than the ring at once: the last 8 stay
    EXPECT_EQ(ring.written, 22);
    EXPECT_EQ(newestLeft(ring, 4), (std::vector<int16_t>{19, 20, 21, 22}));
}

}  // namespace
}  // namespace glimmerdot::host
