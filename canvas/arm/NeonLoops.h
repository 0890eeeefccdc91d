// The NEON loops of the canvas passes (canvas/PixelLoops.h), built for
// 64-bit ARM, where NEON is always there. They follow the SSE2 loops in
// canvas/x86/ pass for pass, four pixels to a 128-bit vector, with the
// same arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "canvas/PixelLoops.h"

namespace glimmerdot {

const PixelLoops& neonLoops();

namespace neon {
size_t blendSpan(uint32_t mode, uint32_t* w, size_t n, uint32_t c);
size_t blitSpan(uint32_t mode, uint32_t* d, const uint32_t* s, size_t n);
size_t tintSpan(uint32_t* w, size_t n, uint32_t keep);
size_t hostOrderSpan(const uint32_t* src, uint32_t* dst, size_t n);
bool blur(uint8_t* pixels, size_t stride, int32_t width, int32_t height, uint16_t* slot0, uint16_t* slot1,
          const RowsAhead& ahead);
int32_t zoomMerge(uint32_t* d, const uint32_t* s, const int32_t* columns, int32_t begin, int32_t end,
                  const ColumnGroups& groups);
int64_t fadeSpan(uint32_t* p, int64_t n, uint8_t fade);
int32_t warpSpan(uint32_t* d, const uint32_t* a, const uint32_t* b, uint32_t fy, const int32_t* base,
                 const uint16_t* weight, int32_t width, int32_t begin, int32_t end);
int64_t mosaicQuads(uint32_t* row0, size_t stride, int64_t width);
size_t mosaicAccumulate(uint16_t* sums, const uint8_t* row, size_t begin, size_t end, bool add);
size_t mosaicBandSums(uint16_t* sums, const uint8_t* first, size_t stride, int64_t bh, size_t begin, size_t end);
int64_t mosaicStore(uint32_t* row, const uint32_t* values, int64_t begin, int64_t end);
int64_t scatterGroups(uint32_t* p, const int64_t* step, const uint8_t* grouped, size_t n, size_t& phase, int64_t i,
                      int64_t end);
}  // namespace neon

}  // namespace glimmerdot
