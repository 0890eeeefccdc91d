// Placeholders until the whole-frame effects are written: they leave the
// canvas unchanged.
#include "canvas/Blur.h"
#include "canvas/Effects.h"

namespace glimmerdot {

void blur(Canvas&, BlurFilter&) {}
void zoom(Canvas&, double) {}
void warp(Canvas&, double) {}
int32_t warpStep(double) { return 0; }
void scatter(Canvas&, Scatter&, Random&) {}
void mosaic(Canvas&, uint32_t) {}
void shiftRows(Canvas&, int32_t) {}

}  // namespace glimmerdot
