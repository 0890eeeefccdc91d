// Placeholders until the audio analysis is written.
#include "audio/Spectrum.h"
#include "audio/Waveform.h"

namespace glimmerdot {

// The analysis functions here ignore their audio input and leave histories, peaks and the beat
// counter untouched, so callers get zero levels and no hit or beat flags.
WaveLevels analyseWaveform(WaveformHistory&, const int16_t*, const int16_t*) { return {}; }
BeatFlags detectBeats(BeatDetector&, const WaveLevels&) { return {}; }
SpectrumHistory::SpectrumHistory(uint32_t bins, uint32_t capacity)
    : bins_(bins), capacity_(capacity), rows_(size_t(bins) * capacity, 0.0) {}
void SpectrumHistory::push(const uint8_t*, uint32_t) {}
double SpectrumHistory::normalised(uint32_t) const { return 0.0; }
// All 50 frames, whatever the interval.
uint32_t spectrumWindow(double) { return spectrumFrames; }
SpectrumFlags analyseSpectrum(SpectrumHistory&, SpectrumPeaks&, const uint8_t*, double, double, int32_t&) { return {}; }

}  // namespace glimmerdot
