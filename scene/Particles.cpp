// Particles: the draw of new values (five generator values per particle,
// always in the same order) and the per-frame flight.
//
// Every frame a particle's distance is multiplied by its growth factor;
// once it reaches 1.5 the particle is reborn with fresh values and drawn at
// its new place in the same frame. Directions and the disc centre come
// from the largest circle table.
#include "scene/Particles.h"

#include <cstdint>

#include "canvas/Primitives.h"

namespace glimmerdot {

void drawParticle(Particle& particle, Random& random, uint32_t& particleCursor, uint32_t n) {
    // r * (c / (2^32 - 1)) + a for each range; the direction step is the
    // small-integer conversion trunc(u * n), which gives n (and so a step
    // of a whole turn) only for the largest value.
    particle.distance = scaledUnit(randomU32(random), 0.01, 0.005);
    particle.radiusFactor = scaledUnit(randomU32(random), 0.0025, 0.0025);
    const uint8_t g = uint8_t(int32_t(scaledUnit(randomU32(random), 0.5, 0.5) * 255));
    particle.grey = Rgb{g, g, g};
    const uint32_t d = uint32_t(unitValue(randomU32(random)) * n);
    particleCursor = (particleCursor + d) % n;
    particle.angleIndex = particleCursor;
    particle.growth = scaledUnit(randomU32(random), 0.1, 1.02);
}

std::array<Particle, particleCount> makeParticles(Random& random, uint32_t& particleCursor, uint32_t n) {
    std::array<Particle, particleCount> particles;
    for (Particle& p : particles) {
        drawParticle(p, random, particleCursor, n);
    }
    return particles;
}

namespace {

// A particle is reborn once its distance reaches this, well past the edge.
constexpr double rebirthDistance = 1.5;

// Below the rebirth distance a disc centre lies less than a quarter of the
// screen outside each edge, so with the largest canvas the conversion to
// 32 bits cannot overflow.
static_assert(maxCanvasPixels + maxCanvasPixels / 4 < uint64_t(INT32_MAX));

// While the spectrum reports a hit every particle turns by 1/80 of the
// table (2 entries, 3.6 degrees) a frame and moves 4 % faster.
constexpr double hitTurnShare = 0.0125;
constexpr double hitSpeed = 1.04;

}  // namespace

void particleStage(Canvas& screen, const FramePlan& plan, std::array<Particle, particleCount>& particles,
                   Random& random, uint32_t& particleCursor, const CircleTable& table) {
    screen.blendMode = Add;
    const uint32_t n = uint32_t(table.count);
    const uint32_t turn = plan.spectrumHit ? uint32_t(double(n) * 1.0 * hitTurnShare) : 0u;
    const double speed = plan.spectrumHit ? hitSpeed : 1.0;
    const double w = double(screen.width);
    const double h = double(screen.height);

    for (Particle& p : particles) {
        p.distance = (speed * p.distance) * p.growth;
        if (p.distance >= rebirthDistance) {
            // Reborn near the centre and drawn there in this frame; the
            // generator is called only here.
            drawParticle(p, random, particleCursor, n);
        } else {
            p.angleIndex = (p.angleIndex + turn) % n;
        }
        // The distance is below 1.5 here (see rebirthDistance). Discs
        // partly or wholly off the screen are clipped by fillCircle.
        const uint32_t a = p.angleIndex;
        const int32_t cx = int32_t(((table.cosines[a] * p.distance + 1) * 0.5) * w);
        const int32_t cy = int32_t(h * ((table.sines[a] * p.distance + 1) * 0.5));
        const int32_t radius = int32_t((p.radiusFactor * p.distance) * w);
        fillCircle(screen, cx, cy, radius, p.grey);
    }
}

}  // namespace glimmerdot
