// Spectrum bytes: a Hann-windowed 512-point transform on a decibel scale
// where a full-scale sine on its bin is 255 and 80 dB below it is 0.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "host/media/Spectrum.h"

namespace glimmerdot::host {
namespace {

// Interleaved stereo: a sine of `amplitude` completing `cycles` periods in
// the 512 samples on the left, silence on the right.
std::vector<int16_t> sineOnBin(int cycles, double amplitude) {
    std::vector<int16_t> samples(2 * spectrumWindow, 0);
    for (int i = 0; i < spectrumWindow; ++i) {
        samples[size_t(2 * i)] = int16_t(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * cycles * i / spectrumWindow)));
    }
    return samples;
}

TEST(Spectrum, SineOnABinFillsThatBinAndItsTwoNeighbours) {
    // Under a periodic Hann window a sine exactly on bin k has magnitude
    // A N / 4 on k, A N / 8 on k - 1 and k + 1 (-6.02 dB) and nothing else.
    // Bytes: 255 (80 - dB) / 80: 0 dB -> 255, -6.02 dB -> 236, -12.04 dB -> 217.
    struct Case {
        double amplitude;
        uint8_t centre, neighbour;
    };
    const Case cases[] = {{32767.0, 255, 236}, {16384.0, 236, 217}};
    for (const Case& c : cases) {
        const std::vector<int16_t> samples = sineOnBin(32, c.amplitude);
        uint8_t left[spectrumBytes], right[spectrumBytes];
        SpectrumAnalyser analyser;
        analyser.analyse(samples.data(), left, right);
        EXPECT_EQ(left[32], c.centre);
        EXPECT_EQ(left[31], c.neighbour);
        EXPECT_EQ(left[33], c.neighbour);
        for (int k = 0; k < spectrumBytes; ++k) {
            if (k < 31 || k > 33) {
                EXPECT_EQ(left[k], 0) << "bin " << k;
            }
            EXPECT_EQ(right[k], 0) << "bin " << k;
        }
    }
}

TEST(Spectrum, ByteScale) {
    struct Case {
        double magnitude;
        uint8_t expected;
    };
    const double full = spectrumWindow / 4.0;
    const Case cases[] = {
        {full, 255},
        {full * 2.0, 255},                        // above full scale: clamped
        {full * std::pow(10.0, -20.0 / 20), 191},  // 255 * 60 / 80 = 191.25
        {full * std::pow(10.0, -30.0 / 20), 159},  // 255 * 50 / 80 = 159.375
        {full * std::pow(10.0, -79.0 / 20), 3},    // 255 / 80 = 3.19
        {full * std::pow(10.0, -90.0 / 20), 0},
        {0.0, 0},
        {-1.0, 0},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spectrumByte(c.magnitude), c.expected) << c.magnitude;
    }
}

}  // namespace
}  // namespace glimmerdot::host
