// Canvas: the plug-in's own 32-bit pixel surface, with the blend mode that
// every colour operation on it uses.
//
// Pixel layout: row-major, pixel (x, y) at word y * width + x. In memory a
// pixel is red, green, blue, spare; on the little-endian targets the word
// is 0xSSBBGGRR. Colour arithmetic touches bytes 0 to 2 only; operations
// that move whole pixels carry the spare byte along.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/Bands.h"

namespace glimmerdot {

enum BlendMode : uint32_t {
    Add = 0,       // min(d + c, 255)
    Copy = 1,      // c
    Xor = 2,       // d ^ c
    And = 3,       // d & c
    Or = 4,        // d | c
    Invert = 5,    // ~d, c ignored
    Subtract = 6,  // max(d - c, 0)
    Max = 7,       // max(d, c)
    // Any other value leaves every byte unchanged.
};

// A colour in pixel byte order.
struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline bool isBlack(const Rgb& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }

// The host's frame buffer for one frame; pitch is counted in pixels.
struct HostBuffer {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
};

// The largest pixel block a canvas will hold (1 GiB). The host's frame
// sizes are outside input; anything larger is treated as no picture.
constexpr uint64_t maxCanvasPixels = uint64_t(1) << 28;

// A pixel block and its size. The block is owned; width * height never
// exceeds capacity. width, height and blendMode are read and the mode is
// set directly by every caller, as the drawing code expects.
class Canvas {
public:
    int32_t width = 0;
    int32_t height = 0;
    uint32_t blendMode = Add;

    Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    Canvas(Canvas&&) noexcept = default;
    Canvas& operator=(Canvas&&) noexcept = default;

    uint32_t capacity() const { return capacity_; }
    size_t pixelCount() const { return size_t(width) * size_t(height); }
    uint32_t* words() { return block_.get(); }
    const uint32_t* words() const { return block_.get(); }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(block_.get()); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(block_.get()); }
    uint32_t* row(int32_t y) { return block_.get() + size_t(y) * size_t(width); }
    const uint32_t* row(int32_t y) const { return block_.get() + size_t(y) * size_t(width); }
    uint8_t* pixel(int32_t x, int32_t y) { return reinterpret_cast<uint8_t*>(row(y) + x); }

    // Replaces the block with a zero-filled one of exactly `count` pixels
    // (none for 0) and returns the old one. The size fields are not touched.
    std::unique_ptr<uint32_t[]> replaceBlock(uint32_t count);

    // Exchanges the pixel blocks of two canvases, for a pass that writes
    // its result into a second block; sizes and modes stay where they are.
    friend void swapBlocks(Canvas& a, Canvas& b) {
        std::swap(a.block_, b.block_);
        std::swap(a.capacity_, b.capacity_);
    }

private:
    uint32_t capacity_ = 0;
    std::unique_ptr<uint32_t[]> block_;
};

// Packs a colour into a pixel word with a zero spare byte.
inline uint32_t pixelWord(const Rgb& c) {
    return uint32_t(c.red) | (uint32_t(c.green) << 8) | (uint32_t(c.blue) << 16);
}

// The blend of one colour byte c into one canvas byte d under a mode.
inline uint8_t blendByte(uint32_t mode, uint8_t d, uint8_t c) {
    switch (mode) {
    case Add: return uint8_t(d + c > 255 ? 255 : d + c);
    case Copy: return c;
    case Xor: return uint8_t(d ^ c);
    case And: return uint8_t(d & c);
    case Or: return uint8_t(d | c);
    case Invert: return uint8_t(~d);
    case Subtract: return uint8_t(d > c ? d - c : 0);
    case Max: return c > d ? c : d;
    default: return d;
    }
}

// Blends one colour into the three colour bytes of one pixel.
inline void blendPixel(uint32_t mode, uint8_t* p, const Rgb& c) {
    p[0] = blendByte(mode, p[0], c.red);
    p[1] = blendByte(mode, p[1], c.green);
    p[2] = blendByte(mode, p[2], c.blue);
}

// Sets the size; replaces the block only when it is too small (a block
// never shrinks). The content is whatever the block held.
void setSize(Canvas& canvas, int32_t width, int32_t height);

// Blends (r, g, b) into every pixel, in address order. Each pixel depends
// on itself only, so the rows may go in bands.
void fill(Canvas& canvas, uint8_t r, uint8_t g, uint8_t b, const Bands& bands = {});
inline void fill(Canvas& canvas, const Rgb& c, const Bands& bands = {}) {
    fill(canvas, c.red, c.green, c.blue, bands);
}

// Blends a colour into n consecutive pixels from w: the loop behind fill
// and every horizontal run of the primitives.
void blendSpan(uint32_t mode, uint32_t* w, size_t n, const Rgb& colour);

struct PixelMarks;

// Whole-canvas fills kept back to be done in one sweep: each fill's mode
// and colour, in the order given. An entry with `tint` set is the
// monochrome tint instead (tintMonochrome with the colour bytes of `keep`:
// 0xFF for red, 0xFF00 for green, 0xFF0000 for blue); one with `marks` the
// blends of those marks (canvas/Marks.h), which must stay unchanged until
// the chain is done. Their mode and colour are not used.
struct PendingFill {
    uint32_t mode = Add;
    Rgb colour;
    bool tint = false;
    uint32_t keep = 0;
    const PixelMarks* marks = nullptr;
};
// Room for the most a frame keeps at once: after the picture's last
// reader, the text's darkening and strokes, the closing XOR and subtract
// and the panel's shade.
struct FillChain {
    static constexpr int32_t capacity = 6;
    PendingFill fills[capacity];
    int32_t count = 0;
};

// Adds a fill under the canvas's blend mode; a full chain is done first.
void deferFill(Canvas& canvas, FillChain& chain, const Rgb& colour, const Bands& bands = {});

// Adds the monochrome tint (as tintMonochrome); a full chain is done first.
void deferTint(Canvas& canvas, FillChain& chain, bool red, bool green, bool blue, const Bands& bands = {});

// Adds the blends of marks made for this canvas; a full chain is done first.
void deferMarks(Canvas& canvas, FillChain& chain, const PixelMarks& marks, const Bands& bands = {});

// The chain's operations, in order, on `rows` rows of `width` pixels from
// w, which are canvas rows firstRow onward or a copy of them. The passes
// that read the whole picture (blur, row shift, mosaic, the copy to the
// host) call it on each run of rows just before they first read it, so
// that the rows go through the chain while they are in the cache.
void applyChain(const FillChain& chain, uint32_t* w, int32_t firstRow, int32_t rows, int32_t width);

// Does the chain's fills, in order, a row at a time (each row goes through
// them all while it is in the cache), and empties it. Every pixel ends as
// the fills one after the other would leave it.
void applyFills(Canvas& canvas, FillChain& chain, const Bands& bands = {});

// applyFills, and each row, once filled, straight into the host's buffer
// as copyToHost writes it. Where copyToHost would write nothing, only the
// fills are done.
void applyFillsAndCopyToHost(Canvas& canvas, FillChain& chain, const HostBuffer& host, const Bands& bands = {});

// The plain byte-by-byte fill, kept as the reference for the fast one.
void fillReference(Canvas& canvas, uint8_t r, uint8_t g, uint8_t b);

// Makes every pixel monochrome: with m the largest of its colour bytes,
// each byte becomes m where its flag is set and 0 where it is clear.
void tintMonochrome(Canvas& canvas, bool red, bool green, bool blue, const Bands& bands = {});
// The same, byte by byte: the plain version the fast one must match.
void tintMonochromeReference(Canvas& canvas, bool red, bool green, bool blue);

// Writes the canvas into the host's buffer as 0x00RRGGBB words, row y at
// host index y * pitch. Only the canvas's own width of each row is written.
void copyToHost(const Canvas& canvas, const HostBuffer& host, const Bands& bands = {});

}  // namespace glimmerdot
