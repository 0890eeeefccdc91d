// Waveform analysis and beat detection.
//
// Blocks of 150 samples run through the sample stream independently of the
// 256-sample frames, so the block position and the last sample of each
// channel are carried from one frame to the next.
#include "audio/Waveform.h"

#include <cmath>

namespace glimmerdot {

WaveLevels analyseWaveform(WaveformHistory& history, const int16_t* first, const int16_t* second) {
    double sumA = 0.0;
    double sumB = 0.0;
    for (int32_t i = 0; i < samplesPerFrame; ++i) {
        const double a = unitSample(first[i]);
        const double b = unitSample(second[i]);
        history.blockPos = (history.blockPos + 1) % waveformBlockLength;
        // The first difference of a frame is taken against the last sample
        // of the previous frame (0.0 before any frame was seen).
        const double da = history.prevA - a;
        const double db = history.prevB - b;
        sumA += da * da;
        sumB += db * db;
        history.prevA = a;
        history.prevB = b;
        if (history.blockPos == 0) {
            history.slot = (history.slot + 1) % waveformBlocks;
            history.maxA[history.slot] = a;
            history.minA[history.slot] = a;
        } else if (a > history.maxA[history.slot]) {
            // A sample that raises the maximum is not also tested against
            // the minimum.
            history.maxA[history.slot] = a;
        } else if (a < history.minA[history.slot]) {
            history.minA[history.slot] = a;
        }
    }
    // Root mean square of the sample-to-sample differences.
    return WaveLevels{std::sqrt(sumA / samplesPerFrame), std::sqrt(sumB / samplesPerFrame)};
}

namespace {

// One channel: the peak is compared before it decays, so the ratio can
// reach 1 / 0.983 in a frame whose level lies between the decayed and the
// undecayed peak. Returns the ratio; sets `beat` when it tops the threshold.
double channelRatio(double level, double& peak, double& threshold, bool& beat) {
    if (level > peak) {
        peak = level;
    } else {
        peak = peak * 0.983;
    }
    // The peak is never below the level, so it is 0 only when both are.
    const double ratio = peak > 0.0 ? level / peak : 0.0;
    if (ratio > threshold) {
        beat = true;
        threshold = 1.0;
    } else {
        threshold = threshold * 0.99995;
    }
    return ratio;
}

}  // namespace

BeatFlags detectBeats(BeatDetector& detector, const WaveLevels& levels) {
    BeatFlags flags;
    const double ratioA =
        channelRatio(levels.levelA, detector.peakLevelA, detector.adaptiveThresholdA, flags.energyBeat);
    const double ratioB =
        channelRatio(levels.levelB, detector.peakLevelB, detector.adaptiveThresholdB, flags.energyBeat);
    flags.loudBeat = ratioA > 0.84 || ratioB > 0.84;
    return flags;
}

}  // namespace glimmerdot
