// Every pass that runs in row bands gives the bytes of the pass in one
// piece, whatever the number of bands, the order in which the bands run and
// whether they run at once.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "canvas/Blur.h"
#include "canvas/Canvas.h"
#include "canvas/Marks.h"
#include "canvas/Primitives.h"
#include "canvas/Mosaic.h"
#include "canvas/Resample.h"
#include "canvas/RowShift.h"
#include "canvas/Warp.h"
#include "canvas/Zoom.h"
#include "core/Bands.h"
#include "tests/canvas/BandRunners.h"
#include "tests/canvas/EffectsFixtures.h"

namespace glimmerdot {
namespace {

using namespace fixtures;

struct Pass {
    std::string name;
    std::function<void(Canvas&, const Bands&)> run;
};

// Operations a chain may keep, in modes whose order shows, with both tints
// and the blends of marked lines among them.
struct ChainOp {
    PendingFill fill;
    bool marks = false;  // lines in the fill's mode and colour instead
};
const ChainOp chainOps[] = {{{Xor, {0x5A, 0x0F, 0xC3}}},  {{Add, {}, true, 0xFF00FFu}}, {{Xor, {0x35, 0x99, 0x0C}}, true},
                            {{Subtract, {20, 20, 20}}},   {{Copy, {1, 2, 3}}},          {{Xor, {0x80, 0x01, 0xFF}}},
                            {{Add, {200, 7, 0}}},         {{Add, {}, true, 0xFF00u}},   {{Max, {90, 91, 92}}}};

// Crossing and repeated lines, steep and shallow, some cut at the edges,
// one off the canvas, drawn by `line(x0, y0, x1, y1)`.
template <class Line>
void testLines(int32_t w, int32_t h, Line&& line) {
    line(0, 0, w - 1, h - 1);
    line(w - 1, 0, 0, h - 1);
    line(0, 0, w - 1, h - 1);
    line(-5, h / 2, w + 5, h / 2);
    line(w / 3, -3, w / 3, h + 3);
    line(w / 2, 0, w / 4, h - 1);
    line(-1, -1, w, h);
}

// Marks for the chains the tests keep; each is used until its chain is done.
PixelMarks& marksFor(const ChainOp& op) {
    static PixelMarks marks[std::size(chainOps)];
    return marks[size_t(&op - chainOps)];
}

// One operation done at once, as the chain must leave it.
void doOp(Canvas& c, const ChainOp& chained) {
    const PendingFill& op = chained.fill;
    if (chained.marks) {
        c.blendMode = op.mode;
        testLines(c.width, c.height, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            line(c, x0, y0, x1, y1, op.colour);
        });
    } else if (op.tint) {
        tintMonochrome(c, (op.keep & 0xFFu) != 0, (op.keep & 0xFF00u) != 0, (op.keep & 0xFF0000u) != 0);
    } else {
        c.blendMode = op.mode;
        fill(c, op.colour);
    }
}

// The same operation kept in a chain.
void keepOp(Canvas& c, FillChain& chain, const ChainOp& chained, const Bands& bands) {
    const PendingFill& op = chained.fill;
    if (chained.marks) {
        PixelMarks& marks = marksFor(chained);
        startMarks(marks, c.width, c.height, op.mode, op.colour);
        testLines(c.width, c.height,
                  [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) { markLine(marks, x0, y0, x1, y1); });
        finishMarks(marks);
        deferMarks(c, chain, marks, bands);
    } else if (op.tint) {
        deferTint(c, chain, (op.keep & 0xFFu) != 0, (op.keep & 0xFF00u) != 0, (op.keep & 0xFF0000u) != 0, bands);
    } else {
        c.blendMode = op.mode;
        deferFill(c, chain, op.colour, bands);
    }
}

// The chain lengths the passes that take a chain are tried with: none, up
// to the capacity, and past it (the full chain done before the next
// operation is kept).
constexpr size_t longestChain = std::size(chainOps);
static_assert(longestChain > FillChain::capacity + 1, "chains past the capacity are tried");

// A pass that takes the pending chain (`fused`, with none given the pass
// alone): with a chain it must give the bytes of the chain's operations
// done one at a time and then the pass alone.
struct ChainedPass {
    std::string name;
    std::function<void(Canvas&, const Bands&, FillChain*)> fused;
};

std::vector<ChainedPass> chainedPasses() {
    std::vector<ChainedPass> passes;
    // Shifts of 0 and of the whole width move nothing but still do the chain.
    for (int32_t shift : {2, 1, 0, 1 << 20}) {
        passes.push_back({"row shift " + std::to_string(shift),
                          [shift](Canvas& c, const Bands& b, FillChain* p) { shiftRows(c, shift, b, p); }});
    }
    for (uint32_t size : {0u, 1u, 3u, 4u, 5u, 20u}) {
        passes.push_back({"mosaic " + std::to_string(size),
                          [size](Canvas& c, const Bands& b, FillChain* p) { mosaic(c, size, b, p); }});
    }
    passes.push_back({"blur", [](Canvas& c, const Bands& b, FillChain* p) {
                          BlurFilter filter;
                          blur(c, filter, b, p);
                      }});
    passes.push_back({"blur, filter kept", [](Canvas& c, const Bands& b, FillChain* p) {
                          static BlurFilter filter;
                          blur(c, filter, b, p);
                      }});
    return passes;
}

std::vector<Pass> bandedPasses() {
    std::vector<Pass> passes;
    // Every mode, and one that is none (leaves every byte).
    for (uint32_t mode = 0; mode <= 8; ++mode) {
        passes.push_back({"fill mode " + std::to_string(mode), [mode](Canvas& c, const Bands& b) {
                              c.blendMode = mode;
                              fill(c, 0x5A, 0x0F, 0xC3, b);
                          }});
    }
    passes.push_back({"tint red, blue", [](Canvas& c, const Bands& b) { tintMonochrome(c, true, false, true, b); }});
    passes.push_back({"tint green", [](Canvas& c, const Bands& b) { tintMonochrome(c, false, true, false, b); }});
    passes.push_back({"row shift 2", [](Canvas& c, const Bands& b) { shiftRows(c, 2, b); }});
    passes.push_back({"row shift 1", [](Canvas& c, const Bands& b) { shiftRows(c, 1, b); }});
    for (uint32_t size : {1u, 3u, 4u, 5u, 20u}) {
        passes.push_back({"mosaic " + std::to_string(size), [size](Canvas& c, const Bands& b) { mosaic(c, size, b); }});
    }
    passes.push_back({"blur", [](Canvas& c, const Bands& b) {
                          BlurFilter filter;
                          blur(c, filter, b);
                      }});
    passes.push_back({"blur, filter kept", [](Canvas& c, const Bands& b) {
                          // A filter used before at another band count and
                          // size keeps no trace of that use.
                          static BlurFilter filter;
                          blur(c, filter, b);
                      }});
    // The passes that take the chain, with chains of every length kept at
    // the pass's band count; the chain must be empty afterwards.
    for (const ChainedPass& chained : chainedPasses()) {
        for (size_t length = 0; length <= longestChain; ++length) {
            passes.push_back({chained.name + ", chain of " + std::to_string(length),
                              [chained, length](Canvas& c, const Bands& b) {
                                  FillChain chain;
                                  for (size_t i = 0; i < length; ++i) {
                                      keepOp(c, chain, chainOps[i], b);
                                  }
                                  chained.fused(c, b, &chain);
                                  ASSERT_EQ(chain.count, 0);
                              }});
        }
    }
    // Into a second block: one spare canvas for all calls, so that blocks
    // of every size change places.
    static Canvas spare;
    for (double factor : {1.09, 1.5, 3.0, 0.95, 0.7, 0.3}) {
        passes.push_back({"zoom " + std::to_string(factor), [factor](Canvas& c, const Bands& b) {
                              zoom(c, factor, b, &spare);
                          }});
    }
    for (double factor : {1.09, 1.3, 2.0, 4.0, 0.95, 0.7, 0.5}) {
        passes.push_back({"warp " + std::to_string(factor), [factor](Canvas& c, const Bands& b) {
                              warp(c, factor, b, &spare);
                          }});
    }
    // Resampled in bands of destination rows, larger and smaller, each
    // written back over the canvas's top-left corner.
    for (auto [num, den] : {std::pair{5, 3}, std::pair{1, 2}, std::pair{1, 7}}) {
        passes.push_back({"rescale " + std::to_string(num) + "/" + std::to_string(den), [num, den](Canvas& c,
                                                                                                   const Bands& b) {
                              Canvas other;
                              setSize(other, c.width * num / den + 1, c.height * num / den + 1);
                              ColumnMap map;
                              rescaleFrom(other, c, map, b);
                              for (int32_t y = 0; y < std::min(c.height, other.height); ++y) {
                                  for (int32_t x = 0; x < std::min(c.width, other.width); ++x) {
                                      c.row(y)[x] = other.row(y)[x];
                                  }
                              }
                          }});
    }
    // Overlapping pastes, some cut at the edges, each band doing its part
    // of every paste in order (Add, where the order would show if a paste
    // took its rows from an already pasted one).
    passes.push_back({"pastes by rows", [](Canvas& c, const Bands& b) {
                          Canvas half;
                          setSize(half, c.width / 2 + 1, c.height / 2 + 1);
                          for (size_t i = 0; i < half.pixelCount(); ++i) {
                              half.words()[i] = c.words()[i % c.pixelCount()] * 2654435761u;
                          }
                          const std::pair<int32_t, int32_t> corners[] = {
                              {0, 0}, {c.width / 3, c.height / 4}, {-2, c.height / 2}, {c.width - 1, -1}, {1, 1}};
                          c.blendMode = Add;
                          forEachBand(b, c.height, [&](int32_t, int32_t first, int32_t end) {
                              for (auto [x, y] : corners) {
                                  blitRows(c, x, y, half, first, end);
                              }
                          });
                      }});
    // The host's words put back into the canvas, so that the comparison
    // sees them; the row padding must stay as it was.
    passes.push_back({"copy to host", [](Canvas& c, const Bands& b) {
                          const int32_t pitch = c.width + 3;
                          std::vector<uint32_t> host(size_t(pitch) * size_t(c.height), 0xA5A5A5A5u);
                          copyToHost(c, HostBuffer{host.data(), c.width, c.height, pitch}, b);
                          for (int32_t y = 0; y < c.height; ++y) {
                              for (int32_t x = 0; x < pitch; ++x) {
                                  const uint32_t v = host[size_t(y) * size_t(pitch) + size_t(x)];
                                  if (x < c.width) {
                                      c.row(y)[x] = v;
                                  } else {
                                      ASSERT_EQ(v, 0xA5A5A5A5u) << "padding at " << x << ", " << y;
                                  }
                              }
                          }
                      }});
    return passes;
}

TEST(Bands, StartsCoverTheRowsWithoutEmptyBands) {
    for (int32_t rows : {1, 2, 3, 7, 240, 2161}) {
        for (int32_t count : {1, 2, 3, 7, 15, rows}) {
            if (count > rows) {
                continue;
            }
            EXPECT_EQ(bandStart(rows, count, 0), 0);
            EXPECT_EQ(bandStart(rows, count, count), rows);
            for (int32_t b = 0; b < count; ++b) {
                const int32_t height = bandStart(rows, count, b + 1) - bandStart(rows, count, b);
                EXPECT_GE(height, rows / count) << rows << " rows, " << count << " bands, band " << b;
                EXPECT_LE(height, rows / count + 1) << rows << " rows, " << count << " bands, band " << b;
            }
        }
    }
    EXPECT_EQ(bandCount(Bands{nullptr, 9}, 4), 4);
    EXPECT_EQ(bandCount(Bands{nullptr, 0}, 4), 1);
    EXPECT_EQ(bandCount(Bands{nullptr, 3}, 0), 1);
}

TEST(Bands, EveryBandCountGivesTheBytesOfThePassInOnePiece) {
    // Odd heights, one-row and one-column frames, widths on both sides of
    // the vector groups.
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1},  {7, 1},  {1, 7},   {3, 3},  {5, 4},
                                                 {17, 5}, {33, 9}, {64, 13}, {9, 40}, {67, 23}};
    ReverseRunner reverse;
    ThreadRunner threads;
    BandRunner* const runners[] = {nullptr, &reverse, &threads};
    const std::vector<Pass> passes = bandedPasses();
    forEachPixelLoops([&] {
        for (auto [w, h] : sizes) {
            const Canvas start = randomCanvas(w, h, uint32_t(w * 1000 + h));
            for (const Pass& pass : passes) {
                Canvas whole = copyOf(start);
                pass.run(whole, Bands{});
                for (int32_t count : {1, 2, 3, 7, h, h + 5}) {
                    for (size_t r = 0; r < std::size(runners); ++r) {
                        Canvas banded = copyOf(start);
                        pass.run(banded, Bands{runners[r], count});
                        ASSERT_EQ(firstDifference(banded, whole), -1)
                            << pass.name << " on " << w << " x " << h << ", " << count << " bands, runner " << r;
                    }
                }
            }
        }
    });
}

TEST(Bands, KeptFillsEqualTheFillsOneAfterTheOther) {
    // Chains of every length up to past the capacity (the full chain is
    // done before the next operation is kept), in modes whose order
    // shows and with tints and marks among them, on
    // several band counts; then the same chains done in the copy to the
    // host, a host that takes no rows included.
    const auto& all = chainOps;
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {7, 1}, {1, 7}, {17, 5}, {67, 23}};
    ThreadRunner threads;
    forEachPixelLoops([&] {
        for (auto [w, h] : sizes) {
            const Canvas start = randomCanvas(w, h, uint32_t(w * 77 + h));
            for (size_t length = 0; length <= std::size(all); ++length) {
                Canvas one = copyOf(start);
                for (size_t i = 0; i < length; ++i) {
                    doOp(one, all[i]);
                }
                const int32_t pitch = w + 2;
                std::vector<uint32_t> expectedHost(size_t(pitch) * size_t(h), 0xA5A5A5A5u);
                copyToHost(one, HostBuffer{expectedHost.data(), w, h, pitch});
                for (int32_t count : {1, 2, 3, h + 1}) {
                    const Bands bands{&threads, count};
                    Canvas kept = copyOf(start);
                    FillChain chain;
                    for (size_t i = 0; i < length; ++i) {
                        keepOp(kept, chain, all[i], bands);
                    }
                    EXPECT_LE(chain.count, FillChain::capacity);
                    Canvas withHost = copyOf(kept);
                    FillChain hostChain = chain;
                    applyFills(kept, chain, bands);
                    EXPECT_EQ(chain.count, 0);
                    ASSERT_EQ(firstDifference(kept, one), -1) << length << " fills on " << w << " x " << h;

                    std::vector<uint32_t> host(size_t(pitch) * size_t(h), 0xA5A5A5A5u);
                    applyFillsAndCopyToHost(withHost, hostChain, HostBuffer{host.data(), w, h, pitch}, bands);
                    ASSERT_EQ(firstDifference(withHost, one), -1) << length << " fills, copied, on " << w << " x " << h;
                    ASSERT_EQ(host, expectedHost) << length << " fills, copied, on " << w << " x " << h;

                    // Rows that would overlap: nothing written, the fills done.
                    Canvas narrow = copyOf(start);
                    FillChain narrowChain;
                    for (size_t i = 0; i < length; ++i) {
                        keepOp(narrow, narrowChain, all[i], bands);
                    }
                    std::vector<uint32_t> untouched(size_t(w) * size_t(h), 0xA5A5A5A5u);
                    applyFillsAndCopyToHost(narrow, narrowChain, HostBuffer{untouched.data(), w, h, w - 1}, bands);
                    ASSERT_EQ(firstDifference(narrow, one), -1);
                    ASSERT_EQ(untouched, std::vector<uint32_t>(untouched.size(), 0xA5A5A5A5u));
                }
            }
        }
    });
}

TEST(Bands, AChainDoneInsideAPassEqualsItsOperationsDoneBefore) {
    // The pass in one piece with the chain against the chain's operations
    // one at a time and then the pass alone; the band counts are checked
    // against the pass in one piece above.
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1},  {7, 1},  {1, 7},   {3, 3},  {5, 4},
                                                 {17, 5}, {33, 9}, {64, 13}, {9, 40}, {67, 23}};
    const std::vector<ChainedPass> passes = chainedPasses();
    forEachPixelLoops([&] {
        for (auto [w, h] : sizes) {
            const Canvas start = randomCanvas(w, h, uint32_t(w * 31 + h));
            for (const ChainedPass& pass : passes) {
                for (size_t length = 0; length <= longestChain; ++length) {
                    Canvas expected = copyOf(start);
                    for (size_t i = 0; i < length; ++i) {
                        doOp(expected, chainOps[i]);
                    }
                    pass.fused(expected, Bands{}, nullptr);
                    Canvas fused = copyOf(start);
                    FillChain chain;
                    for (size_t i = 0; i < length; ++i) {
                        keepOp(fused, chain, chainOps[i], Bands{});
                    }
                    pass.fused(fused, Bands{}, &chain);
                    EXPECT_EQ(chain.count, 0);
                    ASSERT_EQ(firstDifference(fused, expected), -1)
                        << pass.name << " with a chain of " << length << " on " << w << " x " << h;
                }
            }
        }
    });
}

}  // namespace
}  // namespace glimmerdot
