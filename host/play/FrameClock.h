// The plug-in's time stamps while playing, and the pacing of frames.
//
// The time stamps count only the time during which frames are shown: after
// a pause, or while the window was minimized, the next frame measures one
// nominal frame interval, not the whole break, so the plug-in's timing
// (its spectrum window, its beat pauses) carries on as if nothing had
// happened.
#pragma once

#include <cstdint>

namespace glimmerdot::host {

// The time stamp after initialise; the first frame comes one interval later.
constexpr int32_t firstTimeStamp = 100000;

struct FrameClock {
    uint64_t shownUs = 0;   // time shown so far
    uint64_t lastUs = 0;    // wall time of the last frame
    bool running = false;   // false before the first frame and after a break
    uint64_t nominalUs = 16667;
};

// The time stamp of a frame shown at wall time nowUs.
int32_t clockTimeStamp(FrameClock& clock, uint64_t nowUs);
// A break: the next frame starts from one nominal interval.
void stopClock(FrameClock& clock);

// A frame-rate cap: the earliest time of the next frame.
struct FramePacer {
    uint64_t periodUs = 0;  // 0: no cap
    uint64_t nextUs = 0;
};

FramePacer makePacer(double framesPerSecond);
// Microseconds to wait before a frame may start at nowUs (0: now).
uint64_t usUntilFrame(const FramePacer& pacer, uint64_t nowUs);
// A frame starts at nowUs. A frame that is late by less than a period
// keeps the cadence; one later than that starts a new one.
void frameStarted(FramePacer& pacer, uint64_t nowUs);

}  // namespace glimmerdot::host
