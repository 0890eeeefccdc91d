// A streamed track's window: pieces that continue it, a seek, what is let
// go behind, and frames cut from the window equal to those of the whole
// track held in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/media/FrameAudio.h"
#include "host/web/WebTrack.h"
#include "host/web/WebWindow.h"

namespace glimmerdot::web {
namespace {

// Left sample i is i, right sample -i.
void putRamp(TrackWindow& window, int64_t start, size_t frames) {
    std::vector<int16_t> stereo(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // The remainder keeps both the value and its negative within int16_t however far the ramp
        // runs: sample 50050 is stored as 20050.
        const auto v = int16_t((start + int64_t(i)) % 30000);
        stereo[2 * i] = v;
        stereo[2 * i + 1] = int16_t(-v);
    }
    putWindow(window, start, stereo.data(), frames);
}

int16_t leftAt(const TrackWindow& window, int64_t at) {
    // Left unset on purpose of the check: a 0 read outside the window must have been written by
    // copyWindow.
    int16_t pair[2];
    copyWindow(window, at, 1, pair);
    return pair[0];
}

TEST(TrackWindow, PiecesContinueSeeksRestartAndOldSamplesGo) {
    TrackWindow window;
    putRamp(window, 1000, 500);
    // Starts exactly at the end of the first piece, 1000 + 500, so it extends the window and first
    // stays 1000.
    putRamp(window, 1500, 500);
    EXPECT_EQ(window.first, 1000);
    EXPECT_EQ(windowEnd(window), 2000);
    EXPECT_EQ(leftAt(window, 1700), 1700);
    EXPECT_EQ(leftAt(window, 999), 0) << "before the window: silence";
    EXPECT_EQ(leftAt(window, 2000), 0) << "not decoded yet: silence";

    putRamp(window, 50000, 100);  // a seek
    EXPECT_EQ(window.first, 50000);
    EXPECT_EQ(leftAt(window, 1700), 0);
    EXPECT_EQ(leftAt(window, 50050), 50050 % 30000);

    // Pieces far past the first: only windowKeepBehindFrames before the
    // newest piece stay.
    const size_t piece = 44100;
    int64_t at = windowEnd(window);
    for (int i = 0; i < 60; ++i, at += int64_t(piece)) {
        putRamp(window, at, piece);
    }
    // The loop has moved on one piece beyond the last one put, so the newest piece starts one step
    // back.
    const int64_t newest = at - int64_t(piece);
    EXPECT_EQ(window.first, newest - windowKeepBehindFrames);
    EXPECT_EQ(window.samples.size(), size_t(windowKeepBehindFrames + int64_t(piece)) * 2);
}

TEST(TrackWindow, FramesFromTheWindowEqualThoseOfTheWholeTrack) {
    constexpr size_t frames = 44100 * 3;
    std::vector<int16_t> interleaved(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // The subtraction is unsigned and wraps below 32768, but the cast keeps the low 16 bits: i
        // = 1 gives 7919 - 32768 = -24849.
        interleaved[2 * i] = int16_t((i * 7919) % 65536 - 32768);
        interleaved[2 * i + 1] = int16_t((i * 104729) % 65536 - 32768);
    }
    auto whole = makeTrack(interleaved, "A / B");
    auto streamed = makeStreamedTrack(int64_t(frames), "A / B");
    EXPECT_EQ(trackLength(*streamed), int64_t(frames));
    EXPECT_EQ(streamed->query->details().lengthMs, whole->query->details().lengthMs);
    // In uneven pieces.
    for (size_t at = 0; at < frames;) {
        // A piece length that does not divide evenly into frames puts seams inside them. Frame 150
        // starts at sample 150 * 735 = 110250 and a piece ends at 27 * 4093 = 110511, so its 512
        // samples come from two pieces.
        const size_t n = std::min<size_t>(frames - at, 4093);
        putWindow(*streamed->window, int64_t(at), interleaved.data() + at * 2, n);
        at += n;
    }
    host::SpectrumAnalyser a;
    host::SpectrumAnalyser b;
    // Three seconds at 60 frames a second make 179 the last frame. Frames are cut only after all
    // pieces are in, so frame 0 matches only while windowKeepBehindFrames reaches back from the
    // last piece, at 32 * 4093 = 130976, to sample 0.
    for (const int64_t n : {int64_t(0), int64_t(1), int64_t(59), int64_t(150), int64_t(179)}) {
        AudioFrame fromWhole{};
        AudioFrame fromWindow{};
        fillTrackFrame(*whole, n, a, fromWhole);
        fillTrackFrame(*streamed, n, b, fromWindow);
        EXPECT_EQ(0, std::memcmp(fromWhole.waveform, fromWindow.waveform, sizeof fromWhole.waveform)) << n;
        EXPECT_EQ(0, std::memcmp(fromWhole.spectrum, fromWindow.spectrum, sizeof fromWhole.spectrum)) << n;
    }
}

}  // namespace
}  // namespace glimmerdot::web
