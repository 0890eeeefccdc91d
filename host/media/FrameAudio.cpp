// Audio frames for the plug-in.
#include "host/media/FrameAudio.h"

namespace glimmerdot::host {

namespace {

// round(a / b) for non-negative a and positive b, halves up.
int64_t roundedQuotient(int64_t a, int64_t b) { return (2 * a + b) / (2 * b); }

}  // namespace

// At 24 frames a second frame 1 starts at 1837.5, rounded up to 1838.
int64_t frameStartSample(int64_t n, int32_t fps) { return roundedQuotient(n * sampleRate, fps); }

int64_t framesFor(int64_t length, int32_t fps) {
    if (length <= 0) {
        return -1;
    }
    // The division rounds down, so this is only an estimate, which the loops settle against the
    // same rounding that places the frames. At 24 frames a second, 1839 samples give 1 here; frame
    // 1 starts at 1838, still inside, so the count becomes 2.
    int64_t n = length * fps / sampleRate;
    while (frameStartSample(n, fps) < length) {
        ++n;
    }
    while (n > 1 && frameStartSample(n - 1, fps) >= length) {
        --n;
    }
    return n;
}

// Rounding the total rather than adding rounded intervals keeps errors from piling up: at 60
// frames a second the stamps run 100017, 100033, 100050.
int32_t frameTimeStamp(int64_t n, int32_t fps) { return int32_t(100000 + roundedQuotient((n + 1) * 1000, fps)); }

void fillWindowAudio(AudioFrame& frame, const int16_t* window, SpectrumAnalyser& spectrum) {
    for (int i = 0; i < 256; ++i) {
        frame.waveform[0][i] = window[2 * i];
        frame.waveform[1][i] = window[2 * i + 1];
    }
    spectrum.analyse(window, frame.spectrum[0], frame.spectrum[1]);
}

void fillAudioFrame(AudioFrame& frame, int64_t n, int32_t fps, SampleStream& samples, SpectrumAnalyser& spectrum) {
    int16_t window[spectrumWindow * channels];
    samples.copy(frameStartSample(n, fps), spectrumWindow, window);
    frame.timeStamp = frameTimeStamp(n, fps);
    fillWindowAudio(frame, window, spectrum);
}

}  // namespace glimmerdot::host
