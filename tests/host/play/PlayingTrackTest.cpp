// The playing track streams: memory stays a window around the listener
// through a three-hour track, and seeking far back or ahead goes through
// the source's seek and plays the right samples.
#include <gtest/gtest.h>

#include <sstream>

#include "host/play/PlayingTrack.h"

namespace glimmerdot::host {
namespace {

// Frame f holds (f mod 30000, f / 30000 mod 30000): computed, so a long
// track costs nothing; seeks are counted.
int16_t leftOf(int64_t f) { return int16_t(f % 30000); }
int16_t rightOf(int64_t f) { return int16_t(f / 30000 % 30000); }

class LongSource final : public AudioSource {
public:
    explicit LongSource(int64_t length, bool seekable) : length_(length), seekable_(seekable) {}
    const std::string& name() const override { return name_; }
    const TrackTags& tags() const override { return tags_; }
    int64_t lengthSamples() const override { return length_; }
    int64_t position() const override { return next_; }
    bool read(std::vector<int16_t>& samples, int64_t wanted) override {
        const int64_t take = std::min(wanted, length_ - next_);
        for (int64_t i = 0; i < take; ++i, ++next_) {
            samples.push_back(leftOf(next_));
            samples.push_back(rightOf(next_));
        }
        return take > 0;
    }
    std::string damage() const override { return next_ >= damagedAt ? "damaged audio at 1.0 s" : ""; }
    SeekResult seek(int64_t sample, const std::atomic<bool>*) override {
        if (!seekable_) {
            return SeekResult::Unsupported;
        }
        ++seeks;
        if (sample >= length_) {
            next_ = length_;
            return SeekResult::PastEnd;
        }
        next_ = sample;
        return SeekResult::Reached;
    }
    int seeks = 0;
    int64_t damagedAt = INT64_MAX;

private:
    std::string name_ = "long.flac";
    TrackTags tags_;
    int64_t length_;
    bool seekable_;
    int64_t next_ = 0;
};

// Checks that frames [from, from + count) play as the track's.
void expectTrack(const TrackStore& store, int64_t from, int64_t count) {
    std::vector<int16_t> out(size_t(count) * 2);
    ASSERT_EQ(store.copy(from, out.data(), count), count) << from;
    for (int64_t i = 0; i < count; ++i) {
        ASSERT_EQ(out[size_t(2 * i)], leftOf(from + i)) << from + i;
        ASSERT_EQ(out[size_t(2 * i + 1)], rightOf(from + i)) << from + i;
    }
}

TEST(PlayingTrack, ThreeHoursInAWindow) {
    const int64_t length = int64_t(3) * 3600 * sampleRate;
    auto owned = std::make_unique<LongSource>(length, true);
    LongSource& source = *owned;
    PlayingTrack track = startTrack(std::move(owned));
    std::ostringstream messages;
    // Listening through the whole track, a second at a time, as the
    // player's loop decodes ahead and lets go behind.
    int64_t mostHeld = 0;
    for (int64_t heard = 0; heard < length; heard += sampleRate) {
        decodeUntil(track, heard + decodeAheadFrames, messages);
        releaseBehind(track, heard);
        mostHeld = std::max(mostHeld, track.store->heldFrames());
    }
    EXPECT_TRUE(track.store->finished());
    EXPECT_EQ(track.store->frames(), length);
    // 30 s behind, 2 s ahead, and the blocks' rounding.
    EXPECT_LE(mostHeld, keepBehindFrames + decodeAheadFrames + 2 * TrackStore::blockFrames);
    EXPECT_EQ(source.seeks, 0);

    // Back within the window: no seek.
    const int64_t recent = length - 20 * sampleRate;
    EXPECT_EQ(seekTrack(track, recent), recent);
    EXPECT_EQ(source.seeks, 0);
    expectTrack(*track.store, recent, 1000);

    // An hour back: through the source, then decoding ahead from there.
    const int64_t hourBack = length - 3600 * sampleRate + 777;
    EXPECT_EQ(seekTrack(track, hourBack), hourBack);
    EXPECT_EQ(source.seeks, 1);
    EXPECT_FALSE(track.store->finished());
    decodeUntil(track, hourBack + decodeAheadFrames, messages);
    expectTrack(*track.store, hourBack, decodeAheadFrames);

    // A few seconds ahead decodes on; far ahead seeks.
    EXPECT_EQ(seekTrack(track, hourBack + 5 * sampleRate), hourBack + 5 * sampleRate);
    EXPECT_EQ(source.seeks, 1);
    const int64_t ahead = hourBack + 1800 * sampleRate;
    EXPECT_EQ(seekTrack(track, ahead), ahead);
    EXPECT_EQ(source.seeks, 2);
    decodeUntil(track, ahead + decodeAheadFrames, messages);
    expectTrack(*track.store, ahead, decodeAheadFrames);

    // Past the end: the track is over.
    seekTrack(track, length + sampleRate);
    EXPECT_TRUE(track.store->finished());
    EXPECT_TRUE(messages.str().empty()) << messages.str();
}

// A pipe cannot go back: a seek before the window lands on its start.
TEST(PlayingTrack, UnseekableSourceStaysInItsWindow) {
    PlayingTrack track = startTrack(std::make_unique<LongSource>(int64_t(600) * sampleRate, false));
    std::ostringstream messages;
    decodeUntil(track, 100 * sampleRate, messages);
    releaseBehind(track, 98 * sampleRate);
    const int64_t first = track.store->first();
    EXPECT_GT(first, 0);
    EXPECT_EQ(seekTrack(track, 10 * sampleRate), first);
    expectTrack(*track.store, first, 1000);
}

// Damage the decoder plays past is one warning, and the track goes on.
TEST(PlayingTrack, DamageIsOneWarning) {
    auto owned = std::make_unique<LongSource>(int64_t(10) * sampleRate, true);
    owned->damagedAt = sampleRate;
    PlayingTrack track = startTrack(std::move(owned));
    std::ostringstream messages;
    decodeUntil(track, 20 * sampleRate, messages);
    EXPECT_EQ(messages.str(), "glimmerdot: warning: long.flac: damaged audio at 1.0 s; playing what decodes\n");
    EXPECT_EQ(track.store->frames(), 10 * sampleRate);
}

}  // namespace
}  // namespace glimmerdot::host
