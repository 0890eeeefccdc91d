// A long track's samples as the page streams them: the browser decodes
// the file a piece at a time, and the module keeps only the pieces around
// the heard second (as glimmerdot play keeps 30 s behind it), so a mix of
// hours takes a few MiB here instead of 10 bytes a sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glimmerdot::web {

// How much of the track before the newest piece is kept: the 30 s a
// player keeps behind the heard second, and the pieces decoded ahead of it.
constexpr int64_t windowKeepBehindFrames = int64_t(45) * 44100;

struct TrackWindow {
    int64_t first = 0;             // the track's sample frame of samples[0]
    std::vector<int16_t> samples;  // interleaved stereo
};

// One frame past the last one held.
int64_t windowEnd(const TrackWindow& window);

// Puts `frames` interleaved stereo samples (converted from the decoder's
// pieces, PieceConverter) at track frame `start`. A piece that does not
// continue the window (a seek) starts it afresh; the frames more than
// windowKeepBehindFrames before `start` are let go.
void putWindow(TrackWindow& window, int64_t start, const int16_t* stereo, size_t frames);

// Copies `count` interleaved frames from track frame `from`; frames the
// window does not hold (not decoded yet, or let go) are silence.
void copyWindow(const TrackWindow& window, int64_t from, int64_t count, int16_t* out);

}  // namespace glimmerdot::web
