// The live ring.
#include "host/web/WebLive.h"

#include "host/media/FrameAudio.h"
#include "host/web/WebTrack.h"

namespace glimmerdot::web {

// A full ring overwrites its oldest frames. written keeps counting and is reduced only for
// indexing: with 8190 written, the fourth new frame lands at 8193 % 8192 = 1.
void pushLive(LiveRing& ring, const float* left, const float* right, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        const size_t at = size_t((ring.written + i) % liveRingFrames);
        ring.samples[2 * at] = sampleFromFloat(left[i]);
        ring.samples[2 * at + 1] = sampleFromFloat(right[i]);
    }
    ring.written += frames;
}

void fillLiveFrame(const LiveRing& ring, host::SpectrumAnalyser& analyser, AudioFrame& frame) {
    int16_t window[host::spectrumWindow * 2] = {};
    // The test keeps the unsigned subtraction from wrapping early on. With 100 frames pushed,
    // first is 0 and missing is spectrumWindow - 100, so the sound sits at the window's end after
    // zeros.
    const uint64_t first = ring.written >= uint64_t(host::spectrumWindow) ? ring.written - host::spectrumWindow : 0;
    const size_t missing = size_t(host::spectrumWindow - (ring.written - first));
    for (uint64_t f = first; f < ring.written; ++f) {
        const size_t at = size_t(f % liveRingFrames);
        const size_t to = missing + size_t(f - first);
        window[2 * to] = ring.samples[2 * at];
        window[2 * to + 1] = ring.samples[2 * at + 1];
    }
    host::fillWindowAudio(frame, window, analyser);
}

}  // namespace glimmerdot::web
