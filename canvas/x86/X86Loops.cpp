// The SSE2, AVX2 and AVX-512 tables. Where AVX2 has no loop of its own
// the AVX2 table takes the SSE2 one, and the AVX-512 table the AVX2 one;
// the wider loops finish their rows' tails with the narrower ones.
#include "canvas/x86/X86Loops.h"

#if defined(__SSE2__)

namespace glimmerdot {

namespace {

PixelLoops makeSse2() {
    PixelLoops t;
    t.name = "sse2";
    t.blendSpan = sse2::blendSpan;
    t.blitSpan = sse2::blitSpan;
    t.tintSpan = sse2::tintSpan;
    t.blur = sse2::blur;
    t.zoomMerge = sse2::zoomMerge;
    t.fadeSpan = sse2::fadeSpan;
    t.warpSpan = sse2::warpSpan;
    t.mosaicQuads = sse2::mosaicQuads;
    t.mosaicAccumulate = sse2::mosaicAccumulate;
    return t;
}

#if defined(GLIMMERDOT_AVX2)
PixelLoops makeAvx2() {
    PixelLoops t = makeSse2();
    t.name = "avx2";
    t.tintSpan = avx2::tintSpan;
    t.hostOrderSpan = avx2::hostOrderSpan;
    t.blur = avx2::blur;
    t.zoomMerge = avx2::zoomMerge;
    t.zoomGroupSize = 8;
    t.warpSpan = avx2::warpSpan;
    t.mosaicBandSums = avx2::mosaicBandSums;
    t.mosaicStore = avx2::mosaicStore;
    t.scatterGroups = avx2::scatterGroups;
    return t;
}

PixelLoops makeAvx512() {
    PixelLoops t = makeAvx2();
    t.name = "avx512";
    t.warpSpan = avx512::warpSpan;
    return t;
}
#endif

}  // namespace

const PixelLoops& sse2Loops() {
    static const PixelLoops table = makeSse2();
    return table;
}

#if defined(GLIMMERDOT_AVX2)
const PixelLoops& avx2Loops() {
    static const PixelLoops table = makeAvx2();
    return table;
}

const PixelLoops& avx512Loops() {
    static const PixelLoops table = makeAvx512();
    return table;
}
#endif

}  // namespace glimmerdot

#endif
