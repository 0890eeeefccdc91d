/*
 * Checks how beats add up to scene changes and what each change does to a frame's zoom, fade,
 * colours and text language. Random choices are steered by stateFor, which solves for a generator
 * state whose next draws fall in wanted ranges. Control runs through one PluginState and one
 * FramePlan per frame: scoreBeats writes sceneChanged and scoreRemaining, applyScene and
 * applyColourEvent act on them, and applyIntroLanguage comes last. The Director struct keeps that
 * order, while the table tests call single stages with a plan filled in by hand.
 */
#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <climits>
#include <string>
#include <vector>

#include "plugin/Director.h"
#include "plugin/Pipeline.h"
#include "plugin/PluginState.h"

namespace glimmerdot {
namespace {

// ---------------------------------------------------------------------------
// Generator states computed for a wanted run of draws.
//
// Every step of the generator is linear over GF(2): each bit of a value it
// returns is the XOR of some bits of the state it started from. So a start
// state whose next draws begin with given bits (the top bits of a unit value
// pick its range: "011" is [0.375, 0.5)) is the solution of a linear system.
// The director's draws then come out exactly as a case wants them.

using Combination = std::bitset<96>;             // bits of the start state s1, s2, s3
using SymbolicWord = std::array<Combination, 32>;  // bit k of a word

// Bits below n keep an empty Combination, which stands for a constant 0, just as a real left shift
// brings in zeros. Bits pushed past 31 are dropped.
SymbolicWord shiftedLeft(const SymbolicWord& w, int n) {
    SymbolicWord out{};
    for (int k = n; k < 32; ++k) {
        out[size_t(k)] = w[size_t(k - n)];
    }
    return out;
}

// Models a shift of an unsigned word: the top n bits become the constant 0, with no sign bit
// copied down.
SymbolicWord shiftedRight(const SymbolicWord& w, int n) {
    SymbolicWord out{};
    for (int k = 0; k + n < 32; ++k) {
        out[size_t(k)] = w[size_t(k + n)];
    }
    return out;
}

// XOR of two combinations cancels every start bit that occurs in both, because a bit XORed with
// itself is 0. That keeps each entry a plain set of start bits however many steps are chained.
SymbolicWord operator^(const SymbolicWord& a, const SymbolicWord& b) {
    SymbolicWord out{};
    for (size_t k = 0; k < 32; ++k) {
        out[k] = a[k] ^ b[k];
    }
    return out;
}

// Only a mask known in advance keeps the model linear: a bit is either passed on or replaced by
// the constant 0. An AND of two state words could not be expressed this way.
SymbolicWord masked(const SymbolicWord& w, uint32_t mask) {
    SymbolicWord out{};
    for (size_t k = 0; k < 32; ++k) {
        if ((mask >> k) & 1u) {
            out[k] = w[k];
        }
    }
    return out;
}

// x = ((x & mask) << s) ^ (((x << q) ^ x) >> (k - s)), the published taus88 step.
SymbolicWord component(const SymbolicWord& x, int q, int s, int r, uint32_t mask) {
    // The parameter r is the k - s of the formula, passed ready-made: for s1, s is 12 and r is 19,
    // so k is 31. Each term is a shift, a mask or an XOR, so the result is again a set of start
    // bits for each bit position.
    return shiftedLeft(masked(x, mask), s) ^ shiftedRight(shiftedLeft(x, q) ^ x, r);
}

// One wanted draw: its top `bits` bits equal those of `value`.
struct Draw {
    // Left-aligned: the first wanted bit is bit 31, and the positions below the wanted ones stay 0
    // and are not compared.
    uint32_t value = 0;
    // From 0 to 32. With 0 the draw is still taken but may have any value, which is how a case
    // counts a draw without fixing it.
    int bits = 0;
};

// Reads the string from the highest bit down: "011" gives value 0x60000000 and bits 3, and
// 0x60000000 / 2^32 is 0.375. Any character but '1' counts as a 0, and more than 32 characters
// would make the shift count negative.
Draw prefix(const std::string& topBits) {
    Draw d;
    for (char c : topBits) {
        d.value |= uint32_t(c == '1') << (31 - d.bits);
        d.bits += 1;
    }
    return d;
}

Draw exactly(uint32_t value) { return Draw{value, 32}; }

// The test for 0 bits has to come first, since shifting a 32-bit value by 32 is undefined.
bool matches(uint32_t r, const Draw& d) { return d.bits == 0 || (r >> (32 - d.bits)) == (d.value >> (32 - d.bits)); }

// A start state whose next draws match `draws`; the bits the draws leave
// free are taken from the load seeds.
Random stateFor(const std::vector<Draw>& draws) {
    // Before the first draw each state bit depends on itself alone. Start bits 0 to 31 belong to
    // s1, 32 to 63 to s2 and 64 to 95 to s3; the seeds and the solution below use the same
    // numbering.
    SymbolicWord s1{}, s2{}, s3{};
    for (size_t k = 0; k < 32; ++k) {
        s1[k].set(k);
        s2[k].set(32 + k);
        s3[k].set(64 + k);
    }
    std::vector<std::bitset<97>> rows;  // 96 coefficients and the wanted bit
    for (const Draw& d : draws) {
        // The state is stepped before its bits are read, because a draw returns the XOR of the
        // three words after the step. The words are carried on from draw to draw, so later rows
        // still refer to the very first state.
        s1 = component(s1, 13, 12, 19, 4294967294u);
        s2 = component(s2, 2, 4, 25, 4294967288u);
        s3 = component(s3, 3, 17, 11, 4294967280u);
        for (int i = 0; i < d.bits; ++i) {
            // Wanted bits count down from bit 31, so a prefix constrains the size of the unit
            // value and leaves its low bits open.
            const size_t k = size_t(31 - i);
            std::bitset<97> row;
            const Combination c = s1[k] ^ s2[k] ^ s3[k];
            for (size_t v = 0; v < 96; ++v) {
                row[v] = c[v];
            }
            row[96] = (d.value >> k) & 1u;
            rows.push_back(row);
        }
    }
    // Gauss-Jordan elimination.
    std::vector<int> pivotOf(rows.size(), -1);
    // Rows before rank each own a pivot column; rows from rank on have not been given one yet.
    size_t rank = 0;
    for (size_t col = 0; col < 96 && rank < rows.size(); ++col) {
        size_t p = rank;
        while (p < rows.size() && !rows[p][col]) {
            ++p;
        }
        // No remaining row needs this start bit, so it stays free. Bit 0 of s1, bits 0 to 2 of s2
        // and bits 0 to 3 of s3 are such bits: the masks clear them and the right shifts drop
        // them. At most 88 of the 96 bits can therefore be fixed by a list of draws.
        if (p == rows.size()) {
            continue;
        }
        std::swap(rows[p], rows[rank]);
        // Clearing the column above the pivot as well as below leaves each pivot bit in a single
        // row. The solution step relies on this to settle the rows independently, in any order.
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i != rank && rows[i][col]) {
                rows[i] ^= rows[rank];
            }
        }
        pivotOf[rank] = int(col);
        ++rank;
    }
    // Start from the load seeds so that free bits have a definite value; only pivot bits are
    // overwritten below.
    const Random seeds;
    std::bitset<96> x;
    for (size_t k = 0; k < 32; ++k) {
        x[k] = (seeds.s1 >> k) & 1u;
        x[32 + k] = (seeds.s2 >> k) & 1u;
        x[64 + k] = (seeds.s3 >> k) & 1u;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // These rows have lost all their coefficients and read 0 = wanted bit. A 0 is merely a
        // repeated condition, while a 1 means that no start state can give the draws.
        if (i >= rank) {
            EXPECT_FALSE(rows[i][96]) << "the wanted draws contradict each other";
            continue;
        }
        const size_t p = size_t(pivotOf[i]);
        // Solves the row for its pivot bit: the wanted bit XORed with every other start bit in the
        // row. Those others are all free bits, so their values are already final here.
        bool sum = rows[i][96];
        for (size_t v = 0; v < 96; ++v) {
            if (v != p && rows[i][v] && x[v]) {
                sum = !sum;
            }
        }
        x[p] = sum;
    }
    Random g{0, 0, 0};
    for (size_t k = 0; k < 32; ++k) {
        g.s1 |= uint32_t(x[k]) << k;
        g.s2 |= uint32_t(x[32 + k]) << k;
        g.s3 |= uint32_t(x[64 + k]) << k;
    }
    // Replays the draws with the real randomU32 on a copy, so the state returned is still the
    // untouched start. A difference between the symbolic step and the generator would show up here
    // and not as a puzzling failure in a director test.
    Random check = g;
    for (size_t i = 0; i < draws.size(); ++i) {
        EXPECT_TRUE(matches(randomU32(check), draws[i])) << "draw " << i;
    }
    return g;
}

// Takes the generator by value, so the caller's state stays where it was and can be compared with
// the result.
Random advanced(Random g, int steps) {
    for (int i = 0; i < steps; ++i) {
        randomU32(g);
    }
    return g;
}

bool sameState(const Random& a, const Random& b) { return a.s1 == b.s1 && a.s2 == b.s2 && a.s3 == b.s3; }

TEST(ComputedGeneratorStates, GiveTheWantedDraws) {
    // The machinery above checks itself; here with the two extreme values.
    Random g = stateFor({exactly(0), prefix("011"), exactly(4294967295u)});
    EXPECT_EQ(randomU32(g), 0u);
    EXPECT_EQ(randomU32(g) >> 29, 3u);
    EXPECT_EQ(randomU32(g), 4294967295u);
}

// ---------------------------------------------------------------------------
// Stages 8 to 10 and the intro rule of stage 17, in pipeline order.

struct Director {
    PluginState state;
    AudioFrame audio;
    Director() { initialise(state); }
    // Plays one frame without audio analysis: the caller states which beats were found. The
    // returned plan shows what the stages decided, while state carries score, scene and tint into
    // the next call.
    FramePlan frame(bool loud, bool spectrum = false, bool energy = false) {
        // Counting in unsigned arithmetic lets the counter go from INT_MAX to INT_MIN without
        // signed overflow, which would be undefined.
        state.frameCounter = int32_t(uint32_t(state.frameCounter) + 1u);
        FramePlan plan;
        plan.loudBeat = loud;
        plan.spectrumBeat = spectrum;
        plan.energyBeat = energy;
        // scoreBeats must come first, as the next two stages read sceneChanged. applyIntroLanguage
        // comes after the scene kind is settled, so a frame that leaves the intro no longer sets
        // the language.
        scoreBeats(state, plan);
        applyScene(state, plan);
        applyColourEvent(state, plan, audio);
        applyIntroLanguage(state);
        return plan;
    }
};

// The beats of a frame do not add up: a loud or a spectrum beat is worth 2, an energy beat alone
// 1, and all three together still 2.
TEST(Director, BeatScore) {
    struct Case {
        bool loud, spectrum, energy;
        int64_t score;
    };
    const Case cases[] = {{false, false, false, 0}, {false, false, true, 1}, {true, false, false, 2},
                          {false, true, false, 2},  {true, true, true, 2}};
    for (const Case& c : cases) {
        Director d;
        d.state.scoreAccum = 3000000000;  // beyond 32 bits
        d.state.scoreThreshold = 3000000002;
        const Random before = d.state.random;
        FramePlan plan;
        plan.loudBeat = c.loud;
        plan.spectrumBeat = c.spectrum;
        plan.energyBeat = c.energy;
        scoreBeats(d.state, plan);
        EXPECT_EQ(d.state.scoreAccum, 3000000000 + c.score);
        // The distance is threshold minus the new total, so with a gap of 2 an energy beat leaves
        // 1 and a loud beat leaves 0.
        EXPECT_EQ(plan.scoreRemaining, 2 - c.score);
        // Reaching the threshold exactly fires; below it nothing is drawn.
        EXPECT_EQ(plan.sceneChanged, c.score == 2);
        EXPECT_EQ(sameState(d.state.random, before), c.score < 2);
    }
}

TEST(Director, IntroLastsUntilTheFirstThresholdAndSetsTheLanguage) {
    struct Case {
        const char* name;
        bool loud, spectrum, energy;
        int firstChange;
    };
    // The first threshold is 100 points: at 2 points a frame it is reached in frame 50, at 1 point
    // in frame 100. The energy case is the one that stays in the intro long enough to see the
    // letters switch at frame 50.
    const Case cases[] = {{"loud beat in every frame", true, false, false, 50},
                          {"spectrum beat in every frame", false, true, false, 50},
                          {"energy beat in every frame", false, false, true, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Director d;
        d.state.options.latinText = false;
        for (int frame = 1; frame <= c.firstChange; ++frame) {
            const FramePlan plan = d.frame(c.loud, c.spectrum, c.energy);
            ASSERT_EQ(plan.sceneChanged, frame == c.firstChange) << "frame " << frame;
            if (frame < c.firstChange) {
                ASSERT_EQ(d.state.sceneKind, 8);
                // Latin letters while the counter is below 100 / 2.
                ASSERT_EQ(d.state.options.latinText, frame < 50) << "frame " << frame;
            }
        }
        EXPECT_NE(d.state.sceneKind, 8);
        // The rule no longer applies: what it left stays in force.
        const bool left = d.state.options.latinText;
        // Silent frames score nothing, so no further change can interfere. The loud and spectrum
        // cases keep the true written in frame 49; the energy case keeps the false written from
        // frame 50 on.
        for (int frame = 0; frame < 60; ++frame) {
            d.frame(false);
        }
        EXPECT_EQ(d.state.options.latinText, left);
    }
}

TEST(Director, IntroThroughTheWholePipeline) {
    // Loud audio in every frame: the first frame sees the step from the
    // zero start, every later one the same 256 differences of 0.5, so
    // loudBeat is set in every frame.
    PluginState state;
    initialise(state);
    AudioFrame audio;
    for (int i = 0; i < 256; ++i) {
        audio.waveform[0][i] = audio.waveform[1][i] = int16_t(i % 2 == 0 ? 0 : -32768);
    }
    std::vector<uint32_t> pixels(64 * 48);
    state.options.latinText = false;
    for (int frame = 1; frame <= 50; ++frame) {
        audio.timeStamp = 100000 + 33 * frame;
        renderFrame(state, pixels.data(), 64, 48, 64, &audio);
        // At 2 points a frame the total is 100 in frame 50, and it is not reset by the change: the
        // threshold moves up instead.
        ASSERT_EQ(state.scoreAccum, 2 * frame);
        ASSERT_EQ(state.sceneKind == 8, frame < 50) << "frame " << frame;
        ASSERT_EQ(state.scoreThreshold > 100, frame == 50) << "frame " << frame;
        // Frame 50 is included: the scene has left the intro by then, so the value from frame 49
        // stands.
        ASSERT_TRUE(state.options.latinText) << "frame " << frame;
    }
}

TEST(Director, ChangeDrawsInItsFixedOrder) {
    // Unit ranges by top bits: "1" at least 0.5, "0" below 0.5, "00" below
    // 0.25, "011" [0.375, 0.5), "11" at least 0.75, ...
    struct Case {
        const char* name;
        int32_t kindBefore;
        int32_t frameCounter;
        bool tintBefore;
        std::vector<Draw> draws;  // every draw the change must take, in order
        int32_t colourEvent;
        bool tintAfter;
        int32_t effect;
        int32_t kind;
        // Points added to the current total for the next change. Selectors 0, 1, 2 and 3 give 64,
        // 84, 96 and 160, but scatter forces 64, and leaving a busy kind for kind 0 gives 160
        // unless the effect is scatter.
        int64_t increment;
        int32_t thumbnails;  // (frameCounter mod 4) + 2 of the unsigned counter
    };
    // The expected kinds agree with trunc(7 u) for a unit value u: "1010" starts at 0.625, and 7 *
    // 0.625 = 4.375 gives kind 4. The selectors agree with trunc(3 u): "011" starts at 0.375, and
    // 1.125 gives 1. Kind 7 and selector 3 need u to reach 1, hence the case with the largest
    // value.
    const Case cases[] = {
        {"no colour event, blur, selector 1, intro to kind 3", 8, 50, true,
         {prefix("1"), prefix("0"), prefix("011"), prefix("1000")}, 0, true, 0, 3, 84, 4},
        {"colour event 1 cycling, row shift, selector 0, kind 6", 0, 7, false,
         {prefix("00001"), prefix("00"), prefix("1"), prefix("0"), prefix("00"), prefix("1110")}, 1, true, 1, 6, 64,
         5},
        {"colour event 2 not cycling, mosaic, selector 2, kind 0", 6, 8, true,
         {prefix("00110"), prefix("11"), prefix("1"), prefix("11"), prefix("111"), prefix("0"), prefix("11"),
          prefix("000")},
         2, false, 3, 0, 96, 2},
        {"colour event 3, scatter lasts 64 points whatever the selector", 7, 9, true,
         {prefix("01000"), prefix("1"), prefix("1"), prefix("11"), prefix("0"), prefix("11"), prefix("0101")}, 3,
         false, 2, 2, 64, 3},
        {"leaving a busy kind with the 0.7 draw gives kind 0 and 160", 3, 10, true,
         {prefix("1"), prefix("0"), prefix("00"), prefix("0")}, 0, true, 0, 0, 160, 4},
        {"leaving a busy kind with scatter gives kind 0 and 64", 1, 11, true,
         {prefix("1"), prefix("1"), prefix("11"), prefix("0"), prefix("011"), prefix("0")}, 0, true, 2, 0, 64, 5},
        {"a busy kind that stays draws its next kind", 5, -1, true,
         {prefix("1"), prefix("0"), prefix("011"), prefix("11"), prefix("1100")}, 0, true, 0, 5, 84, 5},
        {"the stronger fade takes all five effect draws", 8, INT_MIN, true,
         {prefix("1"), prefix("1"), prefix("11"), prefix("111"), prefix("1111"), Draw{}, prefix("00"),
          prefix("1010")},
         0, true, 4, 4, 64, 2},
        {"a colour draw of exactly 0 gives event 0 and still draws the tint", 8, 12, false,
         {exactly(0), prefix("00"), prefix("0"), prefix("00"), prefix("000")}, 0, true, 0, 0, 64, 2},
        // Draws within 0.002 of the limits 0.3, 0.5, 0.6, 0.75 and 0.7.
        {"just below the limits", 2, 14, true,
         {prefix("0100110010"), prefix("1"), prefix("1000000"), prefix("100110010"), prefix("011"),
          prefix("10110011000")},
         3, false, 1, 0, 160, 4},
        {"just above the limits", 4, 15, true,
         {prefix("0100110100"), prefix("1000000"), prefix("100110100"), prefix("101111"), prefix("11"),
          prefix("101100111"), prefix("1010")},
         0, true, 2, 4, 64, 5},
        {"the largest value gives selector 3 and kind 7", 8, 13, true,
         {prefix("1"), prefix("0"), exactly(4294967295u), exactly(4294967295u)}, 0, true, 0, 7, 160, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginState state;
        initialise(state);
        state.sceneKind = c.kindBefore;
        state.frameCounter = c.frameCounter;
        state.tintCycling = c.tintBefore;
        // Leftovers from an earlier change, so that a field the change fails to write shows up in
        // the cases that expect another value.
        state.colourEventKind = 2;
        state.effectKind = 3;
        state.xorColour = Rgb{31, 31, 31};
        state.scoreAccum = 1000;
        state.scoreThreshold = 1001;
        state.random = stateFor(c.draws);
        const Random start = state.random;
        FramePlan plan;
        plan.loudBeat = true;
        scoreBeats(state, plan);
        EXPECT_TRUE(plan.sceneChanged);
        EXPECT_EQ(plan.scoreRemaining, -1);  // taken before the new threshold
        EXPECT_TRUE(isBlack(state.xorColour));
        EXPECT_EQ(state.colourEventKind, c.colourEvent);
        EXPECT_EQ(state.tintCycling, c.tintAfter);
        EXPECT_EQ(state.effectKind, c.effect);
        EXPECT_EQ(state.sceneKind, c.kind);
        // The increment counts from the new total, 1000 + 2, and not from the old threshold of
        // 1001, so points beyond the threshold do not shorten the next scene.
        EXPECT_EQ(state.scoreThreshold, 1002 + c.increment);
        EXPECT_EQ(state.thumbnailCount, c.thumbnails);
        // Proves the exact number of draws: one too many or too few leaves a different generator
        // state even if all outcomes match.
        EXPECT_TRUE(sameState(state.random, advanced(start, int(c.draws.size()))));
    }
}

// Runs applyScene alone, with the change and the beats set by hand, so each row shows one scene
// kind's settings. Kind 12, which the director does not pick, behaves like kind 0.
TEST(Director, SceneKindSettings) {
    struct Case {
        int32_t kind;
        bool changed;
        bool loud;
        bool spectrum;
        // Matters for kind 4, whose zoom grows as the change comes nearer: 1.01 + 0.005 * (100 -
        // remaining), so 20 points left give 1.01 + 0.4 = 1.41. Outside 0 to 100, as with -2 and
        // 101, it stays at 1.01.
        int64_t remaining;
        double zoom;
        uint8_t fade;
        bool figure, ring, bars, thumbnails;
        double brightness;
        bool clear;
        int32_t effectAfter;  // effectKind is 3 before
        int32_t colourAfter;  // colourEventKind is 2 before
    };
    const Case cases[] = {
        {0, false, false, false, 50, 1.04, 0, true, true, true, false, 0.22, false, 3, 2},
        {0, false, true, false, 50, 1.09, 0, true, true, true, false, 0.22, false, 3, 2},
        {0, false, false, true, 50, 1.09, 0, true, true, true, false, 0.22, false, 3, 2},
        {8, false, false, false, 50, 1.04, 0, true, true, true, false, 0.22, false, 3, 2},
        {8, false, true, false, 50, 1.09, 0, true, true, true, false, 0.22, false, 3, 2},
        {12, true, false, false, 50, 1.04, 0, true, true, true, false, 0.22, false, 3, 2},
        {1, true, true, false, 50, 1.0, 4, true, true, true, false, 0.22, false, 3, 2},
        {2, false, false, false, 50, 0.96, 0, true, true, true, false, 0.22, false, 3, 2},
        {2, true, true, false, -1, 0.95, 0, true, true, true, false, 0.22, true, 3, 2},
        {3, false, true, false, 50, 1.0, 0, true, false, false, false, 0.55, false, 3, 2},
        {3, true, false, false, 0, 1.0, 0, true, false, false, false, 0.55, true, 3, 2},
        {4, false, false, false, 100, 1.01, 0, true, true, true, false, 0.22, false, 3, 2},
        {4, false, false, false, 20, 1.41, 0, true, true, true, false, 0.22, false, 3, 2},
        {4, false, false, false, 0, 1.51, 0, true, true, true, false, 0.22, false, 3, 2},
        {4, true, false, false, -2, 1.01, 0, true, true, true, false, 0.22, false, 3, 2},
        {4, false, false, false, 101, 1.01, 0, true, true, true, false, 0.22, false, 3, 2},
        {5, false, false, false, 50, 1.0 / 1.04, 0, true, true, true, false, 0.22, false, 3, 2},
        {6, true, true, false, 50, 1.0, 20, false, true, false, true, 0.22, false, 0, 2},
        {7, false, false, false, 50, 1.15, 0, true, true, true, false, 0.22, false, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " remaining " << c.remaining);
        PluginState state;
        initialise(state);
        state.sceneKind = c.kind;
        state.effectKind = 3;
        state.colourEventKind = 2;
        FramePlan plan;
        plan.sceneChanged = c.changed;
        plan.loudBeat = c.loud;
        plan.spectrumBeat = c.spectrum;
        plan.scoreRemaining = c.remaining;
        // Stale values: the stage sets every field itself.
        plan.drawFigure = plan.drawWaveRing = plan.drawSpectrumBars = !c.figure;
        plan.drawThumbnails = !c.thumbnails;
        plan.fadeAmount = 99;
        state.zoomFactor = 3.0;
        applyScene(state, plan);
        // Compared within a few units in the last place, because a zoom computed in steps, such as
        // 1.41 for kind 4, need not equal the decimal literal bit for bit.
        EXPECT_DOUBLE_EQ(state.zoomFactor, c.zoom);
        EXPECT_EQ(plan.fadeAmount, c.fade);
        EXPECT_EQ(plan.drawFigure, c.figure);
        EXPECT_EQ(plan.drawWaveRing, c.ring);
        EXPECT_EQ(plan.drawSpectrumBars, c.bars);
        EXPECT_EQ(plan.drawThumbnails, c.thumbnails);
        EXPECT_EQ(plan.figureBrightness, c.brightness);
        EXPECT_EQ(plan.clearScreen, c.clear);
        EXPECT_EQ(state.effectKind, c.effectAfter);
        EXPECT_EQ(state.colourEventKind, c.colourAfter);
    }
}

// In kind 5 the toggle picks the direction: set, the zoom is 1.04; clear, it is the reciprocal. It
// flips in a frame that has a spectrum beat and an odd beat count, and otherwise holds, so the
// direction survives from frame to frame.
TEST(Director, KindFivePulsesWithOddSpectrumBeats) {
    struct Case {
        int32_t kind;
        bool toggleBefore;
        bool spectrumBeat;
        // The sign matters for the parity test: in C++ -1 % 2 is -1, so comparing the remainder
        // with 1 would miss a wrapped odd count.
        int32_t beatCount;  // already counting this frame's beat
        bool toggleAfter;
        double zoom;
    };
    const Case cases[] = {
        {5, false, false, 1, false, 1.0 / 1.04},  // the first kind-5 scene after load zooms out
        {5, false, true, 1, true, 1.04},
        {5, true, true, 1, false, 1.0 / 1.04},
        {5, false, true, 2, false, 1.0 / 1.04},  // even count: no flip
        {5, true, true, 2, true, 1.04},
        {5, false, true, -1, true, 1.04},        // a wrapped count is still odd
        {0, false, true, 1, false, 1.09},        // the rule belongs to kind 5 alone
        {8, true, true, 3, true, 1.09},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " count " << c.beatCount);
        PluginState state;
        initialise(state);
        state.sceneKind = c.kind;
        state.pulseToggle = c.toggleBefore;
        state.spectrumBeatCount = c.beatCount;
        FramePlan plan;
        plan.spectrumBeat = c.spectrumBeat;
        applyScene(state, plan);
        EXPECT_EQ(state.pulseToggle, c.toggleAfter);
        EXPECT_EQ(state.zoomFactor, c.zoom);
    }
    EXPECT_EQ(1.0 / 1.04, 0.9615384615384615);
}

// For counter 10 the byte is number 1, value 7, and 7 mod 3 = 1 picks green; for counter 11 it is
// number 2, value 5, and 5 mod 3 = 2 picks blue. Event 1 puts that channel into the XOR colour,
// event 3 leaves it as the sole tint, and event 2 ignores the byte.
TEST(Director, ColourEventsOnAChange) {
    // Byte n = (frameCounter mod 2) + 1 of the second channel, as the host
    // lays it out: byte 1 is the high byte of sample 0, byte 2 the low byte
    // of sample 1. k = byte mod 3 picks red, green or blue.
    struct Case {
        int32_t colourEvent;
        int32_t frameCounter;
        Rgb xorAfter;
        bool red, green, blue;
        int32_t effectAfter;  // effectKind is 3 before
    };
    // Sample 0 = 0x0705 (byte 1 = 7, k = 1), sample 1 = 0x1105 (byte 2 = 5, k = 2).
    const Case cases[] = {
        {1, 10, {0, 255, 0}, true, true, true, 3},
        {1, 11, {0, 0, 255}, true, true, true, 3},
        {1, -1, {0, 0, 255}, true, true, true, 3},  // wrapped counter: 2^32 - 1 is odd
        {1, INT_MIN, {0, 255, 0}, true, true, true, 3},
        {2, 10, {31, 31, 31}, true, true, true, 0},
        {3, 10, {0, 0, 0}, false, true, false, 3},  // byte 7: a green-only picture
        {3, 11, {0, 0, 0}, false, false, true, 3},
        {0, 10, {0, 0, 0}, true, true, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "event " << c.colourEvent << " counter " << c.frameCounter);
        PluginState state;
        initialise(state);
        AudioFrame audio;
        audio.waveform[1][0] = 0x0705;
        audio.waveform[1][1] = 0x1105;
        state.colourEventKind = c.colourEvent;
        state.effectKind = 3;
        state.frameCounter = c.frameCounter;
        state.tintRed = state.tintGreen = state.tintBlue = true;
        // With cycling off the tint wheel stands still, so a changed tint can come only from the
        // event itself.
        state.tintCycling = false;
        FramePlan plan;
        plan.sceneChanged = true;
        applyColourEvent(state, plan, audio);
        EXPECT_EQ(state.xorColour, c.xorAfter);
        EXPECT_EQ(state.tintRed, c.red);
        EXPECT_EQ(state.tintGreen, c.green);
        EXPECT_EQ(state.tintBlue, c.blue);
        EXPECT_EQ(state.effectKind, c.effectAfter);
        // Without a change nothing is set.
        state.xorColour = Rgb{};
        plan.sceneChanged = false;
        applyColourEvent(state, plan, audio);
        EXPECT_TRUE(isBlack(state.xorColour));
    }
}

// Tries every tint against every gate, so the step and the condition for taking it are checked
// independently.
TEST(Director, TintWheel) {
    struct Tint {
        bool red, green, blue;
    };
    struct Case {
        Tint before, after;
    };
    // The first six rows form a closed ring, from red through yellow, green, cyan, blue and
    // magenta back to red. White enters it at cyan by losing red, and black stays black, so a
    // picture without any tint is never relit by the wheel.
    const Case wheel[] = {
        {{true, false, false}, {true, true, false}},   {{true, true, false}, {false, true, false}},
        {{false, true, false}, {false, true, true}},   {{false, true, true}, {false, false, true}},
        {{false, false, true}, {true, false, true}},   {{true, false, true}, {true, false, false}},
        {{true, true, true}, {false, true, true}},     {{false, false, false}, {false, false, false}},
    };
    // 2^31 + 8 is a multiple of 17 as an unsigned count, not as a signed one.
    const int32_t wrappedMultiple = int32_t(2147483656u);
    // A step needs three things at once: colour event 3, cycling switched on, and an unsigned
    // frame counter divisible by 17. Counter 0 counts as divisible.
    struct Gate {
        int32_t colourEvent;
        bool cycling;
        int32_t frameCounter;
        bool steps;
    };
    // The last gate is the mirror image of wrappedMultiple: -17 is a multiple as a signed number,
    // but as an unsigned count it is 2^32 - 17, which leaves remainder 1.
    const Gate gates[] = {{3, true, 34, true}, {3, true, 0, true},  {3, true, wrappedMultiple, true},
                          {3, true, 35, false}, {3, false, 34, false}, {1, true, 34, false},
                          {3, true, -17, false}};
    for (const Gate& g : gates) {
        for (const Case& c : wheel) {
            SCOPED_TRACE(testing::Message() << "counter " << g.frameCounter << " tint " << c.before.red
                                            << c.before.green << c.before.blue);
            PluginState state;
            initialise(state);
            state.colourEventKind = g.colourEvent;
            state.tintCycling = g.cycling;
            state.frameCounter = g.frameCounter;
            state.tintRed = c.before.red;
            state.tintGreen = c.before.green;
            state.tintBlue = c.before.blue;
            FramePlan plan;
            applyColourEvent(state, plan, AudioFrame{});
            const Tint expected = g.steps ? c.after : c.before;
            EXPECT_EQ(state.tintRed, expected.red);
            EXPECT_EQ(state.tintGreen, expected.green);
            EXPECT_EQ(state.tintBlue, expected.blue);
        }
    }
}

TEST(Director, GreenTintCyclesToGreenAndBlue) {
    // A change in frame 30 with colour event 3 and tint cycling, waveform
    // byte 7: green only until frame 34, the next multiple of 17.
    Director d;
    d.audio.waveform[1][0] = 0x0700;
    // The next frame is number 30, an even one, so byte 1 of the waveform is used: 7, which picks
    // green. Its loud beat lifts the score from 500 to the threshold of 502.
    d.state.frameCounter = 29;
    d.state.scoreAccum = 500;
    d.state.scoreThreshold = 502;
    d.state.sceneKind = 0;
    // Five draws in order: colour event 3, cycling on, no effect, selector 0 and kind 0. Starting
    // from kind 0 avoids the 0.7 draw, which would otherwise take the fifth value.
    d.state.random = stateFor({prefix("01000"), prefix("00"), prefix("0"), prefix("00"), prefix("000")});
    const FramePlan plan = d.frame(true);
    ASSERT_TRUE(plan.sceneChanged);
    ASSERT_EQ(d.state.colourEventKind, 3);
    ASSERT_TRUE(d.state.tintCycling);
    // Each pass checks the frame already played and then plays the next one in silence, so the
    // score stands still and no second change can overwrite the tint.
    for (int frame = 30; frame <= 35; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(d.state.tintRed);
        EXPECT_TRUE(d.state.tintGreen);
        EXPECT_EQ(d.state.tintBlue, frame >= 34);
        d.frame(false);
    }
}

// With visual effects off the scores and draws go on as usual, but their results are overridden in
// every frame by kind 0, no colour event and no effect.
TEST(Director, WithoutVisualEffectsEveryFrameIsThePlainScene) {
    struct Case {
        double zoomSpeed;
        bool forward;
        // Zooming forward gives 1 minus the speed, 1 - 0.3 = 0.7, and reverse gives 1 plus it,
        // 1.3. At speed 0 both directions give 1.0, and the picture fades by 10 instead.
        double zoom;
        uint8_t fade;
    };
    const Case cases[] = {{0.3, true, 0.7, 0}, {0.3, false, 1.3, 0}, {0.0, true, 1.0, 10}, {0.0, false, 1.0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoomSpeed << (c.forward ? " forward" : " reverse"));
        Director d;
        d.state.options.visualFx = false;
        d.state.options.zoomSpeed = c.zoomSpeed;
        d.state.options.zoomForward = c.forward;
        d.state.xorColour = Rgb{0, 255, 0};  // set before the switch
        d.state.options.latinText = false;
        int changes = 0;
        for (int frame = 1; frame <= 400; ++frame) {
            const Random before = d.state.random;
            const FramePlan plan = d.frame(true);
            // The director still fires and draws.
            ASSERT_EQ(sameState(d.state.random, before), !plan.sceneChanged);
            changes += plan.sceneChanged ? 1 : 0;
            // An XOR colour left over from before the switch lasts until the first change, where
            // scoreBeats blackens it. After that no event can set it again.
            if (changes == 0) {
                ASSERT_EQ(d.state.xorColour, (Rgb{0, 255, 0}));
            } else {
                ASSERT_TRUE(isBlack(d.state.xorColour));  // events are off
            }
            ASSERT_EQ(d.state.sceneKind, 0);
            ASSERT_EQ(d.state.colourEventKind, 0);
            ASSERT_EQ(d.state.effectKind, 0);
            ASSERT_EQ(d.state.zoomFactor, c.zoom);
            ASSERT_EQ(plan.fadeAmount, c.fade);
            ASSERT_FALSE(plan.clearScreen);
        }
        // The first change falls in frame 50. The largest increment, 160 points, takes 80 loud
        // frames, so the next changes come by frames 130, 210 and 290 at the latest, well inside
        // the 400 played.
        EXPECT_GE(changes, 4);
        EXPECT_FALSE(d.state.options.latinText);  // the intro rule never ran
    }
}

}  // namespace
}  // namespace glimmerdot
