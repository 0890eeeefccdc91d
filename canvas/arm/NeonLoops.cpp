// The NEON table.
#include "canvas/arm/NeonLoops.h"

#if defined(__aarch64__)

namespace glimmerdot {

namespace {

// Binds each entry to its four-pixel NEON loop; a signature changed in the neon namespace must
// still fit the member assigned here.
PixelLoops makeNeon() {
    PixelLoops t;
    t.name = "neon";
    t.blendSpan = neon::blendSpan;
    t.blitSpan = neon::blitSpan;
    t.tintSpan = neon::tintSpan;
    t.hostOrderSpan = neon::hostOrderSpan;
    t.blur = neon::blur;
    t.zoomMerge = neon::zoomMerge;
    t.fadeSpan = neon::fadeSpan;
    t.warpSpan = neon::warpSpan;
    t.mosaicQuads = neon::mosaicQuads;
    t.mosaicAccumulate = neon::mosaicAccumulate;
    t.mosaicBandSums = neon::mosaicBandSums;
    t.mosaicStore = neon::mosaicStore;
    t.scatterGroups = neon::scatterGroups;
    return t;
}

}  // namespace

const PixelLoops& neonLoops() {
    // Built once, on the first call, even if threads race to it; every caller then shares this one
    // constant table by reference.
    static const PixelLoops table = makeNeon();
    return table;
}

}  // namespace glimmerdot

#endif
