/*
 * Checks the canvas's basic operations against worked values or against slow byte-by-byte
 * references: blending and filling, copying to a host buffer, resizing and tinting. Random
 * canvases are built from a fixed seed, so calling twice with the same seed gives two equal
 * starting images, one for the fast path and one for the reference. Several tests repeat their
 * body with every pixel-loop table the machine can run. The table in use is shared state that is
 * put back afterwards, and the last test relies on that when it checks which table is chosen.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "canvas/Canvas.h"
#include "tests/canvas/EffectsFixtures.h"

namespace glimmerdot {
namespace {

using fixtures::randomCanvas;

TEST(BlendByte, Table) {
    struct Case {
        uint32_t mode;
        uint8_t d, c, expected;
    };
    // Add stops at 255 (100 + 200) and Subtract at 0 (100 - 200), while 200 + 54 = 254 shows that
    // the limit doesn't come too early. Invert gives 0xF0 from 0x0F whatever the colour. Mode
    // numbers from 8 up leave the destination byte alone.
    const Case cases[] = {
        {Add, 100, 200, 255},      {Add, 200, 55, 255},      {Add, 200, 54, 254},    {Add, 0, 0, 0},
        {Copy, 17, 99, 99},        {Xor, 0xF0, 0x3C, 0xCC},  {And, 0xF0, 0x3C, 0x30}, {Or, 0xF0, 0x3C, 0xFC},
        {Invert, 0x0F, 0x00, 0xF0}, {Invert, 0x0F, 0xFF, 0xF0}, {Subtract, 10, 10, 0}, {Subtract, 11, 10, 1},
        {Subtract, 100, 200, 0},   {Max, 9, 7, 9},           {Max, 7, 9, 9},          {8, 42, 200, 42},
        {255, 42, 200, 42},        {0xFFFFFFFFu, 1, 2, 1},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(blendByte(k.mode, k.d, k.c), k.expected) << "mode " << k.mode << " d " << int(k.d);
    }
}

TEST(Fill, MatchesByteReferenceInEveryModeAndKeepsSpareByte) {
    // A failing ASSERT inside the lambda leaves only the lambda, so the remaining tables still run
    // and the chosen one is still restored.
    fixtures::forEachPixelLoops([&] {
        // Odd sizes exercise the tail of the chunked loop.
        for (uint32_t mode = 0; mode < 10; ++mode) {
            for (int32_t w : {1, 3, 7, 64}) {
                // The seed differs for each mode and width, e.g. 207 for mode 2 and width 7.
                Canvas fast = randomCanvas(w, 5, mode * 100 + uint32_t(w));
                Canvas ref = randomCanvas(w, 5, mode * 100 + uint32_t(w));
                std::vector<uint32_t> before(fast.words(), fast.words() + fast.pixelCount());
                fast.blendMode = mode;
                ref.blendMode = mode;
                fill(fast, 200, 7, 128);
                fillReference(ref, 200, 7, 128);
                for (size_t i = 0; i < fast.pixelCount(); ++i) {
                    ASSERT_EQ(fast.words()[i], ref.words()[i]) << "mode " << mode << " pixel " << i;
                    ASSERT_EQ(fast.words()[i] >> 24, before[i] >> 24) << "spare byte, mode " << mode;
                }
            }
        }
    });
}

TEST(Fill, XorTwiceAndInvertTwiceRestore) {
    for (uint32_t mode : {uint32_t(Xor), uint32_t(Invert)}) {
        Canvas c = randomCanvas(13, 11, 7);
        std::vector<uint32_t> before(c.words(), c.words() + c.pixelCount());
        c.blendMode = mode;
        fill(c, 0x5A, 0xC3, 0x01);
        // Without this, a fill that did nothing would pass the restore check below.
        EXPECT_NE(c.words()[0], before[0]);
        fill(c, 0x5A, 0xC3, 0x01);
        EXPECT_EQ(std::vector<uint32_t>(c.words(), c.words() + c.pixelCount()), before);
    }
}

TEST(Fill, InvertIgnoresTheColour) {
    Canvas a = randomCanvas(9, 4, 3);
    Canvas b = randomCanvas(9, 4, 3);
    a.blendMode = b.blendMode = Invert;
    fill(a, 0, 0, 0);
    fill(b, 255, 255, 255);
    // 36 is the whole canvas, 9 x 4 pixels.
    EXPECT_EQ(std::vector<uint32_t>(a.words(), a.words() + 36), std::vector<uint32_t>(b.words(), b.words() + 36));
}

TEST(CopyToHost, WritesRgbWordsAndLeavesPaddingAlone) {
    Canvas c;
    setSize(c, 640, 3);
    uint8_t* p = c.pixel(0, 0);
    p[0] = 0x12;
    p[1] = 0x34;
    p[2] = 0x56;
    p[3] = 0x9A;
    std::vector<uint32_t> host(size_t(700) * 3, 0xDEADBEEFu);
    copyToHost(c, HostBuffer{host.data(), 640, 3, 700});
    // Byte 0 lands in bits 16 to 23 and the spare 0x9A is dropped.
    EXPECT_EQ(host[0], 0x00123456u);
    // Holds only if a newly sized block starts out as zeros.
    EXPECT_EQ(host[1], 0u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 640; x < 700; ++x) {
            ASSERT_EQ(host[size_t(y) * 700 + size_t(x)], 0xDEADBEEFu);
        }
    }
}

TEST(CopyToHost, EveryPixelOfRandomCanvasesInHostOrder) {
    fixtures::forEachPixelLoops([&] {
        // Widths on both sides of the eight-pixel groups and their tails.
        for (int32_t w : {1, 7, 8, 9, 67}) {
            Canvas c = randomCanvas(w, 3, uint32_t(w));
            const int32_t pitch = w + 5;
            std::vector<uint32_t> host(size_t(pitch) * 3, 0xDEADBEEFu);
            copyToHost(c, HostBuffer{host.data(), w, 3, pitch});
            for (int32_t y = 0; y < 3; ++y) {
                for (int32_t x = 0; x < pitch; ++x) {
                    // In the padding columns x is past the row, so it is held at the last pixel; p
                    // isn't read there.
                    const uint8_t* p = c.pixel(std::min(x, w - 1), y);
                    const uint32_t expected = x < w ? (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2] : 0xDEADBEEFu;
                    ASSERT_EQ(host[size_t(y) * size_t(pitch) + size_t(x)], expected) << w << " wide, at " << x << ", " << y;
                }
            }
        }
    });
}

TEST(CopyToHost, PitchBelowWidthWritesNothing) {
    Canvas c = randomCanvas(8, 2, 1);
    std::vector<uint32_t> host(32, 7u);
    // With 4 words per row and 8 pixels to write, each row would run into the next.
    copyToHost(c, HostBuffer{host.data(), 8, 2, 4});
    EXPECT_EQ(host, std::vector<uint32_t>(32, 7u));
}

TEST(SetSize, BlockOnlyGrows) {
    Canvas c;
    setSize(c, 10, 10);
    const uint32_t* block = c.words();
    EXPECT_EQ(c.capacity(), 100u);
    // 20 pixels fit in the block of 100, so the pointer must stay the same.
    setSize(c, 5, 4);
    EXPECT_EQ(c.words(), block);
    EXPECT_EQ(c.capacity(), 100u);
    // 110 pixels don't fit; the block may move, so only its capacity is checked.
    setSize(c, 11, 10);
    EXPECT_EQ(c.capacity(), 110u);
    EXPECT_EQ(c.width, 11);
}

TEST(TintMonochrome, KeepsTheLargestByteInTheChosenChannels) {
    Canvas c;
    setSize(c, 2, 1);
    uint8_t* p = c.bytes();
    const uint8_t start[8] = {10, 200, 30, 0x77, 90, 5, 91, 0x88};
    std::copy(start, start + 8, p);
    tintMonochrome(c, false, true, true);
    // The largest bytes are 200 and 91; the first channel is switched off and becomes 0, and the
    // spare bytes stay.
    const uint8_t expected[8] = {0, 200, 200, 0x77, 0, 91, 91, 0x88};
    EXPECT_TRUE(std::equal(expected, expected + 8, p));
}

TEST(TintMonochrome, MatchesByteReferenceForEveryChoiceOfChannels) {
    fixtures::forEachPixelLoops([&] {
        // Widths around the four-pixel groups reach the tail loop.
        for (uint32_t flags = 0; flags < 8; ++flags) {
            for (int32_t w : {1, 3, 4, 7, 64}) {
                Canvas fast = randomCanvas(w, 5, flags * 100 + uint32_t(w));
                Canvas ref = randomCanvas(w, 5, flags * 100 + uint32_t(w));
                // Bits 0, 1 and 2 switch the three colour bytes, so flags 0 covers a tint with no
                // channel chosen.
                tintMonochrome(fast, flags & 1, flags & 2, flags & 4);
                tintMonochromeReference(ref, flags & 1, flags & 2, flags & 4);
                ASSERT_TRUE(std::equal(fast.words(), fast.words() + fast.pixelCount(), ref.words()))
                    << "flags " << flags << " width " << w;
            }
        }
    });
}

}  // namespace
}  // namespace glimmerdot

namespace glimmerdot {
namespace {

// The table in use is the last available one, and a vector one wherever
// the build targets a vector instruction set.
TEST(PixelLoops, TheBestTableOfTheBuildIsChosen) {
    const std::vector<const PixelLoops*> tables = availablePixelLoops();
    // front() and back() below need at least one entry, so the test stops here if there is none.
    ASSERT_FALSE(tables.empty());
    EXPECT_STREQ(tables.front()->name, "plain");
    EXPECT_EQ(&pixelLoops(), tables.back());
#if defined(__aarch64__)
    EXPECT_STREQ(pixelLoops().name, "neon");
#elif defined(__SSE2__)
    // More than one vector table is possible here, depending on the processor, so only the plain
    // one is ruled out.
    EXPECT_STRNE(pixelLoops().name, "plain");
#endif
}

}  // namespace
}  // namespace glimmerdot
