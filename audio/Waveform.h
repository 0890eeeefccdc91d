// Waveform analysis and beat detection: a ring of per-block ranges of the
// first channel, the frame's sample-to-sample levels, and the two beat
// flags derived from them.
#pragma once

#include <cstdint>

namespace glimmerdot {

constexpr int32_t waveformBlocks = 200;       // ring slots
constexpr int32_t waveformBlockLength = 150;  // samples per block
constexpr int32_t samplesPerFrame = 256;

// Samples are kept as unit values (s + 32768) / 65536, so silence is 0.5.
struct WaveformHistory {
    double maxA[waveformBlocks] = {};
    double minA[waveformBlocks] = {};
    int32_t slot = 0;      // ring slot of the block being filled
    int32_t blockPos = 0;  // position within that block, across frames
    double prevA = 0.0;    // last sample of each channel seen
    double prevB = 0.0;
};

struct BeatDetector {
    double peakLevelA = 0.0;
    double peakLevelB = 0.0;
    double adaptiveThresholdA = 0.0;
    double adaptiveThresholdB = 0.0;
};

struct WaveLevels {
    double levelA = 0.0;
    double levelB = 0.0;
};

struct BeatFlags {
    bool energyBeat = false;
    bool loudBeat = false;
};

inline double unitSample(int16_t s) { return (s + 32768) / 65536.0; }

// Updates the history with one frame of both channels and returns the RMS
// of each channel's sample-to-sample differences.
WaveLevels analyseWaveform(WaveformHistory& history, const int16_t* first, const int16_t* second);

// Updates the decaying peaks and adaptive thresholds; returns the flags.
BeatFlags detectBeats(BeatDetector& detector, const WaveLevels& levels);

}  // namespace glimmerdot
