// Which sample the listener hears right now, from what the audio device
// was handed and when.
//
// SDL asks for the next buffer while the one before it plays: the chunk
// written in the latest callback starts to sound one buffer later, and
// the chunk written in the callback before that started to sound when the
// latest callback ran. So the heard position is that earlier chunk's
// start plus the time since the latest callback, never beyond its end. A
// chunk of silence (paused) holds the position where it is.
#pragma once

#include <array>
#include <cstdint>

namespace glimmerdot::host {

// One callback's worth of output: `frames` track frames from `start`
// (0 frames while paused), handed over at `ticks`.
struct DeviceChunk {
    int64_t start = 0;
    int64_t frames = 0;
    uint64_t ticks = 0;
};

// The last two chunks; `count` says how many were recorded since the
// last reset (a new track or a seek).
struct PlaybackMarks {
    std::array<DeviceChunk, 2> chunks{};  // [0] older, [1] latest
    int count = 0;
    int64_t restart = 0;  // the position heard until the device catches up
};

void resetMarks(PlaybackMarks& marks, int64_t position);
void recordChunk(PlaybackMarks& marks, const DeviceChunk& chunk);

// The track frame heard at `now`, on a clock of `ticksPerSecond`, for a
// device running at `sampleRate` frames a second.
int64_t heardFrame(const PlaybackMarks& marks, uint64_t now, uint64_t ticksPerSecond, int sampleRate);

}  // namespace glimmerdot::host
