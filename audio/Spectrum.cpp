// Spectrum history and peaks.
//
// Each frame stores the low spectrum bins and asks, bin by bin, whether the
// newest value is the largest of the last 1.2 seconds. Two neighbouring
// bins reaching that maximum together make a hit; a hit after a pause of
// more than 0.16 s is a beat.
#include "audio/Spectrum.h"

#include <limits>

namespace glimmerdot {

namespace {

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();
constexpr double binPeakDecay = 0.978;
constexpr double windowSeconds = 1.2;
constexpr double beatPause = 0.16;

}  // namespace

SpectrumHistory::SpectrumHistory(uint32_t bins, uint32_t capacity)
    : bins_(bins), capacity_(capacity), rows_(size_t(bins) * capacity, 0.0) {}

void SpectrumHistory::push(const uint8_t* bytes, uint32_t window) {
    // The ring is written backwards, so older rows follow the newest one.
    head_ = (head_ == 0 ? capacity_ : head_) - 1;
    double* row = rows_.data() + size_t(head_) * bins_;
    for (uint32_t i = 0; i < bins_; ++i) {
        row[i] = bytes[i] / 256.0;
    }
    valid_ = window < capacity_ ? window : capacity_;
}

double SpectrumHistory::normalised(uint32_t bin) const {
    const double v = value(head_, bin);
    // A window of 0 or 1 frames holds only the newest value: v / v.
    double m = v;
    for (uint32_t age = 1; age < valid_; ++age) {
        const double older = value((head_ + age) % capacity_, bin);
        if (m < older) {
            m = older;
        }
    }
    return m == 0.0 ? noValue : v / m;
}

uint32_t spectrumWindow(double frameInterval) {
    // No interval measured yet, or a quotient beyond 32 bits: all frames.
    if (!(frameInterval > 0.0)) {
        return spectrumFrames;
    }
    const double frames = windowSeconds / frameInterval;
    if (!(frames < 2147483648.0)) {
        return spectrumFrames;
    }
    return uint32_t(frames);
}

SpectrumFlags analyseSpectrum(SpectrumHistory& history, SpectrumPeaks& peaks, const uint8_t* spectrum,
                              double frameInterval, double elapsedTime, int32_t& spectrumBeatCount) {
    // Bytes 0 and 1 are not used.
    history.push(spectrum + 2, spectrumWindow(frameInterval));

    // The last two stored bins are never examined. A bin whose peak is
    // exactly 1.0 reached its window maximum in this frame: any older 1.0
    // has decayed by now.
    int32_t count = 0;
    for (uint32_t j = 0; j < spectrumPeakBins; ++j) {
        peaks.binPeaks[j] = peaks.binPeaks[j] * binPeakDecay;
        const double v = history.normalised(j);
        if (v > peaks.binPeaks[j]) {
            peaks.binPeaks[j] = v;
            if (v == 1.0 && j > 0 && peaks.binPeaks[j - 1] == 1.0) {
                count += 1;
            }
        }
    }

    SpectrumFlags flags;
    flags.spectrumHit = count > 0;
    if (flags.spectrumHit) {
        // Every hit restarts the pause, so a steady spectrum beats once.
        flags.spectrumBeat = peaks.lastSpectrumHitTime + beatPause < elapsedTime;
        peaks.lastSpectrumHitTime = elapsedTime;
        if (flags.spectrumBeat) {
            // Wraps instead of overflowing; only the count's parity is read.
            spectrumBeatCount = int32_t(uint32_t(spectrumBeatCount) + 1u);
        }
    }
    return flags;
}

}  // namespace glimmerdot
