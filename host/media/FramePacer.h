// When a host that is asked to draw at the display's rate (a player's
// render callback, 60 to 400 times a second) shows the frames its audio
// brought: never a frame whose audio has not come, so a pause holds the
// picture, and the frames of one block of audio (about 100 ms, three or
// four frames) spread at the frame rate rather than all at once.
//
// Each call says how many of the queued frames to draw now:
// - none while nothing is queued (no new audio: the last picture stays);
// - one once a frame interval has passed since the last one was due, so
//   the pictures keep the frame rate on average, whatever the calls'
//   jitter; after a pause or a stall (more than an interval late) the
//   pace starts again from now;
// - as many more as are queued beyond `backlog`, up to `mostPerCall`, when
//   the audio runs ahead of the display (a slow machine, a clock that
//   drifts), so that the picture catches up with the music instead of
//   falling further behind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/media/FrameGrid.h"

namespace glimmerdot::host {

struct FramePacer {
    // Frames queued that count as the ordinary run of a block of audio:
    // beyond them the pacer catches up.
    size_t backlog = 8;
    size_t mostPerCall = 4;
    bool started = false;
    uint64_t dueNs = 0;  // when the next frame may be drawn
};

// The frames to draw at `nowNs` (a steady clock) of the `queued` ones.
size_t framesToDraw(FramePacer& pacer, size_t queued, uint64_t nowNs, FrameRate fps);

// The backlog for audio that comes in blocks of about `blockMs`: two
// blocks' worth of frames at `fps`, and at least 2.
size_t backlogFor(int32_t blockMs, FrameRate fps);

}  // namespace glimmerdot::host
