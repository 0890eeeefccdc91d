// The nearest-pixel zoom, in place, merged with a per-byte maximum.
//
// The defining order visits distance pairs (i, j) from the edges toward the
// centre when magnifying and from the centre outward when shrinking, so
// that a merge only ever reads pixels not yet merged in the call, or the
// destination pixel itself:
//  - magnifying, whole[i] <= i, so a source lies at most as far from the
//    centre as its destination, on the same side; every pixel farther out
//    has already been merged and none nearer has;
//  - shrinking, whole[i] >= i, so sources lie at least as far out, and the
//    pixels nearer the centre are the merged ones.
// (For an odd width the centre column belongs to the left half; it is the
// last left pixel merged when magnifying and the first when shrinking,
// and the right half only reads it as a source before it is merged.)
// Hence every destination becomes max(its old value, its source's old
// value), and a row may be processed all at once, in any column order, as
// long as rows keep the defining order and a row that reads itself does so
// from a copy of its old values. Equally, the rows may be written in any
// order, in bands at once, into a second block from the old picture.
#include "canvas/Zoom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "canvas/PixelLoops.h"

namespace glimmerdot {

namespace {

constexpr uint8_t bandFade = 10;

struct Centre {
    int32_t hx = 0;
    int32_t hy = 0;
    int32_t ex = 0;  // 1 for an even width: the right half starts at hx + 1
    int32_t ey = 0;
};

Centre centreOf(const Canvas& c) {
    return Centre{(c.width - 1) / 2, (c.height - 1) / 2, c.width % 2 == 0 ? 1 : 0, c.height % 2 == 0 ? 1 : 0};
}

// The source moves one pixel farther out at a fraction of 129/256 toward
// the left and the top, but already at 127/256 toward the right and the
// bottom.
int32_t nearSource(int32_t h, const OffsetMap& m, int32_t i) {
    return h - m.whole[size_t(i)] - (m.frac[size_t(i)] >= 129 ? 1 : 0);
}
int32_t farSource(int32_t h, int32_t e, const OffsetMap& m, int32_t i) {
    return h + e + m.whole[size_t(i)] + (m.frac[size_t(i)] >= 127 ? 1 : 0);
}

// Source columns of destination columns hx - count .. hx + ex + count, and
// source rows likewise, indexed by destination.
struct SourceTables {
    std::vector<int32_t> columns;
    std::vector<int32_t> rows;
};

SourceTables sourceTables(const Canvas& c, const Centre& k, const OffsetMap& m, int32_t columnCount, int32_t rowCount) {
    SourceTables t;
    t.columns.assign(size_t(c.width), 0);
    t.rows.assign(size_t(c.height), 0);
    for (int32_t i = 0; i <= columnCount; ++i) {
        t.columns[size_t(k.hx - i)] = nearSource(k.hx, m, i);
        if (k.ex == 1 || i > 0) {
            t.columns[size_t(k.hx + k.ex + i)] = farSource(k.hx, k.ex, m, i);
        }
    }
    for (int32_t j = 0; j <= rowCount; ++j) {
        t.rows[size_t(k.hy - j)] = nearSource(k.hy, m, j);
        if (k.ey == 1 || j > 0) {
            t.rows[size_t(k.hy + k.ey + j)] = farSource(k.hy, k.ey, m, j);
        }
    }
    return t;
}

// The source columns of the groups of `size` destination columns from
// `begin`, for a gathering merge (ColumnGroups, canvas/PixelLoops.h): the
// sources of a group, in order, lie within 16 columns from its base, so a
// few loads and a permute fetch them. A group whose sources spread wider,
// or whose window would pass the end of the row, has base -1 and is merged
// pixel by pixel.
ColumnGroups columnGroups(const int32_t* columns, int32_t begin, int32_t end, int32_t width, int32_t size) {
    ColumnGroups g;
    g.begin = begin;
    for (int32_t x = begin; x + size <= end; x += size) {
        const auto [low, high] = std::minmax_element(columns + x, columns + x + size);
        const bool fits = *high - *low < 16 && int64_t(*low) + 16 <= width;
        g.base.push_back(fits ? *low : -1);
        for (int32_t k = 0; k < size; ++k) {
            g.index.push_back(fits ? columns[x + k] - *low : 0);
        }
    }
    return g;
}

// d[x] = max(d[x], s[columns[x]]) on bytes 0 to 2, for x in [begin, end),
// through the vector merge first.
void mergeRow(uint32_t* d, const uint32_t* s, const int32_t* columns, int32_t begin, int32_t end,
              const ColumnGroups& groups) {
    int32_t x = begin;
    if (const auto merge = pixelLoops().zoomMerge) {
        x = merge(d, s, columns, begin, end, groups);
    }
    for (; x < end; ++x) {
        d[x] = zoomMergePixel(d[x], s[columns[x]]);
    }
}

// Merges destination row y from source row sy over [begin, end). A row
// that is its own source reads a copy of its old values.
void mergeRowPass(Canvas& c, const SourceTables& t, const ColumnGroups& groups, int32_t y, int32_t begin, int32_t end,
                  std::vector<uint32_t>& copy) {
    const int32_t sy = t.rows[size_t(y)];
    const uint32_t* source = c.row(sy);
    if (sy == y) {
        copy.assign(source, source + c.width);
        source = copy.data();
    }
    mergeRow(c.row(y), source, t.columns.data(), begin, end, groups);
}

// The groups for a gathering merge where the table has one, else none.
ColumnGroups groupsFor(const Canvas& c, const SourceTables& t, int32_t begin, int32_t end) {
    const int32_t size = pixelLoops().zoomGroupSize;
    if (size > 0) {
        return columnGroups(t.columns.data(), begin, end, c.width, size);
    }
    return ColumnGroups{begin, {}, {}};
}

// Bytes 0 to 2 of `count` pixels lose 10, floor 0.
void fadeSpan(uint32_t* p, int64_t count) {
    int64_t x = 0;
    if (const auto fade = pixelLoops().fadeSpan) {
        x = fade(p, count, bandFade);
    }
    for (; x < count; ++x) {
        uint8_t* b = reinterpret_cast<uint8_t*>(p + x);
        for (int ch = 0; ch < 3; ++ch) {
            b[ch] = uint8_t(b[ch] > bandFade ? b[ch] - bandFade : 0);
        }
    }
}

// Whether a pass runs in bands into a second block: more than one band
// and a spare canvas to write into, made the canvas's size.
bool intoSpare(Canvas& canvas, const Bands& bands, Canvas* spare) {
    if (spare == nullptr || bandCount(bands, canvas.height) == 1) {
        return false;
    }
    setSize(*spare, canvas.width, canvas.height);
    return true;
}

// Row y of `to` from the old picture `from`: its old values, merged over
// [begin, end) with its source row where `merged`.
void mergeRowInto(Canvas& to, const Canvas& from, const SourceTables& t, const ColumnGroups& groups, int32_t y,
                  bool merged, int32_t begin, int32_t end) {
    uint32_t* d = to.row(y);
    std::memcpy(d, from.row(y), size_t(from.width) * sizeof(uint32_t));
    if (merged) {
        mergeRow(d, from.row(t.rows[size_t(y)]), t.columns.data(), begin, end, groups);
    }
}

}  // namespace

double zoomInScale(double factor) { return 0.5 / (factor - 0.5); }

double zoomOutScale(double factor) { return 2.0 / factor - 1.0; }

OffsetMap offsetMap(double scale, int32_t hx, int32_t hy, bool shrinking) {
    OffsetMap m;
    const int32_t last = std::max(hx, hy);
    const int64_t beyond = 256 * (int64_t(last) + 1);
    m.whole.reserve(size_t(last) + 1);
    m.frac.reserve(size_t(last) + 1);
    for (int32_t i = 0; i <= last; ++i) {
        // v = trunc(256 * i * s). The product is taken as (256 i) s, which
        // rounds like 256 (i s). Entry 0 is 0 even for an infinite scale.
        int64_t v = 0;
        if (i > 0) {
            const double d = 256.0 * double(i) * scale;
            v = d < double(beyond) ? int64_t(d) : beyond;
        }
        m.whole.push_back(int32_t(v >> 8));
        m.frac.push_back(int32_t(v & 255));
        if (shrinking) {
            if (m.whole.back() < hx) {
                m.mx = i;
            }
            if (m.whole.back() < hy) {
                m.my = i;
            }
            if (i > m.mx && i > m.my) {
                break;
            }
        }
    }
    return m;
}

void zoom(Canvas& canvas, double factor, const Bands& bands, Canvas* spare) {
    if (factor > 1.0) {
        zoomIn(canvas, factor, bands, spare);
    } else {
        zoomOut(canvas, factor, bands, spare);
    }
}

void zoomIn(Canvas& canvas, double factor, const Bands& bands, Canvas* spare) {
    // Scales of 1 and above (factors of 1 and below) would take sources
    // from outside the picture.
    if (canvas.width == 0 || canvas.height == 0 || !std::isfinite(factor) || !(factor > 1.0)) {
        return;
    }
    const Centre k = centreOf(canvas);
    const OffsetMap m = offsetMap(zoomInScale(factor), k.hx, k.hy, false);
    const SourceTables t = sourceTables(canvas, k, m, k.hx, k.hy);
    const ColumnGroups g = groupsFor(canvas, t, 0, canvas.width);
    if (intoSpare(canvas, bands, spare)) {
        forEachBand(bands, canvas.height, [&](int32_t, int32_t first, int32_t end) {
            for (int32_t y = first; y < end; ++y) {
                mergeRowInto(*spare, canvas, t, g, y, true, 0, canvas.width);
            }
        });
        swapBlocks(canvas, *spare);
        return;
    }
    std::vector<uint32_t> copy;
    // Rows from the edges toward the centre; lower row before upper row.
    for (int32_t j = k.hy; j >= 0; --j) {
        mergeRowPass(canvas, t, g, k.hy + k.ey + j, 0, canvas.width, copy);
        if (k.ey == 1 || j > 0) {
            mergeRowPass(canvas, t, g, k.hy - j, 0, canvas.width, copy);
        }
    }
}

void zoomOut(Canvas& canvas, double factor, const Bands& bands, Canvas* spare) {
    // Factors above 1 would put sources nearer the centre, outside the
    // order that keeps reads safe.
    if (canvas.width == 0 || canvas.height == 0 || !std::isfinite(factor) || !(factor > 0.0 && factor <= 1.0)) {
        return;
    }
    const Centre k = centreOf(canvas);
    const OffsetMap m = offsetMap(zoomOutScale(factor), k.hx, k.hy, true);
    const SourceTables t = sourceTables(canvas, k, m, m.mx, m.my);
    std::vector<uint32_t> copy;
    // Rows from the centre outward; lower row before upper row.
    const int32_t begin = k.hx - m.mx;
    const int32_t end = k.hx + k.ex + m.mx + 1;
    const ColumnGroups g = groupsFor(canvas, t, begin, end);
    const int64_t w = canvas.width;
    const int64_t h = canvas.height;
    const int64_t bandX = k.hx - m.mx + 1;
    const int64_t bandY = k.hy - m.my + 1;
    if (intoSpare(canvas, bands, spare)) {
        // Merged are rows hy - my .. hy + ey + my; a row in both the top and
        // the bottom fade band fades twice, as below.
        const int64_t firstMerged = k.hy - m.my;
        const int64_t lastMerged = k.hy + k.ey + m.my;
        forEachBand(bands, canvas.height, [&](int32_t, int32_t first, int32_t last) {
            for (int32_t y = first; y < last; ++y) {
                mergeRowInto(*spare, canvas, t, g, y, y >= firstMerged && y <= lastMerged, begin, end);
                uint32_t* row = spare->row(y);
                const int fades = (y < bandY ? 1 : 0) + (y >= h - bandY ? 1 : 0);
                for (int f = 0; f < fades; ++f) {
                    fadeSpan(row, w);
                }
                if (fades == 0) {
                    fadeSpan(row, bandX);
                    fadeSpan(row + (w - bandX), bandX);
                }
            }
        });
        swapBlocks(canvas, *spare);
        return;
    }
    for (int32_t j = 0; j <= m.my; ++j) {
        mergeRowPass(canvas, t, g, k.hy + k.ey + j, begin, end, copy);
        if (k.ey == 1 || j > 0) {
            mergeRowPass(canvas, t, g, k.hy - j, begin, end, copy);
        }
    }
    // The band is one pixel wider than the unmerged border, so the
    // outermost merged ring fades as well. Rows in both the top and bottom
    // band (and columns in both side bands) fade twice.
    for (int64_t y = 0; y < bandY; ++y) {
        fadeSpan(canvas.row(int32_t(y)), w);
        fadeSpan(canvas.row(int32_t(h - bandY + y)), w);
    }
    for (int64_t y = bandY; y < h - bandY; ++y) {
        fadeSpan(canvas.row(int32_t(y)), bandX);
        fadeSpan(canvas.row(int32_t(y)) + (w - bandX), bandX);
    }
}

}  // namespace glimmerdot
