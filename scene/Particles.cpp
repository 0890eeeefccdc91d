// Particles.
#include "scene/Particles.h"

#include "plugin/PluginState.h"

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

void particleStage(PluginState&, const FramePlan&) {}

}  // namespace glimmerdot
