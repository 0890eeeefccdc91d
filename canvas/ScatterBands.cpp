// The scatter in row bands, with the pending fills done inside it.
//
// Exchange i reaches pixels i - L .. i + H only (L = -lowest step, H =
// highest, canvas/ScatterSteps.h). So before exchange i the exchanges
// before it have changed no pixel from i + H on, and after it no later
// exchange changes a pixel before i + 1 - L. A band of pixels [a, e) (rows
// first .. end - 1) runs exchanges a .. e - 1. Everything it reads at
// pixels a + H and beyond is as the exchanges before a leave it: the
// canvas as it was, after the pending fills. What it reads in the window
// [a - L, a + H) is not: the band above is still exchanging there. Those
// values stay unknown while the band runs: each window pixel starts as a
// token naming its place in the window, and tokens move through the
// exchanges like pixels. The exchanges never look at a value, so where the
// tokens end and what the band leaves everywhere else does not depend on
// what the tokens stand for.
//
// Tokens do not stay in the window. A value exchanged forward may be
// exchanged forward again by the exchange at its new place, and so on, so
// a token can travel any distance down the band (with random tables it
// goes a few rows). So the band runs on a private ring of cells holding
// pixels i - L .. i + H, each a pixel word or a token, for as long as a
// token is among them; a pixel leaving the ring (no later exchange reaches
// it) goes to the window's store if it lies in the window, and otherwise
// to the canvas, or, for a token, to the band's list of token places. The
// ring holds every token at first; once the last has left it (never before
// exchange a + L + H: the tokens need that many places behind the ring),
// the rest of the band runs on the canvas with the plain kernel and its
// vector groups. Nothing is marked in the pixels themselves: their spare
// bytes carry data of their own.
//
// Once every band is done the windows are resolved from the top down: the
// band above has then left its final values in window [a - L, a + H),
// which are what the band's tokens stand for; they are read first, then
// the window's cells and the listed token places are written.
//
// Who writes what while the bands run: band b writes the canvas only at
// [a + H, e + H) (the first band from 0, the last up to the end), which it
// also fills; it reads the canvas there only. So the bands share nothing,
// provided each is at least L + H pixels long (the window then lies inside
// the band above, and no band reaches back into the window of the band
// above it); bands are joined until they are.
//
// The pending fills are done a chunk at a time just ahead of the exchanges
// (every pixel a chunk's exchanges may reach, a few thousand pixels past
// them), while the chunk is in the cache: each pixel goes through them
// before its first exchange, which is what doing them first gives.
#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "canvas/Scatter.h"
#include "canvas/ScatterSteps.h"

namespace glimmerdot {

namespace {

// Pixels filled ahead of the exchanges at a time, and exchanged between
// two fills.
constexpr int64_t chunkPixels = 8192;

// A ring cell: a pixel word, or with this bit set the window place (from
// a - L) of a token.
constexpr uint64_t tokenBit = uint64_t(1) << 32;

// The pending fills over [done, end): each call fills every pixel before
// `position` that is not filled yet, and a chunk more.
struct FillsAhead {
    const FillChain* chain = nullptr;
    uint32_t* p = nullptr;
    int64_t done = 0;
    int64_t end = 0;

    void upTo(int64_t position) {
        if (chain == nullptr || position <= done) {
            return;
        }
        const int64_t to = std::min(end, std::max(position, done + chunkPixels));
        for (int32_t f = 0; f < chain->count; ++f) {
            blendSpan(chain->fills[f].mode, p + done, size_t(to - done), chain->fills[f].colour);
        }
        done = to;
    }
};

// What a band leaves for the resolution: the final cells of its window
// [a - L, a + H), and where the other tokens ended.
struct BandEdge {
    std::vector<uint64_t> window;
    std::vector<std::pair<int64_t, uint32_t>> tokens;
};

struct Pass {
    uint32_t* p = nullptr;
    int64_t size = 0;
    int64_t width = 0;
    int32_t rows = 0;
    int32_t count = 1;
    const ScatterSteps* steps = nullptr;
    const FillChain* pending = nullptr;
    std::vector<BandEdge> edges;
};

// Exchanges a .. up to e - 1 of a band below another on the ring, from the
// window of tokens, until no token is left in the ring or the band ends;
// returns the next exchange, `phase` its table phase.
int64_t exchangeWithTokens(Pass& pass, BandEdge& edge, FillsAhead& fills, size_t& phase, int64_t a, int64_t e) {
    const ScatterSteps& steps = *pass.steps;
    const int64_t low = -steps.lowest;
    const int64_t high = steps.highest;
    const int64_t size = pass.size;
    uint32_t* const p = pass.p;
    const int64_t base = a - low;
    const int64_t windowEnd = a + high;
    // The ring holds pixels i - L .. i + H, L + H + 1 places.
    std::vector<uint64_t> ring(std::bit_ceil(uint64_t(low + high + 1)));
    const uint64_t mask = ring.size() - 1;
    edge.window.resize(size_t(low + high));
    for (int64_t j = base; j < windowEnd; ++j) {
        ring[uint64_t(j) & mask] = tokenBit | uint64_t(j - base);
    }
    int64_t tokensInRing = low + high;
    // The final cell of pixel j, which no later exchange reaches.
    auto leave = [&](int64_t j) {
        const uint64_t cell = ring[uint64_t(j) & mask];
        if (j < windowEnd) {
            edge.window[size_t(j - base)] = cell;
        } else if (cell & tokenBit) {
            edge.tokens.emplace_back(j, uint32_t(cell));
        } else {
            p[j] = uint32_t(cell);
        }
        if (cell & tokenBit) {
            --tokensInRing;
        }
    };
    const int64_t* step = steps.step.data();
    size_t k = phase;
    int64_t i = a;
    while (i < e && tokensInRing > 0) {
        // Pixel i + H joins the ring (those before a + H are the window).
        const int64_t next = i + high;
        if (next >= windowEnd && next < size) {
            fills.upTo(next + 1);
            ring[uint64_t(next) & mask] = p[next];
        }
        const int64_t t = i + step[k];
        if (t < size) {
            std::swap(ring[uint64_t(i) & mask], ring[uint64_t(t) & mask]);
        }
        k = k + 1 == steps.n ? 0 : k + 1;
        leave(i - low);
        ++i;
    }
    // The pixels still in the ring, all past the window.
    for (int64_t j = i - low; j < std::min(i + high, size); ++j) {
        leave(j);
    }
    phase = k;
    return i;
}

void runBand(Pass& pass, int32_t band, int32_t first, int32_t end) {
    const ScatterSteps& steps = *pass.steps;
    const int64_t high = steps.highest;
    const int64_t a = first * pass.width;
    const int64_t e = end * pass.width;
    FillsAhead fills;
    if (pass.pending != nullptr && pass.pending->count > 0) {
        fills.chain = pass.pending;
        fills.p = pass.p;
        fills.done = band == 0 ? 0 : a + high;
        fills.end = band == pass.count - 1 ? pass.size : e + high;
    }
    size_t phase = size_t(a % int64_t(steps.n));
    int64_t i = a;
    if (band > 0 && high - steps.lowest > 0) {
        i = exchangeWithTokens(pass, pass.edges[size_t(band)], fills, phase, a, e);
    }
    if (fills.chain == nullptr) {
        exchangePixels(pass.p, pass.size, steps, phase, i, e);
        return;
    }
    while (i < e) {
        const int64_t to = std::min(e, i + chunkPixels);
        fills.upTo(to + high);
        exchangePixels(pass.p, pass.size, steps, phase, i, to);
        i = to;
    }
    fills.upTo(fills.end);
}

// The windows from the top band down: each band's tokens take the values
// the band above left in its window.
void resolveWindows(Pass& pass) {
    const int64_t low = -pass.steps->lowest;
    std::vector<uint32_t> above;
    for (int32_t band = 1; band < pass.count; ++band) {
        const BandEdge& edge = pass.edges[size_t(band)];
        if (edge.window.empty()) {
            continue;
        }
        uint32_t* const base = pass.p + bandStart(pass.rows, pass.count, band) * pass.width - low;
        above.assign(base, base + edge.window.size());
        for (size_t j = 0; j < edge.window.size(); ++j) {
            const uint64_t cell = edge.window[j];
            base[j] = (cell & tokenBit) ? above[uint32_t(cell)] : uint32_t(cell);
        }
        for (auto [place, token] : edge.tokens) {
            pass.p[place] = above[token];
        }
    }
}

void scatterInBands(Canvas& canvas, const int32_t* offsets, int32_t count, const FillChain* pending,
                    const Bands& bands) {
    const ScatterSteps steps = scatterSteps(offsets, count, canvas.width);
    Pass pass;
    pass.p = canvas.words();
    pass.size = int64_t(canvas.pixelCount());
    pass.width = canvas.width;
    pass.rows = canvas.height;
    pass.steps = &steps;
    pass.pending = pending;
    // Every band at least L + H pixels long: with the shortest band
    // floor(rows / count) rows, count <= rows / (rows the reach takes).
    const int64_t reach = steps.highest - steps.lowest;
    const int64_t reachRows = std::max<int64_t>(1, (reach + pass.width - 1) / pass.width);
    pass.count = int32_t(std::clamp<int64_t>(bands.count, 1, std::max<int64_t>(1, pass.rows / reachRows)));
    pass.edges.resize(size_t(pass.count));
    forEachBand(Bands{bands.runner, pass.count}, pass.rows,
                [&](int32_t band, int32_t first, int32_t end) { runBand(pass, band, first, end); });
    resolveWindows(pass);
}

}  // namespace

void scatterPixels(Canvas& canvas, const int32_t* offsets, int32_t count, const Bands& bands) {
    if (canvas.pixelCount() == 0 || count <= 0) {
        return;
    }
    scatterInBands(canvas, offsets, count, nullptr, bands);
}

void scatterPixels(Canvas& canvas, const int32_t* offsets, int32_t count, FillChain& pending, const Bands& bands) {
    if (canvas.pixelCount() == 0 || count <= 0) {
        applyFills(canvas, pending, bands);
        return;
    }
    scatterInBands(canvas, offsets, count, &pending, bands);
    pending.count = 0;
}

}  // namespace glimmerdot
