// Which samples and which times belong to video frame n, for any sample
// rate and any (fractional) frame rate, as glimmerdot render places them
// at 44.1 kHz and whole frame rates: frame n shows the music at
// t = n / F from the grid's anchor (the first sample of a stream, or of
// the stream after a seek).
#pragma once

#include <cstdint>

namespace glimmerdot::host {

// F = numerator / denominator frames per second; both above 0.
struct FrameRate {
    int32_t numerator = 30;
    int32_t denominator = 1;
};

// The first sample of frame n: round(n * rate / F), halves up.
int64_t frameStartSample(int64_t n, int32_t sampleRate, FrameRate fps);

// The fewest samples from the anchor with which frame n belongs to the
// video: the music must reach half-way into the frame, n + 1/2 frames,
// that is ceil((2n + 1) * rate / (2F)) samples. A stream of L samples
// thus has round(L * F / rate) frames.
int64_t frameHalfwaySample(int64_t n, int32_t sampleRate, FrameRate fps);

// Nanoseconds from the anchor to the start of frame n: floor(n * 1e9 / F).
uint64_t frameOffsetNs(int64_t n, FrameRate fps);

// The plug-in's time stamp for a frame whose end lies `runningNs` into
// the stream's running time: 100000 + round(runningNs / 1e6) ms, halves
// up, wrapping as a 32-bit clock does. The end, not the start: the first
// frame after initialise (which sets the clock to 100000) then already
// measures one frame interval, as in glimmerdot render.
int32_t frameTimeStamp(uint64_t runningNs);

// Whole milliseconds in `ns`, cut to what the plug-in's 32-bit query
// values hold.
int32_t wholeMilliseconds(uint64_t ns);

}  // namespace glimmerdot::host
