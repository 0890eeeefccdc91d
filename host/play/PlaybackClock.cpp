// The heard position from the device's recent chunks.
#include "host/play/PlaybackClock.h"

#include <algorithm>

namespace glimmerdot::host {

void resetMarks(PlaybackMarks& marks, int64_t position) {
    marks = PlaybackMarks{};
    marks.restart = position;
}

void recordChunk(PlaybackMarks& marks, const DeviceChunk& chunk) {
    marks.chunks[0] = marks.chunks[1];
    marks.chunks[1] = chunk;
    marks.count = std::min(marks.count + 1, 2);
}

int64_t heardFrame(const PlaybackMarks& marks, uint64_t now, uint64_t ticksPerSecond, int sampleRate) {
    if (marks.count == 0) {
        return marks.restart;
    }
    if (marks.count == 1) {
        // Only one chunk handed over since the reset: what sounds now is
        // from before the reset, and the new position starts next.
        return marks.chunks[1].start;
    }
    const DeviceChunk& playing = marks.chunks[0];
    if (ticksPerSecond == 0 || now <= marks.chunks[1].ticks) {
        return playing.start;
    }
    // Clamped to a second before the multiplication, so that it cannot
    // overflow however long the device has been silent.
    const uint64_t elapsed = std::min(now - marks.chunks[1].ticks, ticksPerSecond);
    const int64_t frames = int64_t(elapsed * uint64_t(std::max(sampleRate, 0)) / ticksPerSecond);
    return playing.start + std::min(frames, playing.frames);
}

}  // namespace glimmerdot::host
