// The reference versions of the whole-frame effects. Nothing here is fast:
// each loop follows the defining order exactly, so that the order in which
// in-place reads see already rewritten pixels is the defining one.
#include "canvas/EffectsReference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "canvas/Scatter.h"
#include "canvas/Warp.h"

namespace glimmerdot {

namespace {

// Computes each whole-frame effect with plain scalar loops that address pixels through one helper
// or by whole words. Zoom first builds a table of source distances and then merges mirrored pixels
// quadrant by quadrant, while warp takes a weighted sample for each target. Blur and mosaic finish
// the sums they need before they overwrite the pixels behind them. Scatter draws its offsets first
// and then swaps pixels in address order, so later swaps see earlier ones. Blur, zoom, warp and
// mosaic leave the spare byte alone; scatter and the row shift move whole words.
uint8_t* at(Canvas& c, int64_t x, int64_t y) {
    return c.bytes() + 4 * (size_t(y) * size_t(c.width) + size_t(x));
}

}  // namespace

// --- Blur -------------------------------------------------------------

namespace {

using RowSumRing = std::vector<uint32_t>[3][3];

// Running sum over three pixels: add the right neighbour, store, drop the
// left one.
void referenceRowSums(Canvas& c, RowSumRing& ring, int32_t r, int32_t slot) {
    for (int32_t ch = 0; ch < 3; ++ch) {
        // The sum starts with columns 0 and 1 only; the loop adds column x + 1 before it stores.
        // At x = 1 the stored sum covers columns 0 to 2, and column 0 is then dropped.
        uint32_t sum = uint32_t(at(c, 0, r)[ch]) + at(c, 1, r)[ch];
        for (int32_t x = 1; x <= c.width - 2; ++x) {
            sum += at(c, x + 1, r)[ch];
            ring[slot][ch][size_t(x)] = sum;
            sum -= at(c, x - 1, r)[ch];
        }
    }
}

}  // namespace

void blurReference(Canvas& c) {
    const int32_t w = c.width;
    const int32_t h = c.height;
    if (w < 3 || h < 3) {
        return;
    }
    RowSumRing ring;
    for (auto& slot : ring) {
        for (auto& channel : slot) {
            channel.assign(size_t(w), 0);
        }
    }
    // Rows 0 and 1 must be in the ring before the loop, as row 2 completes the first
    // neighbourhood.
    referenceRowSums(c, ring, 0, 0);
    referenceRowSums(c, ring, 1, 1);
    for (int32_t r = 2; r < h; ++r) {
        // Slot r % 3 held row r - 3, which is no longer needed. The ring then holds rows r - 2 to
        // r, and their order does not matter to the sum.
        referenceRowSums(c, ring, r, r % 3);
        for (int32_t x = 1; x <= w - 2; ++x) {
            for (int32_t ch = 0; ch < 3; ++ch) {
                const uint32_t s = ring[0][ch][size_t(x)] + ring[1][ch][size_t(x)] + ring[2][ch][size_t(x)];
                // Row r - 1 can be overwritten now because its original sums are already in the
                // ring, where row r + 1 will still find them.
                at(c, x, r - 1)[ch] = uint8_t(s / 9);
            }
        }
    }
}

// --- Zoom -------------------------------------------------------------

namespace {

// Source distance from the centre for each target distance, split into whole pixels and 1/256
// parts. Both vectors grow together and are indexed by the target distance.
struct ReferenceMap {
    std::vector<int64_t> whole;
    std::vector<int64_t> frac;
};

// v = trunc(256 * i * s); i = 0 is 0 whatever s is, and values past
// `limit` whole pixels are stored as `limit` (they are never sources).
void referenceEntry(ReferenceMap& m, int64_t i, double s, int64_t limit) {
    int64_t v = 0;
    // A very small zoom factor can make s infinite, and 0 times infinity is not a number. For i >
    // 0 an infinite product fails the comparison below and becomes the limit, so it is never
    // converted to an integer.
    if (i > 0) {
        const double d = 256.0 * double(i) * s;
        v = d < double(256 * limit) ? int64_t(d) : 256 * limit;
    }
    m.whole.push_back(v >> 8);
    m.frac.push_back(v & 255);
}

// Bytes can only grow here, so merging a pixel with itself changes nothing.
void mergeMax(Canvas& c, int64_t dx, int64_t dy, int64_t sx, int64_t sy) {
    uint8_t* d = at(c, dx, dy);
    const uint8_t* s = at(c, sx, sy);
    for (int ch = 0; ch < 3; ++ch) {
        if (s[ch] > d[ch]) {
            d[ch] = s[ch];
        }
    }
}

// One row pass of distance j over the distances i in the given order:
// lower quadrants first, then the upper ones.
void referencePass(Canvas& c, const ReferenceMap& m, int64_t j, const std::vector<int64_t>& order) {
    const int64_t hx = (c.width - 1) / 2;
    const int64_t hy = (c.height - 1) / 2;
    // An even size has two centre columns, an odd one shares a single column between both halves.
    // Width 6 gives hx = 2 and ex = 1, so the halves start at columns 2 and 3; width 5 gives hx =
    // 2 and ex = 0.
    const int64_t ex = c.width % 2 == 0 ? 1 : 0;
    const int64_t ey = c.height % 2 == 0 ? 1 : 0;
    const int64_t ty = m.whole[size_t(j)];
    const int64_t fy = m.frac[size_t(j)];
    // The two thresholds break near-halves differently. A fraction of 127 or 128 moves the source
    // one pixel outward in the lower half but not in the upper one, and the columns do the same
    // for right and left.
    const int64_t lowerRow = hy + ey + ty + (fy >= 127 ? 1 : 0);
    const int64_t upperRow = hy - ty - (fy >= 129 ? 1 : 0);
    auto leftColumn = [&](int64_t i) {
        return hx - m.whole[size_t(i)] - (m.frac[size_t(i)] >= 129 ? 1 : 0);
    };
    auto rightColumn = [&](int64_t i) {
        return hx + ex + m.whole[size_t(i)] + (m.frac[size_t(i)] >= 127 ? 1 : 0);
    };
    for (int64_t i : order) {
        mergeMax(c, hx - i, hy + ey + j, leftColumn(i), lowerRow);
        // With an odd width, distance 0 is the same column on both sides and has already been
        // merged as the left one.
        if (!(ex == 0 && i == 0)) {
            mergeMax(c, hx + ex + i, hy + ey + j, rightColumn(i), lowerRow);
        }
    }
    // With an odd height, the centre row belongs to both halves and the lower pass has just done
    // it.
    if (ey == 0 && j == 0) {
        return;
    }
    for (int64_t i : order) {
        mergeMax(c, hx - i, hy - j, leftColumn(i), upperRow);
        if (!(ex == 0 && i == 0)) {
            mergeMax(c, hx + ex + i, hy - j, rightColumn(i), upperRow);
        }
    }
}

void fadeByte(uint8_t* p) {
    for (int ch = 0; ch < 3; ++ch) {
        p[ch] = uint8_t(p[ch] > 10 ? p[ch] - 10 : 0);
    }
}

}  // namespace

void zoomReference(Canvas& c, double f) {
    if (c.width == 0 || c.height == 0 || !std::isfinite(f)) {
        return;
    }
    const int64_t w = c.width;
    const int64_t h = c.height;
    const int64_t hx = (w - 1) / 2;
    const int64_t hy = (h - 1) / 2;
    const int64_t limit = std::max(hx, hy) + 1;
    ReferenceMap m;
    if (f > 1.0) {
        // For f > 1 this scale is below 1, so sources lie nearer the centre than their targets.
        // With f = 2 it is 1/3: distance 5 gives 426, which is 1 whole and 170/256, and rounds to
        // distance 2.
        const double s = 0.5 / (f - 0.5);
        for (int64_t i = 0; i <= std::max(hx, hy); ++i) {
            referenceEntry(m, i, s, limit);
        }
        std::vector<int64_t> order;
        // Targets go from the edge inward, so a source nearer the centre is read before it is
        // itself merged.
        for (int64_t i = hx; i >= 0; --i) {
            order.push_back(i);
        }
        for (int64_t j = hy; j >= 0; --j) {
            referencePass(c, m, j, order);
        }
        return;
    }
    if (f <= 0.0) {
        return;
    }
    // For f up to 1 this scale is at least 1, so sources lie at the target's distance or farther
    // out; f = 0.5 gives 3. The passes below therefore run from the centre outward, again reading
    // sources before they change.
    const double s = 2.0 / f - 1.0;
    int64_t mx = 0;
    int64_t my = 0;
    for (int64_t i = 0; i <= std::max(hx, hy); ++i) {
        referenceEntry(m, i, s, limit);
        // Rounding may move a source one pixel farther out, so its whole part must stay below hx
        // to remain inside the picture. mx ends as the largest such distance, or 0.
        if (m.whole.back() < hx) {
            mx = i;
        }
        if (m.whole.back() < hy) {
            my = i;
        }
        // Source distances never shrink as i grows, so once both axes have passed their last
        // usable distance no later entry can matter.
        if (i > mx && i > my) {
            break;
        }
    }
    std::vector<int64_t> order;
    for (int64_t i = 0; i <= mx; ++i) {
        order.push_back(i);
    }
    for (int64_t j = 0; j <= my; ++j) {
        referencePass(c, m, j, order);
    }
    // The band holds the columns farther out than mx and also the outermost merged one, at
    // distance mx.
    const int64_t bandX = hx - mx + 1;
    const int64_t bandY = hy - my + 1;
    for (int64_t y = 0; y < bandY; ++y) {
        for (int64_t x = 0; x < w; ++x) {
            fadeByte(at(c, x, y));
            // On small pictures the two bands can overlap, and a shared row fades twice. With h =
            // 5 and my = 0, bandY is 3 and row 2 lies in both.
            fadeByte(at(c, x, h - bandY + y));
        }
    }
    for (int64_t y = bandY; y < h - bandY; ++y) {
        for (int64_t x = 0; x < bandX; ++x) {
            fadeByte(at(c, x, y));
            fadeByte(at(c, w - bandX + x, y));
        }
    }
}

// --- Warp -------------------------------------------------------------

namespace {

// Replaces bytes 0 to 2 of (dx, dy) by the bilinear sample at (px, py),
// given in 1/256 pixel, reading the canvas as it is now.
void referenceSample(Canvas& c, int64_t dx, int64_t dy, int64_t px, int64_t py) {
    const int64_t x0 = px >> 8;
    const int64_t y0 = py >> 8;
    const uint32_t fx = uint32_t(px & 255);
    const uint32_t fy = uint32_t(py & 255);
    // The four weights add up to exactly 256, so a flat area keeps its value. With fx = 128 and fy
    // = 64 they are 96, 96, 32 and 32 for c00, c10, c01 and c11.
    const uint32_t c11 = (fx * fy) >> 8;
    const uint32_t c10 = fx - c11;
    const uint32_t c01 = fy - c11;
    const uint32_t c00 = 256 - c10 - fy;
    const uint8_t* p00 = at(c, x0, y0);
    const uint8_t* p10 = at(c, x0 + 1, y0);
    const uint8_t* p01 = at(c, x0, y0 + 1);
    const uint8_t* p11 = at(c, x0 + 1, y0 + 1);
    uint8_t out[3];
    for (int ch = 0; ch < 3; ++ch) {
        out[ch] = uint8_t((c00 * p00[ch] + c10 * p10[ch] + c01 * p01[ch] + c11 * p11[ch]) >> 8);
    }
    uint8_t* d = at(c, dx, dy);
    d[0] = out[0];
    d[1] = out[1];
    d[2] = out[2];
}

void referenceBlack(Canvas& c, int64_t x, int64_t y) {
    uint8_t* d = at(c, x, y);
    d[0] = d[1] = d[2] = 0;
}

}  // namespace

void warpReference(Canvas& c, double f) {
    if (c.width < 3 || c.height < 3 || !std::isfinite(f)) {
        return;
    }
    const int64_t w = c.width;
    const int64_t h = c.height;
    const int64_t hw = w / 2;
    const int64_t hh = h / 2;
    int64_t k = warpStep(f);
    if (k > 0) {
        // Steps past one pixel per pixel of distance would sample beyond
        // the centre and outside the picture.
        k = std::min<int64_t>(k, int64_t(1) << 18);
        auto rowPass = [&](int64_t y, int64_t py) {
            for (int64_t x = 0; x < hw; ++x) {
                const int64_t u = (hw - x) * k;
                // k counts 1/2^18 pixel of shift per pixel of distance, and the shift by 10 turns
                // that into 1/256 pixel. At the cap of 2^18 every left column samples at 256 * hw.
                referenceSample(c, x, y, 256 * x + (u >> 10), py);
            }
            for (int64_t x = w - 1; x >= hw; --x) {
                const int64_t u = (x - hw + 1) * k;
                referenceSample(c, x, y, 256 * x - (u >> 10), py);
            }
        };
        // Rows run from the edges towards the middle because their samples lie further in. The
        // lower half comes second and can reach row hh - 1, which the upper half has already
        // rewritten, so swapping the two loops would change the result.
        for (int64_t y = 0; y < hh; ++y) {
            rowPass(y, 256 * y + (((hh - y) * k) >> 10));
        }
        for (int64_t y = h - 1; y >= hh; --y) {
            rowPass(y, 256 * y - (((y - hh) * k) >> 10));
        }
        return;
    }
    const int64_t a = -k;
    // Neighbouring targets have sources dn / 2^18 pixels apart, so these divisions count the
    // targets whose source stays inside. With h = 8 and a = 2^18, nUp is 2: rows 3 and 2 are
    // sampled, row 2 from row 1, and rows 1 and 0 turn black.
    const int64_t dn = (int64_t(1) << 18) + a;
    const int64_t nUp = (hh << 18) / dn;
    const int64_t nDown = ((h - hh) << 18) / dn;
    const int64_t mLeft = (hw << 18) / dn;
    const int64_t mRight = ((w - hw) << 18) / dn;
    auto rowPass = [&](int64_t y, int64_t py) {
        // Targets go outward from the middle, since their sources lie farther out and must be read
        // before they are replaced or blackened.
        for (int64_t x = hw - 1; x >= hw - mLeft; --x) {
            const int64_t u = (hw - x) * a;
            referenceSample(c, x, y, 256 * x - (u >> 10), py);
        }
        for (int64_t x = hw - mLeft - 1; x >= 0; --x) {
            referenceBlack(c, x, y);
        }
        for (int64_t x = hw; x < hw + mRight; ++x) {
            const int64_t u = (x - hw) * a;
            referenceSample(c, x, y, 256 * x + (u >> 10), py);
        }
        for (int64_t x = hw + mRight; x < w; ++x) {
            referenceBlack(c, x, y);
        }
    };
    for (int64_t y = hh - 1; y >= hh - nUp; --y) {
        rowPass(y, 256 * y - (((hh - 1 - y) * a) >> 10));
    }
    for (int64_t y = hh - nUp - 1; y >= 0; --y) {
        for (int64_t x = 0; x < w; ++x) {
            referenceBlack(c, x, y);
        }
    }
    int64_t firstBlack = hh;
    // One row fewer than nDown is sampled, because the shift here already counts one step at row
    // hh and a sample also reads the row below it. With fewer than two, the whole lower half turns
    // black.
    if (nDown >= 2) {
        for (int64_t y = hh; y <= hh + nDown - 2; ++y) {
            rowPass(y, 256 * y + (((y - hh + 1) * a) >> 10));
        }
        firstBlack = hh + nDown - 1;
    }
    for (int64_t y = firstBlack; y < h; ++y) {
        for (int64_t x = 0; x < w; ++x) {
            referenceBlack(c, x, y);
        }
    }
}

// --- Scatter ----------------------------------------------------------

void scatterPixelsReference(Canvas& c, const int32_t* offsets, int32_t n) {
    const int64_t size = int64_t(c.width) * int64_t(c.height);
    if (n <= 0) {
        return;
    }
    uint32_t* p = c.words();
    int32_t idx = 0;
    for (int64_t i = 0; i < size; ++i) {
        const int64_t dx = offsets[idx];
        // The index wraps after each single offset, not after a pair. With n = 3 the first three
        // pixels use entries (0, 1), (2, 0) and (1, 2).
        idx = (idx + 1) % n;
        const int64_t dy = offsets[idx];
        idx = (idx + 1) % n;
        // The target is a plain word index, so a dx past the end of a row lands in the next one.
        // Only targets outside the whole block are skipped.
        const int64_t t = i + dy * c.width + dx;
        if (t >= 0 && t < size && t != i) {
            std::swap(p[i], p[t]);
        }
    }
}

void scatterReference(Canvas& c, Scatter& record, Random& random) {
    const uint32_t u = randomU32(random);
    // The count runs from 256 at u = 0 up to at most 512, so offsetTable needs room for 512
    // entries. It is drawn before the offsets, and changing that order would change every value
    // taken from the generator.
    const int32_t n = 256 - int32_t(double(u) * (-256.0 / 4294967295.0));
    const int32_t r = record.radius;
    for (int32_t k = 0; k < n; ++k) {
        const uint32_t v = randomU32(random);
        const double t = std::trunc(double(v) * (2.0 * double(r) + 1.0) * (-1.0 / 4294967295.0));
        // With r = 2, v = 0 gives -2, v = 2^31 gives 0 and the largest v gives 3, one more than
        // the radius. The clamp keeps that extra step within 32 bits for the largest radius.
        const double o = std::clamp(-double(r) - t, -2147483648.0, 2147483647.0);
        record.offsetTable[k] = int32_t(o);
    }
    scatterPixelsReference(c, record.offsetTable, n);
}

// --- Mosaic -----------------------------------------------------------

void mosaicReference(Canvas& c, uint32_t b) {
    if (b == 0) {
        return;
    }
    const int64_t w = c.width;
    const int64_t h = c.height;
    for (int64_t y0 = 0; y0 < h; y0 += b) {
        for (int64_t x0 = 0; x0 < w; x0 += b) {
            // Blocks at the right and bottom edges are cut to the picture and averaged over their
            // own area: width 10 with b = 4 gives blocks 4, 4 and 2 wide.
            const int64_t bw = std::min<int64_t>(b, w - x0);
            const int64_t bh = std::min<int64_t>(b, h - y0);
            uint64_t sum[3] = {0, 0, 0};
            for (int64_t y = y0; y < y0 + bh; ++y) {
                for (int64_t x = x0; x < x0 + bw; ++x) {
                    for (int ch = 0; ch < 3; ++ch) {
                        sum[ch] += at(c, x, y)[ch];
                    }
                }
            }
            const uint64_t area = uint64_t(bw) * uint64_t(bh);
            for (int64_t y = y0; y < y0 + bh; ++y) {
                for (int64_t x = x0; x < x0 + bw; ++x) {
                    for (int ch = 0; ch < 3; ++ch) {
                        at(c, x, y)[ch] = uint8_t(sum[ch] / area);
                    }
                }
            }
        }
    }
}

// --- Row shift --------------------------------------------------------

void shiftRowsReference(Canvas& c, int32_t n) {
    if (n <= 0 || n >= c.width) {
        return;
    }
    for (int32_t y = 0; y < c.height; ++y) {
        uint32_t* row = c.row(y);
        if (y % 2 == 0) {
            // Each loop runs so that a pixel is read before it is overwritten. With n = 1, a row a
            // b c d becomes b c d d if even and a a b c if odd; the n columns without a source
            // keep their old pixels.
            for (int32_t x = 0; x <= c.width - n - 1; ++x) {
                row[x] = row[x + n];
            }
        } else {
            for (int32_t x = c.width - 1; x >= n; --x) {
                row[x] = row[x - n];
            }
        }
    }
}

}  // namespace glimmerdot
