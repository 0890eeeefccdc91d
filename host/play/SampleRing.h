// The most recent stretch of a live stereo stream: a ring of frames and
// the count of frames written so far, which also says where the ring's
// write position is (count mod size).
#pragma once

#include <cstdint>
#include <vector>

namespace glimmerdot::host {

struct SampleRing {
    int64_t size = 0;             // frames the ring holds
    int64_t written = 0;          // frames written since the start
    std::vector<int16_t> values;  // size x 2 interleaved samples
};

SampleRing makeSampleRing(int64_t frames);

// Appends interleaved frames; of more than the ring holds, the last ones.
void writeFrames(SampleRing& ring, const int16_t* interleaved, int64_t frames);

// The newest `count` frames (at most ring.size) into `out`, oldest first;
// frames from before the stream started are silence.
void readNewest(const SampleRing& ring, int16_t* out, int64_t count);

}  // namespace glimmerdot::host
