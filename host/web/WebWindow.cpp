// The streamed track's window of samples.
#include "host/web/WebWindow.h"

#include <algorithm>

namespace glimmerdot::web {

// Holds one unbroken run of stereo frames that putWindow extends at the back and trims at the
// front, and that copyWindow reads by track position. Both count from first, so it must move with
// every trim.
int64_t windowEnd(const TrackWindow& window) { return window.first + int64_t(window.samples.size() / 2); }

void putWindow(TrackWindow& window, int64_t start, const int16_t* stereo, size_t frames) {
    if (start != windowEnd(window) || window.samples.empty()) {
        window.samples.clear();
        window.first = start;
    }
    window.samples.insert(window.samples.end(), stereo, stereo + frames * 2);
    // With start at 2000000 and first at 0, keepFrom is 15500, so 31000 values go. It lies before
    // start, so the new piece stays whole.
    const int64_t keepFrom = start - windowKeepBehindFrames;
    if (keepFrom > window.first) {
        const auto drop = size_t(keepFrom - window.first) * 2;
        window.samples.erase(window.samples.begin(), window.samples.begin() + std::ptrdiff_t(drop));
        window.first = keepFrom;
    }
}

void copyWindow(const TrackWindow& window, int64_t from, int64_t count, int16_t* out) {
    const int64_t end = windowEnd(window);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = from + i;
        if (at >= window.first && at < end) {
            const auto k = size_t(at - window.first) * 2;
            out[2 * i] = window.samples[k];
            out[2 * i + 1] = window.samples[k + 1];
        } else {
            out[2 * i] = 0;
            out[2 * i + 1] = 0;
        }
    }
}

}  // namespace glimmerdot::web
