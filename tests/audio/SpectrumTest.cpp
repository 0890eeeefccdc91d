#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "audio/Spectrum.h"

namespace glimmerdot {
namespace {

TEST(SpectrumWindow, FramesInOnePointTwoSeconds) {
    struct Case {
        double frameInterval;
        uint32_t window;
    };
    const Case cases[] = {
        {0.0, 50},          // no time measured yet
        {0.04, 30},         // 25 frames per second
        {40 * 0.001, 30},   // as the timing stage computes it
        {0.025, 47},        // 1.2 / 0.025 is 47.99999999999999 in doubles: truncated
        {0.02, 60},         // more than the 50 frames held; push keeps 50
        {0.5, 2},
        {1.2, 1},
        {2.0, 0},
        {1e-12, 50},        // 1.2e12 frames do not fit 32 bits
        {5e-324, 50},       // the quotient is infinite
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spectrumWindow(c.frameInterval), c.window) << c.frameInterval;
    }
}

// Pushes frames whose bin 0 takes the given bytes, oldest first.
SpectrumHistory historyOf(std::initializer_list<uint8_t> bin0, uint32_t window) {
    SpectrumHistory h(spectrumBins, spectrumFrames);
    uint8_t bytes[spectrumBins] = {};
    for (uint8_t v : bin0) {
        bytes[0] = v;
        h.push(bytes, window);
    }
    return h;
}

TEST(SpectrumHistory, NormalisesAgainstTheNewestFramesOfTheWindow) {
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> bin0;
        uint32_t window;
        double expected;  // NaN: no value
    };
    const Case cases[] = {
        {"larger older value", {10, 200, 50}, 50, 0.25},
        {"window of two", {10, 200, 50}, 2, 0.25},
        {"window of one", {10, 200, 50}, 1, 1.0},
        {"window of none", {10, 200, 50}, 0, 1.0},
        {"older peak outside the window", {200, 10, 10, 50}, 3, 1.0},
        {"tie with an older frame", {64, 64, 64}, 50, 1.0},
        {"newest below a tie", {64, 64, 32}, 30, 0.5},
        {"all zero", {0, 0, 0}, 50, NAN},
        {"zero newest, zero window", {80, 0}, 1, NAN},
        {"zero newest under a peak", {80, 0}, 2, 0.0},
        {"window larger than the ring", {100, 50}, 4000000000u, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpectrumHistory h = historyOf(c.bin0, c.window);
        const double v = h.normalised(0);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(v)) << v;
            EXPECT_FALSE(v == 1.0);
            EXPECT_FALSE(v > 0.0);
        } else {
            EXPECT_EQ(v, c.expected);
        }
    }
}

TEST(SpectrumHistory, RingIsWrittenBackwards) {
    SpectrumHistory h(spectrumBins, spectrumFrames);
    EXPECT_EQ(h.head(), 0u);
    EXPECT_EQ(h.valid(), 1u);
    uint8_t bytes[spectrumBins] = {};
    bytes[39] = 255;
    h.push(bytes, 7);
    EXPECT_EQ(h.head(), 49u);
    EXPECT_EQ(h.valid(), 7u);
    EXPECT_EQ(h.value(49, 39), 255 / 256.0);
    bytes[39] = 1;
    h.push(bytes, 90);
    EXPECT_EQ(h.head(), 48u);
    EXPECT_EQ(h.valid(), 50u);
    EXPECT_EQ(h.value(48, 39), 1 / 256.0);
    // After a full turn the 51st frame overwrites the first.
    for (int i = 0; i < 49; ++i) {
        h.push(bytes, 50);
    }
    EXPECT_EQ(h.head(), 49u);
    EXPECT_EQ(h.value(49, 39), 1 / 256.0);
}

struct Analyser {
    SpectrumHistory history{spectrumBins, spectrumFrames};
    SpectrumPeaks peaks;
    int32_t beatCount = 0;
    // `spectrum` is the host's channel: bins start at byte 2.
    SpectrumFlags frame(const uint8_t* spectrum, double elapsed, double interval = 0.04) {
        return analyseSpectrum(history, peaks, spectrum, interval, elapsed, beatCount);
    }
};

TEST(SpectrumHits, TwoNeighbouringBinsMakeAHit) {
    struct Case {
        const char* name;
        std::vector<int> bins;  // raised bins; bin j is spectrum byte j + 2
        bool hit;
    };
    const Case cases[] = {
        {"nothing", {}, false},
        {"one bin", {5}, false},
        {"two neighbours", {5, 6}, true},
        {"the first two", {0, 1}, true},
        {"the last two examined", {36, 37}, true},
        {"two apart", {5, 7}, false},
        {"into the unexamined bins", {37, 38}, false},
        {"only the unexamined bins", {38, 39}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Analyser a;
        uint8_t spectrum[256] = {};
        double t = 1.0;
        for (int i = 0; i < 10; ++i, t += 0.04) {
            ASSERT_FALSE(a.frame(spectrum, t).spectrumHit);  // an all-zero spectrum never hits
        }
        for (int j : c.bins) {
            spectrum[j + 2] = 100;
        }
        // Bytes 0 and 1 are not bins: raising them changes nothing.
        spectrum[0] = spectrum[1] = 255;
        const SpectrumFlags f = a.frame(spectrum, t);
        EXPECT_EQ(f.spectrumHit, c.hit);
        EXPECT_EQ(f.spectrumBeat, c.hit);
        EXPECT_EQ(a.beatCount, c.hit ? 1 : 0);
    }
}

TEST(SpectrumHits, ABinBelowItsWindowMaximumDoesNotHit) {
    // Bins 5 and 6 rise to 100, fall to 60 and 100 (bin 5 is below its
    // maximum), then both return to 100 (a tie counts as the maximum).
    Analyser a;
    uint8_t spectrum[256] = {};
    const struct {
        uint8_t bin5, bin6;
        bool hit;
    } frames[] = {{100, 100, true}, {60, 100, false}, {100, 100, true}, {100, 40, false}};
    double t = 1.0;
    for (const auto& f : frames) {
        spectrum[7] = f.bin5;
        spectrum[8] = f.bin6;
        EXPECT_EQ(a.frame(spectrum, t).spectrumHit, f.hit) << t;
        t += 0.04;
    }
}

TEST(SpectrumBeats, AHitAfterMoreThanSixteenHundredthsOfASecondIsABeat) {
    struct Case {
        const char* name;
        std::vector<double> times;  // elapsed time of each frame
        std::vector<bool> hits;     // the frame's spectrum makes a hit
        std::vector<bool> beats;
    };
    const Case cases[] = {
        {"two hits 0.1 s apart", {1.0, 1.05, 1.1}, {true, false, true}, {true, false, false}},
        {"two hits 0.2 s apart", {1.0, 1.1, 1.2}, {true, false, true}, {true, false, true}},
        {"steady spectrum after a second", {1.0, 1.04, 1.08, 1.12, 1.16, 1.2, 1.24},
         {true, true, true, true, true, true, true}, {true, false, false, false, false, false, false}},
        // The first hit comes before 0.16 s have elapsed, and every later
        // one restarts the pause.
        {"steady spectrum right after load", {0.04, 0.08, 0.12, 0.16, 0.2, 0.24, 0.28},
         {true, true, true, true, true, true, true}, {false, false, false, false, false, false, false}},
        {"pause counted from the last hit", {1.0, 1.1, 1.2, 1.4}, {true, true, false, true},
         {true, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Analyser a;
        uint8_t steady[256] = {};
        steady[7] = steady[8] = 90;
        const uint8_t silent[256] = {};
        int32_t expectedCount = 0;
        for (size_t i = 0; i < c.times.size(); ++i) {
            const SpectrumFlags f = a.frame(c.hits[i] ? steady : silent, c.times[i]);
            EXPECT_EQ(f.spectrumHit, c.hits[i]) << "frame " << i;
            EXPECT_EQ(f.spectrumBeat, c.beats[i]) << "frame " << i;
            expectedCount += c.beats[i] ? 1 : 0;
        }
        EXPECT_EQ(a.beatCount, expectedCount);
    }
}

TEST(SpectrumBeats, TheBeatCountWrapsInsteadOfOverflowing) {
    Analyser a;
    a.beatCount = 2147483647;
    uint8_t spectrum[256] = {};
    spectrum[2] = spectrum[3] = 10;
    ASSERT_TRUE(a.frame(spectrum, 5.0).spectrumBeat);
    EXPECT_EQ(a.beatCount, -2147483647 - 1);
}

}  // namespace
}  // namespace glimmerdot
