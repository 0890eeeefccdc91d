// Particles: a hundred grey discs flying outward from the centre, reborn
// near it with fresh random values once they are well past the edge.
#pragma once

#include <array>
#include <cstdint>

#include "canvas/Canvas.h"
#include "core/FramePlan.h"
#include "core/Random.h"
#include "scene/CircleTable.h"

namespace glimmerdot {

constexpr int32_t particleCount = 100;

struct Particle {
    double distance = 0.0;      // 1.0 = half the screen width / height
    double radiusFactor = 0.0;  // disc radius per unit distance, of the width
    Rgb grey;                   // three equal bytes, 127 .. 255
    uint32_t angleIndex = 0;    // direction, an index into the circle table
    double growth = 0.0;        // factor applied to distance every frame
};

// Gives one particle new values from five draws r1 .. r5; n is the size of
// the largest circle table.
void drawParticle(Particle& particle, Random& random, uint32_t& particleCursor, uint32_t n);

// The start values at load: every particle in index order, five draws each.
std::array<Particle, particleCount> makeParticles(Random& random, uint32_t& particleCursor, uint32_t n);

// Moves, rebirths and draws every particle (blend mode Add); directions
// come from `table`, the largest circle table.
void particleStage(Canvas& screen, const FramePlan& plan, std::array<Particle, particleCount>& particles,
                   Random& random, uint32_t& particleCursor, const CircleTable& table);

}  // namespace glimmerdot
