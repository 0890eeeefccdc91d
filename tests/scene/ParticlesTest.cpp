#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "core/FramePlan.h"
#include "plugin/PluginState.h"
#include "scene/Particles.h"

namespace glimmerdot {
namespace {

using Pixel = std::pair<int, int>;

bool sameState(const Random& a, const Random& b) { return a.s1 == b.s1 && a.s2 == b.s2 && a.s3 == b.s3; }

// The stage on the records of the state that it reads and moves.
void fly(PluginState& state, const FramePlan& plan) {
    particleStage(state.screen, plan, state.particles, state.random, state.particleCursor,
                  *state.largestCircleTable);
}

// A 320 x 240 screen with every particle parked where it neither draws
// nor is reborn: distance 1.4 to the right (centre x = 1.2 * 320 = 384),
// growth 1.0, so 1.4 or, while turning, 1.456 after the move.
struct Field {
    PluginState state;
    FramePlan plan;
    Field(int32_t w = 320, int32_t h = 240) {
        setSize(state.screen, w, h);
        for (Particle& p : state.particles) {
            p = Particle{1.4, 0.0025, Rgb{255, 255, 255}, 0, 1.0};
        }
    }
};

// The values a particle must take from the next five draws, worked out
// from the ranges with the folded constants (multipliers c / (2^32 - 1)).
struct Expected {
    double distance, radiusFactor, growth;
    uint8_t grey;
    uint32_t angleIndex;
};
Expected nextDraw(Random& g, uint32_t& cursor) {
    Expected e{};
    e.distance = randomU32(g) * 2.3283064370807973e-12 + 0.005;
    e.radiusFactor = randomU32(g) * 5.820766092701993e-13 + 0.0025;
    e.grey = uint8_t(int((randomU32(g) * 1.1641532185403987e-10 + 0.5) * 255));
    cursor = (cursor + uint32_t(randomU32(g) * 2.3283064370807974e-10 * 200)) % 200;
    e.angleIndex = cursor;
    e.growth = randomU32(g) * 2.3283064370807976e-11 + 1.02;
    return e;
}

void expectDrawn(const Particle& p, const Expected& e) {
    EXPECT_EQ(p.distance, e.distance);
    EXPECT_EQ(p.radiusFactor, e.radiusFactor);
    EXPECT_EQ(p.growth, e.growth);
    EXPECT_EQ(p.grey, (Rgb{e.grey, e.grey, e.grey}));
    EXPECT_EQ(p.angleIndex, e.angleIndex);
}

TEST(Particles, MoveTurnAndRebirth) {
    struct Case {
        bool hit;
        double distance, growth;
        uint32_t angle;
        bool reborn;
        double movedDistance;  // when not reborn
        uint32_t movedAngle;
    };
    const Case cases[] = {
        {false, 1.4, 1.1, 10, true, 0, 0},              // 1.54
        {false, 1.36, 1.1, 10, false, 1.496, 10},       // still drawn, centre off the screen
        {false, 1.5, 1.0, 10, true, 0, 0},              // exactly 1.5 is reborn
        {true, 0.5, 1.05, 199, false, 0.546, 1},        // 1.04 * 0.5 * 1.05; 199 + 2 wraps to 1
        {true, 1.4, 1.03, 5, false, 1.499680, 7},       // 1.456 * 1.03, just below
        {true, 1.45, 1.0, 5, true, 0, 0},               // 1.508
        {false, 0.01, 1.12, 198, false, 0.0112, 198},   // no turn without a hit
    };
    for (const Case& k : cases) {
        Field f;
        Particle& p = f.state.particles[42];
        p = Particle{k.distance, 0.004, Rgb{200, 200, 200}, k.angle, k.growth};
        f.plan.spectrumHit = k.hit;
        Random expected = f.state.random;
        uint32_t cursor = f.state.particleCursor;
        fly(f.state, f.plan);
        if (k.reborn) {
            expectDrawn(p, nextDraw(expected, cursor));
            EXPECT_EQ(f.state.particleCursor, cursor);
        } else {
            EXPECT_NEAR(p.distance, k.movedDistance, 1e-12);
            EXPECT_EQ(p.angleIndex, k.movedAngle);
        }
        // Only a rebirth draws, five values per particle.
        EXPECT_TRUE(sameState(f.state.random, expected)) << k.distance << " " << k.growth;
        // The parked particles moved and turned but none was reborn.
        EXPECT_EQ(f.state.particles[0].distance, k.hit ? 1.4 * 1.04 : 1.4);
        EXPECT_EQ(f.state.particles[0].angleIndex, k.hit ? 2u : 0u);
    }
}

TEST(Particles, RebirthsDrawInParticleOrderAndShowAtOnce) {
    Field f;
    f.state.particles[3].distance = 1.6;
    f.state.particles[7].distance = 1.6;
    Random g = f.state.random;
    uint32_t cursor = f.state.particleCursor;
    const Expected first = nextDraw(g, cursor);
    const Expected second = nextDraw(g, cursor);
    f.state.screen.blendMode = Xor;
    fly(f.state, f.plan);
    expectDrawn(f.state.particles[3], first);
    expectDrawn(f.state.particles[7], second);
    EXPECT_TRUE(sameState(f.state.random, g));
    // Both are drawn at their new places near the centre; the radius
    // factor times a distance below 0.015 is far below one pixel, so each
    // is the single pixel at its centre.
    const CircleTable& table = f.state.circleTable;
    for (const Expected& e : {first, second}) {
        const int x = int(((table.cosines[e.angleIndex] * e.distance + 1) * 0.5) * 320);
        const int y = int(240 * ((table.sines[e.angleIndex] * e.distance + 1) * 0.5));
        EXPECT_NEAR(x, 160, 3);
        EXPECT_NEAR(y, 120, 2);
        EXPECT_GE(f.state.screen.pixel(x, y)[0], e.grey);
    }
}

TEST(Particles, DiscsAtTheirPlacesAddedAndClipped) {
    struct Case {
        uint32_t angle;
        double distance, growth, radiusFactor;
        std::vector<Pixel> disc;  // pixels on the screen, each blended once
    };
    const std::vector<Case> cases = {
        // 0.66 to the right: x = trunc(0.83 * 320) = 265, y = 120,
        // radius trunc(0.005 * 0.66 * 320) = 1.
        {0, 0.6, 1.1, 0.005, {{265, 119}, {265, 121}, {264, 120}, {265, 120}, {266, 120}}},
        // Downward: x = 160, y = trunc(240 * 0.83) = 199.
        {50, 0.6, 1.1, 0.005, {{160, 198}, {160, 200}, {159, 199}, {160, 199}, {161, 199}}},
        // Centre just off the right edge (x = trunc(1.0025 * 320) = 320),
        // radius 1: only the left end of its centre row shows.
        {0, 1.005, 1.0, 0.005, {{319, 120}}},
        // 1.496 to the left: centre x = -79, radius 2, wholly clipped.
        {100, 1.36, 1.1, 0.005, {}},
    };
    for (const Case& k : cases) {
        Field f;
        f.state.screen.blendMode = Copy;
        fill(f.state.screen, 5, 6, 7);
        f.state.screen.blendMode = Xor;  // the stage sets Add itself
        f.state.particles[10] = Particle{k.distance, k.radiusFactor, Rgb{200, 201, 202}, k.angle, k.growth};
        fly(f.state, f.plan);
        const std::set<Pixel> disc(k.disc.begin(), k.disc.end());
        for (int32_t y = 0; y < 240; ++y) {
            for (int32_t x = 0; x < 320; ++x) {
                const uint8_t* p = f.state.screen.pixel(x, y);
                const Rgb expected = disc.count({x, y}) ? Rgb{205, 207, 209} : Rgb{5, 6, 7};
                ASSERT_EQ(Rgb(p[0], p[1], p[2]), expected) << "angle " << k.angle << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(f.state.screen.blendMode, uint32_t(Add));
    }
}

TEST(Particles, AnyScreenSizeIsSafe) {
    // Many frames with rebirths and turns on tiny and lopsided screens; the
    // sanitizer build checks every access.
    const int32_t sizes[][2] = {{1, 1}, {2, 1}, {1, 500}, {500, 1}, {3, 2}};
    for (const auto& s : sizes) {
        PluginState state;
        setSize(state.screen, s[0], s[1]);
        FramePlan plan;
        for (int frame = 0; frame < 300; ++frame) {
            plan.spectrumHit = frame % 3 == 0;
            fly(state, plan);
        }
        for (const Particle& p : state.particles) {
            EXPECT_LT(p.distance, 1.5);
            EXPECT_LT(p.angleIndex, 200u);
        }
    }
}

}  // namespace
}  // namespace glimmerdot
