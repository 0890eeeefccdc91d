// Spectrum history and peaks: the low spectrum bins of the last frames,
// normalised against their recent maximum, and the hit and beat flags.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace glimmerdot {

constexpr uint32_t spectrumBins = 40;     // spectrum bytes 2 .. 41
constexpr uint32_t spectrumFrames = 50;   // frames held
constexpr uint32_t spectrumPeakBins = 38; // bins examined for hits

// A ring of the last N frames of B bins, written backwards: the newest row
// is rows[head], the one before it rows[(head + 1) mod N].
class SpectrumHistory {
public:
    SpectrumHistory(uint32_t bins, uint32_t capacity);

    void push(const uint8_t* bytes, uint32_t window);
    // The newest value over the largest of the `valid` newest values of
    // the bin; NaN (compares false with everything) when that is 0.
    double normalised(uint32_t bin) const;

    uint32_t bins() const { return bins_; }
    uint32_t capacity() const { return capacity_; }
    uint32_t valid() const { return valid_; }
    uint32_t head() const { return head_; }
    double value(uint32_t row, uint32_t bin) const { return rows_[size_t(row) * bins_ + bin]; }

private:
    uint32_t bins_;
    uint32_t capacity_;
    uint32_t valid_ = 1;
    uint32_t head_ = 0;
    std::vector<double> rows_;
};

// Per-bin decaying peaks and the time of the last hit.
struct SpectrumPeaks {
    std::array<double, spectrumPeakBins> binPeaks = {};
    double lastSpectrumHitTime = 0.0;
};

struct SpectrumFlags {
    bool spectrumHit = false;
    bool spectrumBeat = false;
};

// Frames in 1.2 s at the current frame interval; N when nothing is known.
uint32_t spectrumWindow(double frameInterval);

// One frame of the spectrum pass. `spectrum` is the frame's first spectrum
// channel (bytes 2 .. 41 are stored). Counts beats into spectrumBeatCount.
SpectrumFlags analyseSpectrum(SpectrumHistory& history, SpectrumPeaks& peaks, const uint8_t* spectrum,
                              double frameInterval, double elapsedTime, int32_t& spectrumBeatCount);

}  // namespace glimmerdot
