/*
 * Pins down the numbers a PluginState holds after construction and after initialise, and the
 * random draws behind them. Construction takes 500 draws for the particles; initialise then takes
 * eight more from the same generator, so one draw more or less shifts the values that follow. The
 * tests replay the sequence on a second Random and compare doubles exactly, which makes the order
 * of the arithmetic part of the result.
 */
#include <gtest/gtest.h>

#include "plugin/Pipeline.h"
#include "plugin/PluginState.h"

namespace glimmerdot {
namespace {

TEST(Random, FirstThreeValuesAfterLoad) {
    Random g;
    // A default-built Random has a fixed starting state, so the sequence is the same in every run.
    EXPECT_EQ(randomU32(g), 1908608547u);
    EXPECT_EQ(randomU32(g), 364603069u);
    EXPECT_EQ(randomU32(g), 528378279u);
}

TEST(Random, Conversions) {
    EXPECT_EQ(unitValue(4294967295u), 1.0);
    EXPECT_EQ(unitValue(0u), 0.0);
    EXPECT_EQ(1.0 / 4294967295.0, 2.3283064370807974e-10);
    // Only the largest draw reaches the upper end: 4294967294 * 7 / 4294967295 is just under 7 and
    // truncates to 6.
    EXPECT_EQ(smallInteger(4294967295u, 7), 7);
    EXPECT_EQ(smallInteger(4294967294u, 7), 6);
    EXPECT_EQ(smallInteger(0u, 3), 0);
    EXPECT_EQ(scaledUnit(4294967295u, 0.004, 0.002), 0.006);
}

TEST(PluginState, LoadValues) {
    PluginState state;
    EXPECT_TRUE(state.options.slowMachine && state.options.latinText && state.options.moveText && state.options.visualFx && state.options.zoomForward);
    EXPECT_EQ(state.options.zoomSpeed, 0.3);
    EXPECT_FALSE(state.options.infoBlock);
    EXPECT_FALSE(state.options.optionsVisible);
    EXPECT_EQ(state.clickX, -1);
    EXPECT_EQ(state.clickY, -1);
    EXPECT_EQ(state.screen.width, 0);
    EXPECT_EQ(state.screen.capacity(), 0u);
    EXPECT_EQ(state.thumbnailCount, 5);
    EXPECT_EQ(state.ringHue, 0.2);
    EXPECT_EQ(state.barsHue, 0.1);
    EXPECT_EQ(state.largestCircleTable, &state.circleTable);
    EXPECT_EQ(state.figureExponent.value, 1.0);
    EXPECT_EQ(state.figureExponent.step, 0.04);
    for (const TextOscillator& o : state.textOscillators) {
        EXPECT_EQ(o.value, 0.0);
        EXPECT_EQ(o.max, 1.0);
        EXPECT_EQ(o.step, 0.01);
    }
    EXPECT_TRUE(isBlack(state.panelShade) && isBlack(state.fadeStep) && isBlack(state.highlightColour));
}

TEST(PluginState, ParticlesTakeTheFirst500Draws) {
    PluginState state;
    Random expected;
    for (int i = 0; i < 500; ++i) {
        randomU32(expected);
    }
    // Comparing the generator state catches a draw too many or too few, even where the particles'
    // values stay in range.
    EXPECT_EQ(state.random.s1, expected.s1);
    EXPECT_EQ(state.random.s2, expected.s2);
    EXPECT_EQ(state.random.s3, expected.s3);
    // Particle 0 is made from the first five values.
    Random g;
    const uint32_t r1 = randomU32(g);
    // The quotient is folded first; r1 * 0.01 / 4294967295.0 could round differently and fail the
    // exact comparison.
    EXPECT_EQ(state.particles[0].distance, r1 * (0.01 / 4294967295.0) + 0.005);
    for (const Particle& p : state.particles) {
        EXPECT_GE(p.distance, 0.005);
        EXPECT_LE(p.distance, 0.015);
        EXPECT_GE(p.growth, 1.02);
        EXPECT_LE(p.growth, 1.12);
        EXPECT_LT(p.angleIndex, 200u);
        EXPECT_GE(p.grey.red, 127);
        EXPECT_EQ(p.grey.red, p.grey.green);
        EXPECT_EQ(p.grey.red, p.grey.blue);
    }
}

TEST(Initialise, SetsTheStartOfARun) {
    PluginState state;
    Random expected = state.random;
    initialise(state);
    EXPECT_EQ(state.sceneKind, 8);
    EXPECT_EQ(state.scoreThreshold, 100);
    EXPECT_EQ(state.scoreAccum, 0);
    EXPECT_EQ(state.lastTimeStamp, 100000);
    EXPECT_EQ(state.frameCounter, 0);
    EXPECT_EQ(state.panelShade, (Rgb{51, 51, 0}));
    EXPECT_EQ(state.fadeStep, (Rgb{10, 10, 10}));
    EXPECT_EQ(state.highlightColour, (Rgb{255, 255, 255}));
    // Value, min, max: each oscillator starts at an end of its range, either at 0 in 0 to 0.5 or
    // at 1 in 0.5 to 1.
    const double bounds[8][3] = {{0, 0, 0.5}, {0, 0, 0.5}, {1, 0.5, 1}, {0, 0, 0.5},
                                 {1, 0.5, 1}, {1, 0.5, 1}, {0, 0, 0.5}, {1, 0.5, 1}};
    for (size_t i = 0; i < 8; ++i) {
        const TextOscillator& o = state.textOscillators[i];
        // r * (0.004 / (2^32 - 1)) + 0.002, in that order.
        EXPECT_EQ(o.step, randomU32(expected) * (0.004 / 4294967295.0) + 0.002) << i;
        EXPECT_GE(o.step, 0.002);
        EXPECT_LE(o.step, 0.006);
        EXPECT_EQ(o.value, bounds[i][0]);
        EXPECT_EQ(o.min, bounds[i][1]);
        EXPECT_EQ(o.max, bounds[i][2]);
    }
    // Eight draws, one per oscillator in index order, bring the copy taken before initialise level
    // with the state.
    EXPECT_EQ(state.random.s1, expected.s1);
}

TEST(Initialise, SecondCallRestartsTheRunButKeepsHistoryAndSettings) {
    PluginState state;
    initialise(state);
    std::vector<uint32_t> pixels(64 * 48);
    AudioFrame audio;
    for (int n = 0; n < 300; ++n) {
        // The first stamp is 33 ms after the 100000 that initialise sets, so all 300 frames have a
        // real step and elapsed time reaches about 9.9 seconds, which a reset would visibly lose.
        audio.timeStamp = 100000 + 33 * (n + 1);
        for (int i = 0; i < 256; ++i) {
            audio.waveform[0][i] = int16_t((i * 97 + n * 13) % 2000 - 1000);
            audio.waveform[1][i] = int16_t((i * 31 + n * 7) % 3000 - 1500);
        }
        renderFrame(state, pixels.data(), 64, 48, 64, &audio);
    }
    // This option is true at load, so a second initialise that reset the options would show.
    state.options.latinText = false;
    const double elapsed = state.elapsedTime;
    const int32_t slot = state.waveform.slot;
    initialise(state);
    EXPECT_EQ(state.frameCounter, 0);
    EXPECT_EQ(state.sceneKind, 8);
    EXPECT_EQ(state.elapsedTime, elapsed);
    EXPECT_EQ(state.waveform.slot, slot);
    EXPECT_FALSE(state.options.latinText);
    EXPECT_EQ(state.screen.width, 64);
}

}  // namespace
}  // namespace glimmerdot
