// The nearest-pixel zoom about the centre of the canvas, merged into the
// picture with a per-byte maximum so that bright content leaves trails.
//
// Destination pixels are addressed by their distances (i, j) from the
// centre: hx = (W - 1) / 2, hy = (H - 1) / 2, and for an even width the
// right half starts at column hx + 1 (likewise rows). A table of source
// distances (the offset map) turns each destination distance into a
// source distance in 1/256 pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/Canvas.h"

namespace glimmerdot {

// Source distance for destination distance i: v = trunc(256 * i * s),
// whole[i] = v >> 8 and frac[i] = v & 255. For the shrinking zoom, mx and
// my are the largest i with whole[i] < hx and whole[i] < hy (0 if none).
struct OffsetMap {
    std::vector<int32_t> whole;
    std::vector<int32_t> frac;
    int32_t mx = 0;
    int32_t my = 0;
};

// s = 0.5 / (f - 0.5) for f > 1: the picture grows by 1 / s = 2f - 1.
double zoomInScale(double factor);
// s = 2 / f - 1 for 0 < f <= 1: the picture shrinks by s.
double zoomOutScale(double factor);

// The table for distances 0 .. max(hx, hy). With `shrinking` set, building
// stops at the first i past both mx and my. Entries whose source lies
// beyond both hx and hy are stored as max(hx, hy) + 1 whole pixels, so
// that a huge scale converts no out-of-range value; such entries are
// never used as sources.
OffsetMap offsetMap(double scale, int32_t hx, int32_t hy, bool shrinking);

// One merged pixel: bytes 0 to 2 take the larger of a's and b's; byte 3
// is a's.
inline uint32_t zoomMergePixel(uint32_t a, uint32_t b) {
    uint32_t out = a & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t x = (a >> shift) & 0xFFu;
        const uint32_t y = (b >> shift) & 0xFFu;
        out |= (x > y ? x : y) << shift;
    }
    return out;
}

// factor > 1 runs zoomIn, otherwise zoomOut. A factor that is not finite,
// or a canvas of width or height 0, leaves the canvas unchanged. Byte 3 is
// never changed and the blend mode is not used.
//
// In bands (more than one, and a `spare` canvas given), the rows are
// written into the spare canvas's block from the old picture, in any
// order, and the blocks are then exchanged; in one band the zoom works in
// place. The bytes are the same either way.
void zoom(Canvas& canvas, double factor, const Bands& bands = {}, Canvas* spare = nullptr);

// For factor > 1 (otherwise nothing): every pixel takes the per-byte
// maximum of itself and its source nearer the centre.
void zoomIn(Canvas& canvas, double factor, const Bands& bands = {}, Canvas* spare = nullptr);

// For 0 < factor <= 1 (otherwise nothing): pixels whose source lies inside
// the picture take the per-byte maximum of themselves and their source
// farther out; then a border band one pixel wider than the unmerged border
// is faded by 10.
void zoomOut(Canvas& canvas, double factor, const Bands& bands = {}, Canvas* spare = nullptr);

}  // namespace glimmerdot
