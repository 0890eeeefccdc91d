// Time stamps without breaks, and the frame-rate cap.
#include "host/play/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace glimmerdot::host {

int32_t clockTimeStamp(FrameClock& clock, uint64_t nowUs) {
    if (!clock.running || nowUs < clock.lastUs) {
        clock.shownUs += clock.nominalUs;
        clock.running = true;
    } else {
        clock.shownUs += nowUs - clock.lastUs;
    }
    clock.lastUs = nowUs;
    // 100000 + ms, wrapping like the 32-bit clock it stands for: the
    // plug-in keeps its interval over the one frame where it wraps.
    const uint32_t stamp = uint32_t(firstTimeStamp) + uint32_t((clock.shownUs / 1000) & 0xFFFFFFFFu);
    return int32_t(stamp);
}

void stopClock(FrameClock& clock) { clock.running = false; }

FramePacer makePacer(double framesPerSecond) {
    FramePacer pacer;
    if (framesPerSecond > 0.0 && std::isfinite(framesPerSecond)) {
        pacer.periodUs = uint64_t(std::llround(1e6 / std::max(framesPerSecond, 0.01)));
    }
    return pacer;
}

uint64_t usUntilFrame(const FramePacer& pacer, uint64_t nowUs) {
    return pacer.periodUs == 0 || nowUs >= pacer.nextUs ? 0 : pacer.nextUs - nowUs;
}

void frameStarted(FramePacer& pacer, uint64_t nowUs) {
    if (pacer.periodUs == 0) {
        return;
    }
    pacer.nextUs += pacer.periodUs;
    if (pacer.nextUs <= nowUs) {
        pacer.nextUs = nowUs + pacer.periodUs;
    }
}

}  // namespace glimmerdot::host
