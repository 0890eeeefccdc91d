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

// A window of the track: released blocks and a restart elsewhere read as
// silence, what is held reads as the track.
TEST(TrackStore, WindowReleasedBehindAndRestartedElsewhere) {
    constexpr int64_t block = TrackStore::blockFrames;
    TrackStore store;
    const std::vector<int16_t> start = frames(0, 3 * block);
    store.append(start.data(), 3 * block);
    store.releaseBefore(2 * block + 5);  // blocks 0 and 1 end before it
    EXPECT_EQ(store.first(), 2 * block);
    EXPECT_EQ(store.heldFrames(), block);
    std::vector<int16_t> out(8, 777);
    EXPECT_EQ(store.copy(2 * block - 2, out.data(), 4), 2);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 0, 0, leftOf(2 * block), int16_t(-leftOf(2 * block)),
                                         leftOf(2 * block + 1), int16_t(-leftOf(2 * block + 1))}));
    // The block being appended to stays, whatever is asked.
    store.releaseBefore(10 * block);
    EXPECT_EQ(store.heldFrames(), block);
    store.finish();

    // Far away, in the middle of a block: the next append is that frame.
    const int64_t at = 40 * block + 1234;
    store.restartAt(at);
    EXPECT_FALSE(store.finished());
    EXPECT_EQ(store.first(), at);
    EXPECT_EQ(store.frames(), at);
    const std::vector<int16_t> later = frames(at, block);
    store.append(later.data(), block);
    EXPECT_EQ(store.frames(), at + block);
    EXPECT_EQ(store.heldFrames(), 2 * block);
    std::vector<int16_t> edge(6, 777);
    EXPECT_EQ(store.copy(at - 1, edge.data(), 3), 2);
    EXPECT_EQ(edge, (std::vector<int16_t>{0, 0, leftOf(at), int16_t(-leftOf(at)), leftOf(at + 1),
                                          int16_t(-leftOf(at + 1))}));
    EXPECT_EQ(store.copy(2 * block, edge.data(), 3), 0);  // released before the restart
}

}  // namespace
}  // namespace glimmerdot::host
