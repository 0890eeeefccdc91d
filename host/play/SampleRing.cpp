// The ring of recent frames.
#include "host/play/SampleRing.h"

#include <algorithm>
#include <cstring>

namespace glimmerdot::host {

// Keeps the latest frames of a stream in a fixed buffer, overwriting the oldest and copying the
// newest out in time order. Writing and reading both find their place as a frame number modulo
// size, so size must be at least 1. Nothing here locks.
SampleRing makeSampleRing(int64_t frames) {
    SampleRing ring;
    ring.size = std::max<int64_t>(frames, 1);
    ring.values.assign(size_t(ring.size) * 2, 0);
    return ring;
}

void writeFrames(SampleRing& ring, const int16_t* interleaved, int64_t frames) {
    if (frames > ring.size) {
        interleaved += (frames - ring.size) * 2;
        // Skipped frames still count, so the write position stays in step with the stream.
        ring.written += frames - ring.size;
        frames = ring.size;
    }
    while (frames > 0) {
        const int64_t at = ring.written % ring.size;
        // Stops at the ring's end: with size 8 and written 6, five frames go in as 2 at 6, then 3
        // at 0.
        const int64_t take = std::min(frames, ring.size - at);
        std::memcpy(ring.values.data() + at * 2, interleaved, size_t(take) * 2 * sizeof(int16_t));
        interleaved += take * 2;
        frames -= take;
        ring.written += take;
    }
}

void readNewest(const SampleRing& ring, int16_t* out, int64_t count) {
    count = std::clamp<int64_t>(count, 0, ring.size);
    // Frames [written - count, written); the ones before 0 never existed.
    const int64_t first = ring.written - count;
    // With written 3 and count 5, first is -2: two silent frames, then frames 0 to 2.
    const int64_t missing = std::clamp<int64_t>(-first, 0, count);
    std::memset(out, 0, size_t(missing) * 2 * sizeof(int16_t));
    for (int64_t frame = first + missing; frame < ring.written;) {
        const int64_t at = frame % ring.size;
        const int64_t take = std::min(ring.written - frame, ring.size - at);
        std::memcpy(out + (frame - first) * 2, ring.values.data() + at * 2, size_t(take) * 2 * sizeof(int16_t));
        frame += take;
    }
}

}  // namespace glimmerdot::host
