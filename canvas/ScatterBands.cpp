// The scatter in row bands, with the pending fills done inside it.
//
// Exchange i reaches pixels i - L .. i + H only (L = -lowest step, H =
// highest, canvas/ScatterSteps.h). So the exchanges before i have changed
// no pixel from i + H on, and after exchange i no later one changes pixel
// i - L. A band of pixels [a, e) (rows first .. end - 1) runs exchanges
// a .. e - 1. What it reads from pixel a + H on is as the exchanges before
// a leave it: the canvas as it was, after the pending fills. What it reads
// in the window [a - L, a + H) is not: the band above is still exchanging
// there. So the window's values stay unknown while the band runs: each
// window pixel becomes a token naming its place in the window, and tokens
// move through the exchanges like pixels. The exchanges never look at a
// value, so where the tokens end, and what the band leaves everywhere
// else, does not depend on what the tokens stand for.
//
// The first L + H exchanges of a band (after them the window's pixels are
// final) run on private copies: one of the pixels, the window's unknown
// ones given any value, and one of the tokens. The pixels after the
// window go back to the canvas, and the band's other exchanges run there
// with the kernel and its vector groups as in one piece; the stand-in
// values of the tokens are carried along like any pixel.
//
// Tokens do not stay near the window. A value exchanged forward may be
// exchanged forward again from its new place, and so on: with some tables
// hundreds of values ride along with the exchanges from the top of the
// canvas to the bottom, in one piece as in bands. So the places of the
// tokens are followed through the band's exchanges, by the kernel itself
// on a block of tokens of their own, until none is left that a later
// exchange can reach; a token that no exchange reaches any more is listed
// with its final place. Nothing is marked in the pixels themselves: their
// spare bytes carry data of their own.
//
// Once every band is done the windows are resolved from the top down: the
// band above has then left its final values in window [a - L, a + H), the
// values the band's tokens stand for. They are read first, then the
// window's pixels and the listed places of the tokens are written.
//
// Who writes what while the bands run: a band writes the canvas only at
// [a + H, e + H) (the first band from 0, the last up to the end), which it
// also fills, and reads the canvas there only. So the bands share
// nothing, provided each is at least L + H pixels long (the window then
// lies inside the band above, and no band reaches back into the window of
// the band above it); the count of bands is lowered until they are.
//
// The pending fills are done a chunk at a time just ahead of the exchanges
// (every pixel a chunk's exchanges may reach, a few thousand pixels past
// them), while the chunk is in the cache: each pixel goes through them
// before its first exchange, which is what doing them first gives.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "canvas/Scatter.h"
#include "canvas/ScatterSteps.h"

namespace glimmerdot {

namespace {

// Pixels filled ahead of the exchanges at a time, and exchanged between
// two fills.
constexpr int64_t chunkPixels = 8192;

// A window cell: a pixel word, or with this bit set the window place (from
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

struct Pass {
    uint32_t* p = nullptr;
    int64_t size = 0;
    int64_t width = 0;
    int32_t rows = 0;
    int32_t count = 1;
    const ScatterSteps* steps = nullptr;
    const FillChain* pending = nullptr;
    ScatterBandScratch* scratch = nullptr;  // one per band
};

// Records the tokens at places [from, to) of `tokens` (place 0 being pixel
// origin) and clears them; returns how many there were.
int64_t takeTokens(uint32_t* tokens, int64_t origin, int64_t from, int64_t to, ScatterBandScratch& edge) {
    int64_t found = 0;
    int64_t j = from;
    // Sixteen at a time: most places hold none.
    for (; j + 16 <= to; j += 16) {
        uint32_t any = 0;
        for (int m = 0; m < 16; ++m) {
            any |= tokens[j + m];
        }
        if (any == 0) {
            continue;
        }
        for (int m = 0; m < 16; ++m) {
            if (tokens[j + m] != 0) {
                edge.tokens.emplace_back(origin + j + m, tokens[j + m] - 1);
                tokens[j + m] = 0;
                ++found;
            }
        }
    }
    for (; j < to; ++j) {
        if (tokens[j] != 0) {
            edge.tokens.emplace_back(origin + j, tokens[j] - 1);
            tokens[j] = 0;
            ++found;
        }
    }
    return found;
}

// Exchanges a .. a + L + H - 1 of a band below another (after them the
// window's pixels are final) on private copies of pixels [a - L, a + L +
// 2H): the window's pixels, unknown, as tokens, and the rest from the
// canvas. The pixels after the window go back to the canvas, a token's
// with whatever value it was given (the kernel carries that value where
// the token goes, and the resolution writes over it), and the tokens among
// them stay at the start of edge.tokenBlock. Returns the tokens left.
int64_t exchangeWindow(Pass& pass, ScatterBandScratch& edge, FillsAhead& fills, size_t phase, int64_t a) {
    const ScatterSteps& steps = *pass.steps;
    const int64_t reach = steps.highest - steps.lowest;  // L + H
    const int64_t base = a + steps.lowest;               // a - L
    const int64_t windowEnd = a + steps.highest;         // a + H
    const int64_t end = std::min(pass.size, windowEnd + reach);
    edge.pixels.assign(size_t(2 * reach), 0);
    edge.tokenBlock.resize(size_t(2 * reach));
    uint32_t* const pixels = edge.pixels.data();
    uint32_t* const tokens = edge.tokenBlock.data();
    for (int64_t j = 0; j < reach; ++j) {
        tokens[j] = uint32_t(j + 1);
    }
    std::fill(tokens + reach, tokens + 2 * reach, 0u);
    fills.upTo(end);
    std::memcpy(pixels + reach, pass.p + windowEnd, size_t(end - windowEnd) * sizeof(uint32_t));
    size_t k = phase;
    exchangePixels(pixels, base, pass.size, steps, k, a, a + reach);
    k = phase;
    exchangePixels(tokens, base, pass.size, steps, k, a, a + reach);
    edge.window.resize(size_t(reach));
    for (int64_t j = 0; j < reach; ++j) {
        edge.window[size_t(j)] = tokens[j] != 0 ? tokenBit | (tokens[j] - 1) : pixels[j];
    }
    std::memcpy(pass.p + windowEnd, pixels + reach, size_t(end - windowEnd) * sizeof(uint32_t));
    int64_t live = 0;
    for (int64_t j = reach; j < 2 * reach; ++j) {
        live += tokens[j] != 0 ? 1 : 0;
    }
    std::memmove(tokens, tokens + reach, size_t(reach) * sizeof(uint32_t));
    return live;
}

// Follows the tokens through exchanges i .. e - 1 with the kernel, on their
// own block (the kernel on the canvas moves the pixels; only the tokens'
// places are wanted here), until none is left that a later exchange
// reaches or the band ends. edge.tokenBlock starts with places i - L .. i +
// H - 1; a chunk of exchanges at a time, then the places they leave final
// are looked at and the block moves on.
void followTokens(Pass& pass, ScatterBandScratch& edge, int64_t live, size_t phase, int64_t i, int64_t e) {
    const ScatterSteps& steps = *pass.steps;
    const int64_t low = -steps.lowest;
    const int64_t high = steps.highest;
    const int64_t reach = low + high;
    const int64_t chunk = std::max<int64_t>(4 * reach, 16384);
    edge.tokenBlock.resize(size_t(reach + chunk));
    uint32_t* const tokens = edge.tokenBlock.data();
    std::fill(tokens + reach, tokens + reach + chunk, 0u);
    int64_t origin = i - low;
    size_t k = phase;
    while (live > 0 && i < e) {
        const int64_t stop = std::min(e, i + chunk);
        exchangePixels(tokens, origin, pass.size, steps, k, i, stop);
        live -= takeTokens(tokens, origin, i - low - origin, stop - low - origin, edge);
        i = stop;
        if (live > 0 && i < e) {
            // Places i - L .. i + H - 1 to the start, the rest cleared.
            std::memmove(tokens, tokens + (i - low - origin), size_t(reach) * sizeof(uint32_t));
            std::fill(tokens + reach, tokens + reach + chunk, 0u);
            origin = i - low;
        }
    }
    if (live > 0) {
        // The band's end: the places still reached are final for it.
        takeTokens(tokens, origin, i - low - origin, std::min(i + high, pass.size) - origin, edge);
    }
}

void runBand(Pass& pass, int32_t band, int32_t first, int32_t end) {
    const ScatterSteps& steps = *pass.steps;
    const int64_t high = steps.highest;
    const int64_t reach = high - steps.lowest;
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
    int64_t live = 0;
    ScatterBandScratch& edge = pass.scratch[band];
    edge.tokens.clear();
    edge.window.clear();
    if (band > 0 && reach > 0) {
        live = exchangeWindow(pass, edge, fills, phase, a);
        i = a + reach;
        phase = size_t(i % int64_t(steps.n));
    }
    if (live > 0) {
        followTokens(pass, edge, live, phase, i, e);
    }
    if (fills.chain == nullptr) {
        exchangePixels(pass.p, 0, pass.size, steps, phase, i, e);
        return;
    }
    while (i < e) {
        const int64_t to = std::min(e, i + chunkPixels);
        fills.upTo(to + high);
        exchangePixels(pass.p, 0, pass.size, steps, phase, i, to);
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
        const ScatterBandScratch& edge = pass.scratch[band];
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
                    const Bands& bands, std::vector<ScatterBandScratch>& scratch) {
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
    if (scratch.size() < size_t(pass.count)) {
        scratch.resize(size_t(pass.count));
    }
    pass.scratch = scratch.data();
    forEachBand(Bands{bands.runner, pass.count}, pass.rows,
                [&](int32_t band, int32_t first, int32_t end) { runBand(pass, band, first, end); });
    resolveWindows(pass);
}

}  // namespace

void scatterPixels(Canvas& canvas, const int32_t* offsets, int32_t count, FillChain* pending, const Bands& bands,
                   std::vector<ScatterBandScratch>& scratch) {
    if (canvas.pixelCount() == 0 || count <= 0) {
        if (pending != nullptr) {
            applyFills(canvas, *pending, bands);
        }
        return;
    }
    scatterInBands(canvas, offsets, count, pending, bands, scratch);
    if (pending != nullptr) {
        pending->count = 0;
    }
}

void scatterPixels(Canvas& canvas, const int32_t* offsets, int32_t count, const Bands& bands) {
    std::vector<ScatterBandScratch> scratch;
    scatterPixels(canvas, offsets, count, nullptr, bands, scratch);
}

void scatterPixels(Canvas& canvas, const int32_t* offsets, int32_t count, FillChain& pending, const Bands& bands) {
    std::vector<ScatterBandScratch> scratch;
    scatterPixels(canvas, offsets, count, &pending, bands, scratch);
}

}  // namespace glimmerdot
