// Canvas block management, the whole-canvas fill and the copy to the host.
//
// The fill chooses its loop once per call from the blend mode: the vector
// loop of the pixel-loop table (canvas/PixelLoops.h) first, then the plain
// one for what is left. Modes that act on whole words (Copy, Xor, And, Or,
// Invert) keep the spare byte by construction of the word operand; the
// byte modes (Add, Subtract, Max) run on 16-byte chunks whose colour
// pattern holds the identity (0) in every spare byte, so the compiler can
// vectorise them.
#include "canvas/Canvas.h"

#include <algorithm>

#include "canvas/Marks.h"
#include "canvas/PixelLoops.h"

namespace glimmerdot {

// Colour operations reach the pixels in two ways: at once, through fill and the monochrome tint,
// or kept back in a FillChain by the defer functions. Both end in the same span loops, so a
// kept-back operation gives the pixels the immediate one would. A chain runs row by row through
// applyChain, and its count is set to 0 only after the last band is done. An immediate operation
// does not look at the chain, so entries meant to come before it must be applied first. Growing
// the block discards the picture, while a size that fits keeps the old words.
std::unique_ptr<uint32_t[]> Canvas::replaceBlock(uint32_t count) {
    std::unique_ptr<uint32_t[]> old = std::move(block_);
    // The move has already left block_ null, so a count of 0 needs no further step to drop the
    // block.
    if (count > 0) {
        block_ = std::make_unique<uint32_t[]>(count);  // zero-filled
    }
    capacity_ = count;
    return old;
}

void setSize(Canvas& canvas, int32_t width, int32_t height) {
    canvas.width = std::max(width, 0);
    canvas.height = std::max(height, 0);
    uint64_t count = uint64_t(canvas.width) * uint64_t(canvas.height);
    // A block that is large enough keeps its words, but they are read with the new width: going
    // from 4 x 3 to 6 x 2, the old pixel (0, 1) at word 4 becomes pixel (4, 0).
    if (count > canvas.capacity()) {
        // The returned old block is not kept, so it is freed here together with its pixels.
        canvas.replaceBlock(uint32_t(count));
    }
}

namespace {

// A byte sum that wraps comes out below d: 200 + 100 gives 44, which is less than 200, so the
// result is 255. With c = 0 the sum equals d and d is kept, which is what preserves the spare
// byte.
struct AddOp {
    static uint8_t apply(uint8_t d, uint8_t c) {
        uint8_t s = uint8_t(d + c);
        return s < d ? uint8_t(255) : s;
    }
};
// A wrapped difference comes out above d: 50 - 60 gives 246, so the result is 0. With c = 0 the
// byte is unchanged.
struct SubtractOp {
    static uint8_t apply(uint8_t d, uint8_t c) {
        uint8_t s = uint8_t(d - c);
        return s > d ? uint8_t(0) : s;
    }
};
struct MaxOp {
    static uint8_t apply(uint8_t d, uint8_t c) { return c > d ? c : d; }
};

template <class Op>
void fillBytes(uint8_t* p, size_t pixels, uint32_t colour) {
    uint8_t pattern[16];
    for (int i = 0; i < 16; ++i) {
        pattern[i] = uint8_t(colour >> (8 * (i & 3)));
    }
    // A chunk is four whole pixels, so the pattern is in step with red, green, blue and spare at
    // the start of each chunk and of the tail. Seven pixels make one chunk and a tail of 12 bytes.
    size_t chunks = pixels / 4;
    for (size_t k = 0; k < chunks; ++k, p += 16) {
        for (int i = 0; i < 16; ++i) {
            p[i] = Op::apply(p[i], pattern[i]);
        }
    }
    for (size_t k = 0; k < (pixels & 3) * 4; ++k) {
        p[k] = Op::apply(p[k], pattern[k]);
    }
}

// Unlike in fillBytes, nothing here guards the spare byte: op gets the whole word and must return
// its top byte unchanged.
template <class F>
void fillWords(uint32_t* w, size_t pixels, F op) {
    for (size_t i = 0; i < pixels; ++i) {
        w[i] = op(w[i]);
    }
}

}  // namespace

void fill(Canvas& canvas, uint8_t r, uint8_t g, uint8_t b, const Bands& bands) {
    if (canvas.pixelCount() == 0) {
        return;
    }
    const uint32_t mode = canvas.blendMode;
    const Rgb colour{r, g, b};
    forEachBand(bands, canvas.height, [&](int32_t, int32_t first, int32_t end) {
        // Rows lie one after another without gaps, so a band of rows is a single run of pixels.
        blendSpan(mode, canvas.row(first), size_t(end - first) * size_t(canvas.width), colour);
    });
}

void blendSpan(uint32_t mode, uint32_t* w, size_t n, const Rgb& colour) {
    const uint32_t c = pixelWord(colour);
    if (const auto span = pixelLoops().blendSpan) {
        // The vector loop reports how many pixels it has done from the start of the run. The plain
        // loops must begin exactly after them, since blending a pixel twice would change the
        // result for modes such as Add or Xor.
        const size_t done = span(mode, w, n, c);
        w += done;
        n -= done;
        if (n == 0) {
            return;
        }
    }
    switch (mode) {
    case Add: fillBytes<AddOp>(reinterpret_cast<uint8_t*>(w), n, c); break;
    case Subtract: fillBytes<SubtractOp>(reinterpret_cast<uint8_t*>(w), n, c); break;
    case Max: fillBytes<MaxOp>(reinterpret_cast<uint8_t*>(w), n, c); break;
    case Copy: fillWords(w, n, [c](uint32_t d) { return (d & 0xFF000000u) | c; }); break;
    case Xor: fillWords(w, n, [c](uint32_t d) { return d ^ c; }); break;
    // The top byte of c is 0, so without the added 0xFF000000 the And would clear the spare byte.
    // Xor and Or need no such mask, because 0 is their identity.
    case And: fillWords(w, n, [c](uint32_t d) { return d & (c | 0xFF000000u); }); break;
    case Or: fillWords(w, n, [c](uint32_t d) { return d | c; }); break;
    case Invert: fillWords(w, n, [](uint32_t d) { return d ^ 0x00FFFFFFu; }); break;
    default: break;
    }
}

// Goes through blendByte for every byte and uses none of the span loops, so its result does not
// depend on the code it is compared with.
void fillReference(Canvas& canvas, uint8_t r, uint8_t g, uint8_t b) {
    size_t n = canvas.pixelCount();
    uint8_t* p = canvas.bytes();
    for (size_t i = 0; i < n; ++i, p += 4) {
        p[0] = blendByte(canvas.blendMode, p[0], r);
        p[1] = blendByte(canvas.blendMode, p[1], g);
        p[2] = blendByte(canvas.blendMode, p[2], b);
    }
}

void tintMonochromeReference(Canvas& canvas, bool red, bool green, bool blue) {
    const size_t n = canvas.pixelCount();
    uint8_t* p = canvas.bytes();
    const uint8_t mr = red ? 0xFF : 0;
    const uint8_t mg = green ? 0xFF : 0;
    const uint8_t mb = blue ? 0xFF : 0;
    for (size_t i = 0; i < n; ++i, p += 4) {
        uint8_t m = p[0] > p[1] ? p[0] : p[1];
        m = m > p[2] ? m : p[2];
        p[0] = m & mr;
        p[1] = m & mg;
        p[2] = m & mb;
    }
}

namespace {

// The monochrome tint's colour bytes of a word: those it keeps.
uint32_t tintKeep(bool red, bool green, bool blue) {
    return (red ? 0xFFu : 0u) | (green ? 0xFF00u : 0u) | (blue ? 0xFF0000u : 0u);
}

// The vector loop does the first i pixels and the plain loop the rest, with the same result
// expected for each pixel wherever the split falls.
void tintSpan(uint32_t* w, size_t n, uint32_t keep) {
    size_t i = 0;
    if (const auto span = pixelLoops().tintSpan) {
        i = span(w, n, keep);
    }
    for (; i < n; ++i) {
        const uint32_t v = w[i];
        const uint32_t m = std::max({v & 0xFFu, (v >> 8) & 0xFFu, (v >> 16) & 0xFFu});
        // The multiplication copies m into all three colour bytes without a carry, as m is at most
        // 255. With m = 0x50 it gives 0x505050, and a keep of 0xFF00FF leaves 0x500050.
        w[i] = (v & 0xFF000000u) | ((m * 0x010101u) & keep);
    }
}

}  // namespace

void tintMonochrome(Canvas& canvas, bool red, bool green, bool blue, const Bands& bands) {
    if (canvas.pixelCount() == 0) {
        return;
    }
    // The chosen colour bytes of a word; the spare byte is kept as it is.
    const uint32_t keep = tintKeep(red, green, blue);
    forEachBand(bands, canvas.height, [&](int32_t, int32_t first, int32_t end) {
        tintSpan(canvas.row(first), size_t(end - first) * size_t(canvas.width), keep);
    });
}

namespace {

// Host rows may not overlap: a pitch below the canvas width would make
// one row overwrite the next, so nothing is written then.
bool hostTakesRows(const Canvas& canvas, const HostBuffer& host) {
    return canvas.height != 0 && canvas.width != 0 && host.pixels != nullptr && host.pitch >= canvas.width;
}

void hostOrderRow(const uint32_t* src, uint32_t* dst, int32_t width) {
    const auto span = pixelLoops().hostOrderSpan;
    int32_t x = span != nullptr ? int32_t(span(src, dst, size_t(width))) : 0;
    for (; x < width; ++x) {
        // 0xSSBBGGRR -> 0x00RRGGBB
        uint32_t v = src[x];
        // Red and blue change places, green stays and the spare byte is dropped: 0x80112233
        // becomes 0x00332211.
        dst[x] = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
    }
}

}  // namespace

void copyToHost(const Canvas& canvas, const HostBuffer& host, const Bands& bands) {
    if (!hostTakesRows(canvas, host)) {
        return;
    }
    // Locals, so that writes to the host words cannot alias the sizes.
    const int32_t width = canvas.width;
    const size_t pitch = size_t(host.pitch);
    uint32_t* const out = host.pixels;
    forEachBand(bands, canvas.height, [&](int32_t, int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            hostOrderRow(canvas.row(y), out + size_t(y) * pitch, width);
        }
    });
}

void deferFill(Canvas& canvas, FillChain& chain, const Rgb& colour, const Bands& bands) {
    // Running the full chain before adding keeps the order of operations: the six older entries
    // reach the pixels before the new one.
    if (chain.count == FillChain::capacity) {
        applyFills(canvas, chain, bands);
    }
    // The blend mode is stored with the entry, so the caller may set another mode on the canvas
    // before the chain runs.
    chain.fills[chain.count++] = PendingFill{canvas.blendMode, colour};
}

void deferTint(Canvas& canvas, FillChain& chain, bool red, bool green, bool blue, const Bands& bands) {
    if (chain.count == FillChain::capacity) {
        applyFills(canvas, chain, bands);
    }
    PendingFill tint;
    tint.tint = true;
    tint.keep = tintKeep(red, green, blue);
    chain.fills[chain.count++] = tint;
}

void deferMarks(Canvas& canvas, FillChain& chain, const PixelMarks& marks, const Bands& bands) {
    if (chain.count == FillChain::capacity) {
        applyFills(canvas, chain, bands);
    }
    PendingFill blends;
    // Only the address is stored, so the marks must stay alive until the chain has been run and
    // emptied.
    blends.marks = &marks;
    chain.fills[chain.count++] = blends;
}

// The chain is left as it is, because callers run the same entries on many separate runs of rows.
// Emptying it is up to them, once all rows are done.
void applyChain(const FillChain& chain, uint32_t* w, int32_t firstRow, int32_t rows, int32_t width) {
    const size_t n = size_t(rows) * size_t(width);
    for (int32_t f = 0; f < chain.count; ++f) {
        const PendingFill& op = chain.fills[f];
        // The marks are tested first, so an entry that carries them is handled as marks whatever
        // its tint flag says. They alone need firstRow, since the other two treat all pixels
        // alike.
        if (op.marks != nullptr) {
            blendMarks(*op.marks, w, firstRow, rows, width);
        } else if (op.tint) {
            tintSpan(w, n, op.keep);
        } else {
            blendSpan(op.mode, w, n, op.colour);
        }
    }
}

void applyFills(Canvas& canvas, FillChain& chain, const Bands& bands) {
    if (chain.count > 0 && canvas.pixelCount() != 0) {
        const int32_t width = canvas.width;
        forEachBand(bands, canvas.height, [&](int32_t, int32_t first, int32_t end) {
            for (int32_t y = first; y < end; ++y) {
                applyChain(chain, canvas.row(y), y, 1, width);
            }
        });
    }
    // The chain is emptied even when the canvas has no pixels, so old entries cannot reach a later
    // picture.
    chain.count = 0;
}

void applyFillsAndCopyToHost(Canvas& canvas, FillChain& chain, const HostBuffer& host, const Bands& bands) {
    if (!hostTakesRows(canvas, host)) {
        applyFills(canvas, chain, bands);
        return;
    }
    const int32_t width = canvas.width;
    const size_t pitch = size_t(host.pitch);
    uint32_t* const out = host.pixels;
    forEachBand(bands, canvas.height, [&](int32_t, int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            // The row must go through the whole chain before it is copied, as the host is to get
            // the finished pixels.
            applyChain(chain, canvas.row(y), y, 1, width);
            hostOrderRow(canvas.row(y), out + size_t(y) * pitch, width);
        }
    });
    chain.count = 0;
}

}  // namespace glimmerdot
