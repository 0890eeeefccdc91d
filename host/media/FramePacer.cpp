// The pacer's rule, in integer nanoseconds.
#include "host/media/FramePacer.h"

#include <algorithm>

namespace glimmerdot::host {

namespace {

uint64_t intervalNs(FrameRate fps) { return frameOffsetNs(1, fps); }

}  // namespace

size_t framesToDraw(FramePacer& pacer, size_t queued, uint64_t nowNs, FrameRate fps) {
    if (queued == 0) {
        return 0;
    }
    const uint64_t interval = intervalNs(fps);
    const size_t excess = queued > pacer.backlog ? queued - pacer.backlog : 0;
    const bool due = !pacer.started || nowNs >= pacer.dueNs;
    if (!due && excess == 0) {
        return 0;
    }
    const size_t count = std::min({queued, pacer.mostPerCall, size_t(1) + excess});
    // The next one an interval after this one was due; from now when this
    // one comes more than an interval late (after a pause) or early
    // (catching up).
    if (!pacer.started || nowNs > pacer.dueNs + interval || nowNs < pacer.dueNs) {
        pacer.dueNs = nowNs + interval;
    } else {
        pacer.dueNs += interval;
    }
    pacer.started = true;
    return count;
}

size_t backlogFor(int32_t blockMs, FrameRate fps) {
    const int64_t frames =
        (2 * int64_t(std::max(blockMs, 0)) * fps.numerator + 1000 * int64_t(fps.denominator) - 1) /
        (1000 * int64_t(fps.denominator));
    return size_t(std::max<int64_t>(frames, 2));
}

}  // namespace glimmerdot::host
