#include <gtest/gtest.h>

#include <vector>

#include "audio/Waveform.h"

namespace glimmerdot {
namespace {

struct Channels {
    int16_t a[samplesPerFrame] = {};
    int16_t b[samplesPerFrame] = {};
};

struct Detector {
    WaveformHistory history;
    BeatDetector beats;
    WaveLevels levels;
    BeatFlags frame(const Channels& c) {
        levels = analyseWaveform(history, c.a, c.b);
        return detectBeats(beats, levels);
    }
};

// Sample -32768 is the unit value 0, the value the history starts from.
constexpr int16_t bottom = -32768;

TEST(BeatDetection, SilenceGivesNoBeat) {
    // A silent stream at the unit value 0 never beats. Silence at sample 0
    // (unit value 0.5) beats once, in the first frame after load: its first
    // difference is the step from the zero start, 0.5, so the level is
    // sqrt(0.25 / 256) = 1/32 against zero peaks. From then on it is quiet.
    struct Case {
        int16_t sample;
        double firstLevel;
        bool firstFrameBeats;
    };
    const Case cases[] = {{bottom, 0.0, false}, {0, 0.03125, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        Detector d;
        Channels silent;
        std::fill(std::begin(silent.a), std::end(silent.a), c.sample);
        std::fill(std::begin(silent.b), std::end(silent.b), c.sample);
        for (int frame = 1; frame <= 300; ++frame) {
            const BeatFlags f = d.frame(silent);
            const bool expected = frame == 1 && c.firstFrameBeats;
            ASSERT_EQ(f.energyBeat, expected) << "frame " << frame;
            ASSERT_EQ(f.loudBeat, expected) << "frame " << frame;
            if (frame == 1) {
                EXPECT_EQ(d.levels.levelA, c.firstLevel);
                EXPECT_EQ(d.levels.levelB, c.firstLevel);
            } else {
                ASSERT_EQ(d.levels.levelA, 0.0);
            }
        }
    }
}

TEST(BeatDetection, ConstantLevelBeatsInFramesOneAndEveryEvenFrame) {
    // Samples alternate between 0 (unit 0.5) and -32768 (unit 0) and end on
    // -32768, so every frame, the first included, sees 256 differences of
    // 0.5: the level is exactly 0.5 in every frame. The peak then alternates
    // between the level and 0.983 times it, the ratio between 1 and
    // 1 / 0.983, and only the larger ratio tops a threshold of 1.
    Channels moving;
    Channels still;
    for (int i = 0; i < samplesPerFrame; ++i) {
        moving.a[i] = moving.b[i] = (i % 2 == 0) ? 0 : bottom;
        still.a[i] = still.b[i] = bottom;
    }
    struct Case {
        const char* name;
        bool moveA;
        bool moveB;
    };
    const Case cases[] = {{"first channel", true, false}, {"second channel", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channels input;
        std::copy(std::begin(c.moveA ? moving.a : still.a), std::end(c.moveA ? moving.a : still.a), input.a);
        std::copy(std::begin(c.moveB ? moving.b : still.b), std::end(c.moveB ? moving.b : still.b), input.b);
        Detector d;
        for (int frame = 1; frame <= 40; ++frame) {
            const BeatFlags f = d.frame(input);
            ASSERT_EQ(c.moveA ? d.levels.levelA : d.levels.levelB, 0.5);
            ASSERT_TRUE(f.loudBeat) << "frame " << frame;
            ASSERT_EQ(f.energyBeat, frame == 1 || frame % 2 == 0) << "frame " << frame;
        }
    }
}

TEST(BeatDetection, ARiseAfterAQuietStretchBeatsAgain) {
    // After the level falls to a quarter the ratio is far below 1; the
    // threshold (1.0 after the last beat) sinks only by 0.99995 a frame, so
    // no beat comes until the level returns to its peak.
    Detector d;
    d.beats.peakLevelA = 0.5;
    d.beats.adaptiveThresholdA = 1.0;
    const WaveLevels quiet{0.125, 0.0};
    BeatFlags f = detectBeats(d.beats, quiet);
    EXPECT_FALSE(f.energyBeat);
    EXPECT_FALSE(f.loudBeat);  // 0.125 / (0.5 * 0.983) = 0.254
    EXPECT_EQ(d.beats.peakLevelA, 0.5 * 0.983);
    EXPECT_EQ(d.beats.adaptiveThresholdA, 0.99995);
    f = detectBeats(d.beats, WaveLevels{0.5, 0.0});  // a new running peak
    EXPECT_TRUE(f.energyBeat);
    EXPECT_TRUE(f.loudBeat);
    EXPECT_EQ(d.beats.peakLevelA, 0.5);
    EXPECT_EQ(d.beats.adaptiveThresholdA, 1.0);
}

TEST(WaveformHistory, BlocksRunAcrossFrames) {
    // A ramp: global sample n is n - 32768, the unit value n / 65536, so a
    // block's minimum is its first sample and its maximum its latest. The
    // block that closes at global sample 150 k - 1 fills slot k mod 200.
    struct Case {
        int frames;
        int32_t slot;
        int32_t blockPos;  // 256 * frames mod 150
    };
    const Case cases[] = {{1, 1, 106}, {2, 3, 62}, {3, 5, 18}, {4, 6, 124}, {5, 8, 80}, {118, 1, 58}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        WaveformHistory h;
        Channels frame;
        for (int f = 0; f < c.frames; ++f) {
            for (int i = 0; i < samplesPerFrame; ++i) {
                frame.a[i] = int16_t(f * samplesPerFrame + i - 32768);
            }
            analyseWaveform(h, frame.a, frame.b);
        }
        EXPECT_EQ(h.slot, c.slot);
        EXPECT_EQ(h.blockPos, c.blockPos);
        const int last = c.frames * samplesPerFrame - 1;
        EXPECT_EQ(h.prevA, last / 65536.0);
        EXPECT_EQ(h.prevB, 0.5);
        // The block being filled started at the last closing sample.
        const int start = last - c.blockPos;
        EXPECT_EQ(h.minA[h.slot], start / 65536.0);
        EXPECT_EQ(h.maxA[h.slot], last / 65536.0);
    }
}

TEST(WaveformHistory, TheFirstFramesFillTheirBlocks) {
    WaveformHistory h;
    Channels frame;
    for (int f = 0; f < 2; ++f) {
        for (int i = 0; i < samplesPerFrame; ++i) {
            frame.a[i] = int16_t(f * samplesPerFrame + i - 32768);
        }
        analyseWaveform(h, frame.a, frame.b);
    }
    // Slot 0 keeps its zero minimum: no unit value lies below it. Its
    // maximum is sample 148, the last before the first block closed.
    EXPECT_EQ(h.minA[0], 0.0);
    EXPECT_EQ(h.maxA[0], 148 / 65536.0);
    EXPECT_EQ(h.minA[1], 149 / 65536.0);
    EXPECT_EQ(h.maxA[1], 298 / 65536.0);
    EXPECT_EQ(h.minA[2], 299 / 65536.0);
    EXPECT_EQ(h.maxA[2], 448 / 65536.0);
    EXPECT_EQ(h.minA[3], 449 / 65536.0);
    EXPECT_EQ(h.maxA[3], 511 / 65536.0);
    EXPECT_EQ(h.maxA[4], 0.0);
}

TEST(WaveformHistory, FallingSamplesLowerTheMinimumOnly) {
    // A falling ramp after a rise: the block's maximum stays at the top.
    WaveformHistory h;
    Channels frame;
    for (int i = 0; i < samplesPerFrame; ++i) {
        frame.a[i] = int16_t(i < 200 ? i * 100 : (255 - i) * 100);  // up to 19900, then down to 0
    }
    analyseWaveform(h, frame.a, frame.b);
    // Block 1 starts at sample 149 (14900) and sees 150..199 rise to 19900,
    // then 200..255 fall to 0.
    EXPECT_EQ(h.slot, 1);
    EXPECT_EQ(h.maxA[1], (19900 + 32768) / 65536.0);
    EXPECT_EQ(h.minA[1], 32768 / 65536.0);
}

}  // namespace
}  // namespace glimmerdot
