// Small canvases for the whole-frame effect tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "canvas/Canvas.h"
#include "canvas/PixelLoops.h"

namespace glimmerdot::fixtures {

// Every byte random, the spare byte included.
inline Canvas randomCanvas(int32_t w, int32_t h, uint32_t seed) {
    Canvas c;
    setSize(c, w, h);
    std::mt19937 gen(seed);
    for (size_t i = 0; i < c.pixelCount(); ++i) {
        c.words()[i] = gen();
    }
    return c;
}

// One word everywhere.
inline Canvas solidCanvas(int32_t w, int32_t h, uint32_t word) {
    Canvas c;
    setSize(c, w, h);
    for (size_t i = 0; i < c.pixelCount(); ++i) {
        c.words()[i] = word;
    }
    return c;
}

inline Canvas copyOf(const Canvas& from) {
    Canvas c;
    setSize(c, from.width, from.height);
    for (size_t i = 0; i < c.pixelCount(); ++i) {
        c.words()[i] = from.words()[i];
    }
    return c;
}

inline std::vector<uint32_t> wordsOf(const Canvas& c) {
    return std::vector<uint32_t>(c.words(), c.words() + c.pixelCount());
}

inline uint32_t word(uint8_t r, uint8_t g, uint8_t b, uint8_t spare = 0) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(spare) << 24;
}

inline uint8_t byteAt(const Canvas& c, int32_t x, int32_t y, int channel) {
    return uint8_t(c.words()[size_t(y) * size_t(c.width) + size_t(x)] >> (8 * channel));
}

// Index of the first differing word, or -1.
inline int64_t firstDifference(const Canvas& a, const Canvas& b) {
    for (size_t i = 0; i < a.pixelCount(); ++i) {
        if (a.words()[i] != b.words()[i]) {
            return int64_t(i);
        }
    }
    return -1;
}

// Runs body once with each pixel-loop table this build can run here (the
// plain one, SSE2 and AVX2, or NEON), then goes back to the chosen one.
template <class Body>
void forEachPixelLoops(Body body) {
    const PixelLoops& chosen = pixelLoops();
    for (const PixelLoops* loops : availablePixelLoops()) {
        SCOPED_TRACE(loops->name);
        usePixelLoops(*loops);
        body();
    }
    usePixelLoops(chosen);
}

}  // namespace glimmerdot::fixtures
