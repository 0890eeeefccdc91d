// The decoded music as a window over the track: samples are numbered
// from the start of the rendered range, decoded on demand and released
// once no frame needs them any more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/media/AudioSource.h"

namespace glimmerdot::host {

// Why a range from sample `startSample` is empty, for a track that ends at
// sample `end` (-1: where is not known), as render says it.
std::string startPastEndText(int64_t startSample, int64_t end);

class SampleStream {
public:
    // Skips the track's first `startSample` samples, by seeking where the
    // source can; throws HostError when the track ends before them. Stops
    // early when *interrupted (if given) rises: see interrupted().
    SampleStream(AudioSource& source, int64_t startSample, const std::atomic<bool>* interrupted = nullptr);

    // True when the skip to the start was cut short by the interrupt.
    bool interrupted() const { return interrupted_; }

    // Decodes until samples [0, end) are there or the track has ended.
    void fill(int64_t end);
    bool ended() const { return ended_; }
    // Samples decoded so far, counted from the range's start.
    int64_t decoded() const { return base_ + int64_t(buffer_.size() / channels); }

    // Copies `count` interleaved stereo samples from `from` on; samples
    // after the track's end (or already released) are silence.
    void copy(int64_t from, int64_t count, int16_t* out);
    // Forgets the samples before `before`.
    void release(int64_t before);

private:
    AudioSource& source_;
    std::vector<int16_t> buffer_;  // interleaved, sample base_ first
    int64_t base_ = 0;
    bool ended_ = false;
    bool interrupted_ = false;
};

}  // namespace glimmerdot::host
