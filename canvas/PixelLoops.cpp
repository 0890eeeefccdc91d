// The choice of the pixel-loop table, made once when the library loads.
//
// x86 builds always have SSE2 (the 32-bit Windows build is compiled for
// it); AVX2 is taken where the processor has it, and AVX-512 (F and BW)
// on top of it, unless the build is configured with GLIMMERDOT_SSE2_ONLY
// to check the SSE2 loops on their own. 64-bit ARM always has NEON.
#include "canvas/PixelLoops.h"

#if defined(__SSE2__)
#include "canvas/x86/X86Loops.h"
#endif
#if defined(__aarch64__)
#include "canvas/arm/NeonLoops.h"
#endif

namespace glimmerdot {

namespace {

const PixelLoops plain;

std::vector<const PixelLoops*> buildAvailable() {
    std::vector<const PixelLoops*> tables{&plain};
#if defined(__SSE2__)
    tables.push_back(&sse2Loops());
#endif
#if defined(GLIMMERDOT_AVX2)
    if (haveAvx2()) {
        tables.push_back(&avx2Loops());
    }
    if (haveAvx512()) {
        tables.push_back(&avx512Loops());
    }
#endif
#if defined(__aarch64__)
    tables.push_back(&neonLoops());
#endif
    return tables;
}

const std::vector<const PixelLoops*>& available() {
    static const std::vector<const PixelLoops*> tables = buildAvailable();
    return tables;
}

const PixelLoops* active = nullptr;

// Chosen during the library's static initialisation, before any entry
// point can run.
[[maybe_unused]] const bool chosenAtLoad = (pixelLoops(), true);

}  // namespace

const PixelLoops& pixelLoops() {
    if (active == nullptr) {
        active = available().back();
    }
    return *active;
}

std::vector<const PixelLoops*> availablePixelLoops() { return available(); }

void usePixelLoops(const PixelLoops& loops) { active = &loops; }

}  // namespace glimmerdot
