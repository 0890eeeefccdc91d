// The visualization data as a player of the interface makes it from the
// samples it plays, for the test host and the unit tests: per channel
// the 576 newest samples cut to their high byte, and 576 spectrum bands
// from a Hann-windowed 1152-point transform, evenly spaced from 0 Hz to
// half the rate, each byte proportional to the magnitude (255 for a
// full-scale sine). That is the data host/winamp/VisAudio.h maps.
#pragma once

#include <cstdint>
#include <vector>

#include "host/winamp/VisInterface.h"

namespace glimmerdot::winamp {

constexpr int32_t playerWindow = 2 * visSamples;  // 1152 samples per channel

class PlayerVisAnalyser {
public:
    PlayerVisAnalyser();

    // Reads playerWindow interleaved stereo frames; the waveform is their
    // first 576, the spectrum that of all of them.
    void fill(const int16_t* interleaved, unsigned char (&waveform)[2][visSamples],
              unsigned char (&spectrum)[2][visSamples]) const;

private:
    std::vector<double> window_;
    std::vector<double> cosine_;  // cos(2 pi n / 1152), n = 0 .. 1151
    std::vector<double> sine_;
};

}  // namespace glimmerdot::winamp
