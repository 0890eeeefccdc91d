// The decoded track: copies across block boundaries and past either end.
#include <gtest/gtest.h>

#include <vector>

#include "host/play/TrackStore.h"

namespace glimmerdot::host {
namespace {

// Frame f of the test track holds (f mod 30000, -(f mod 30000)).
int16_t leftOf(int64_t f) { return int16_t(f % 30000); }

std::vector<int16_t> frames(int64_t first, int64_t count) {
    std::vector<int16_t> v;
    for (int64_t f = first; f < first + count; ++f) {
        v.push_back(leftOf(f));
        v.push_back(int16_t(-leftOf(f)));
    }
    return v;
}

TEST(TrackStore, CopiesAcrossBlocksWithSilenceOutside) {
    constexpr int64_t block = TrackStore::blockFrames;
    TrackStore store;
    // Appends of odd sizes, so that block ends fall inside appends.
    const int64_t total = 2 * block + 123;
    for (int64_t at = 0; at < total;) {
        const int64_t count = std::min<int64_t>(7777, total - at);
        const std::vector<int16_t> chunk = frames(at, count);
        store.append(chunk.data(), count);
        at += count;
    }
    ASSERT_EQ(store.frames(), total);
    EXPECT_FALSE(store.finished());

    struct Case {
        int64_t from;
        int64_t count;
        int64_t inside;
    };
    const Case cases[] = {
        {0, 10, 10},                 // the start
        {block - 3, 6, 6},           // across the first block end
        {block - 1, block + 2, block + 2},  // across two ends
        {-5, 8, 3},                  // before the start: 5 frames of silence
        {total - 4, 10, 4},          // past the end: 6 of silence
        {total + 10, 5, 0},          // all after the end
        {-20, 5, 0},                 // all before the start
    };
    for (const Case& c : cases) {
        std::vector<int16_t> out(size_t(c.count) * 2, 777);
        EXPECT_EQ(store.copy(c.from, out.data(), c.count), c.inside) << c.from;
        for (int64_t i = 0; i < c.count; ++i) {
            const int64_t f = c.from + i;
            const bool in = f >= 0 && f < total;
            EXPECT_EQ(out[size_t(2 * i)], in ? leftOf(f) : 0) << c.from << " frame " << f;
            EXPECT_EQ(out[size_t(2 * i + 1)], in ? -leftOf(f) : 0) << c.from << " frame " << f;
        }
    }
    store.finish();
    EXPECT_TRUE(store.finished());
}

}  // namespace
}  // namespace glimmerdot::host
