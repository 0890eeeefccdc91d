// The soak run: one plug-in state for a long run of the scripted song, the
// way a player keeps the module loaded for hours, driven through what the
// entry points do (render, initialise, the stored click and query object).
//
//   glimmerdot_soak [FRAMES]      (default 200000, about 1 h 50 min of video)
//
// Most frames are 320 x 240. Every 300 frames a run of 12 frames has
// another size, from 1 x 1 to 1920 x 1080 and 0 x 0; every 250 frames the
// panel is opened and one of its rows clicked, cycling through every
// setting (Track Info included, against a block this process writes as
// the host under names of its own); initialise, odd clicks and the host's
// query object come and go on their own beats.
//
// Buffers that only grow (the canvases' blocks, the blur's row sums) reach
// their largest size the first time they are used at the largest frame
// size. The thumbnail copy is used only by one scene kind, which the
// director picks at random, so from frame 3,000 the frames stay at
// 1920 x 1080 until the thumbnails have been drawn at that size: after
// frame 10,000 a growth of the resident memory can then only be a leak.
//
// Fails (exit 1) when a frame does not write exactly its own pixels, when
// a display string is not given back, when Track Info never came on, when
// the warm-up never saw the thumbnails, or when the resident memory after
// frame 10,000 grows by more than 1 MiB.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "info/SharedInfoBlock.h"
#include "plugin/Pipeline.h"
#include "plugin/PluginState.h"
#include "tests/info/HostBlock.h"
#include "tests/support/FrameScript.h"

namespace glimmerdot {
namespace {

constexpr int32_t sizePeriod = 300;   // frames between two runs of another size
constexpr int32_t sizeRun = 12;       // frames of each such run
constexpr int32_t clickPeriod = 250;  // frames between two panel visits
constexpr int32_t warmUpStart = 3000;
constexpr int32_t warmUpLongest = 6000;
constexpr int32_t rssBaselineFrame = 10000;
constexpr int32_t rssSampleEvery = 1000;
constexpr long rssAllowedGrowthKb = 1024;
constexpr int32_t padding = 8;  // the host's row padding, in pixels
constexpr uint32_t sentinel = 0xA5A5A5A5u;
constexpr size_t guardWords = 4096;

struct Size {
    int32_t width;
    int32_t height;
};

constexpr Size largest{1920, 1080};

// Sizes of the runs, in turn. 0 x 0 and the one-sided zeros give frames
// without pixels; the others resize the picture both ways.
constexpr Size runSizes[] = {{1, 1},   {0, 0},    {1920, 1080}, {2, 3}, {640, 480},  {0, 240},   {320, 0},
                             {1, 1080}, {1920, 1}, {3, 2},       {800, 600}, {1024, 768}, {17, 13}, {1280, 720}};
constexpr int32_t runSizeCount = int32_t(sizeof runSizes / sizeof runSizes[0]);

// One panel visit clicks one row; over the cycle every setting is toggled
// an even number of times, so the cycle ends where it began. Track Info is
// on for most of it. x is a fraction of the width in percent.
struct RowClick {
    int32_t row;
    int32_t xPercent;
};
constexpr RowClick rowCycle[] = {{4, 50}, {5, 50}, {6, 50}, {3, 50}, {7, 50}, {8, 80}, {9, 50},
                                 {9, 50}, {8, 10}, {7, 50}, {3, 50}, {6, 50}, {5, 50}, {4, 50}};
constexpr int32_t rowCycleLength = int32_t(sizeof rowCycle / sizeof rowCycle[0]);

// Odd clicks a host may pass on: off the picture, negative, huge.
constexpr Size oddClicks[] = {{-1, -1}, {-5, 10}, {10, -5}, {INT32_MAX, INT32_MAX}, {INT32_MIN, 3}, {5, 100000}};
constexpr int32_t oddClickCount = int32_t(sizeof oddClicks / sizeof oddClicks[0]);

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The thumbnail copy's block never shrinks, so once it holds a half-size
// copy of the largest frame it has reached its largest size.
bool thumbnailsAtLargest(const PluginState& state) {
    return state.thumbnailCanvas.capacity() >= uint32_t(largest.width / 2) * uint32_t(largest.height / 2);
}

// The clicks and calls before frame n of the given size, as the host's
// user and the host itself would make them.
void eventsBefore(PluginState& state, int32_t n, const Size& size, ScriptQuery& query) {
    auto click = [&state](int32_t x, int32_t y) {
        state.clickX = x;
        state.clickY = y;
    };
    const int32_t visit = n % clickPeriod;
    if (visit == 0) {
        click(size.width / 2, size.height / 2);  // opens the panel
    } else if (visit == 1) {
        const RowClick c = rowCycle[(n / clickPeriod) % rowCycleLength];
        click(size.width * c.xPercent / 100, c.row * size.height / 12 + size.height / 24);
    } else if (visit == 2) {
        click(0, 11 * size.height / 12 + size.height / 24);  // row 11 closes it
    } else if (visit == 120) {
        const Size odd = oddClicks[(n / clickPeriod) % oddClickCount];
        click(odd.width, odd.height);
    }
    if (n % 1000 == 500) {
        initialise(state);
    }
    // The shared path runs while the host has no query object, the query
    // path while it has one.
    if (n % 4000 == 1200) {
        state.hostQuery = &query;
    } else if (n % 4000 == 3200) {
        state.hostQuery = nullptr;
    }
}

// True when the frame wrote every pixel of its rows as 0x00RRGGBB and
// nothing else. The rows go back to the sentinel for the next frame.
bool wroteFrameOnly(std::vector<uint32_t>& pixels, const Size& size, int32_t pitch) {
    bool exact = true;
    const size_t rows = size.width > 0 && size.height > 0 ? size_t(size.height) : 0;
    for (size_t y = 0; y < rows; ++y) {
        uint32_t* row = pixels.data() + y * size_t(pitch);
        for (int32_t x = 0; x < size.width; ++x) {
            exact = exact && (row[x] >> 24) == 0;
            row[x] = sentinel;
        }
        for (int32_t x = size.width; x < pitch; ++x) {
            exact = exact && row[x] == sentinel;
        }
    }
    // A frame that ran past its last row would first reach the words just
    // after it; the whole rest of the buffer is not scanned every frame.
    const size_t end = rows * size_t(pitch);
    for (size_t i = end; i < end + guardWords && i < pixels.size(); ++i) {
        exact = exact && pixels[i] == sentinel;
    }
    return exact;
}

int soak(int32_t frames) {
    // Blocks of 1 MiB and more are mapped on their own and given back when
    // freed. A fixed threshold also stops the allocator from raising its
    // thresholds after the first large frames and keeping their blocks in
    // the heap, which would make the resident size follow the order of the
    // sizes rather than what the plug-in holds.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);

    testing::TestNames names;
    setReaderNames(names.names());
    testing::HostBlock host(names.block);
    if (!host.ok()) {
        std::fprintf(stderr, "soak: cannot create the test block %s\n", names.block.c_str());
        return 1;
    }

    const auto state = std::make_unique<PluginState>();
    ScriptQuery query;
    AudioFrame audio;
    std::vector<uint32_t> pixels(size_t(largest.width + padding) * size_t(largest.height) + guardWords, sentinel);
    initialise(*state);

    bool rowsOnly = true;
    bool announced = false;
    int32_t warmUpEnd = warmUpStart;
    long baselineKb = 0;
    long largestKb = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t n = 0; n < frames; ++n) {
        if (n % 1000 == 0) {
            // A reader announces itself with 1316 at offset 0 when it
            // opens, which only the Track Info row of the panel makes it do.
            announced = announced || host.word(0) == 1316;
            host.setWord(0, 0);
            // The host's track moves on: new times, the same two lines.
            host.writeTrack("Glimmerdot Soak", "Two Hours of Frames", 6930000u, uint32_t(n) * 33u);
        }
        const bool warmingUp =
            n == warmUpEnd && n < warmUpStart + warmUpLongest && !thumbnailsAtLargest(*state);
        warmUpEnd += warmingUp ? 1 : 0;
        Size size{scriptWidth, scriptHeight};
        if (warmingUp) {
            size = largest;
        } else if (n >= sizePeriod && n % sizePeriod < sizeRun) {
            size = runSizes[(n / sizePeriod - 1) % runSizeCount];
        }
        eventsBefore(*state, n, size, query);
        const int32_t pitch = size.width + padding;
        scriptAudio(n, audio);
        query.position = int32_t(int64_t(n) * 1000 / scriptFps);
        renderFrame(*state, pixels.data(), size.width, size.height, pitch, &audio);
        if (!wroteFrameOnly(pixels, size, pitch)) {
            std::fprintf(stderr, "soak: frame %d (%dx%d) did not write exactly its pixels\n", n, size.width,
                         size.height);
            rowsOnly = false;
            std::fill(pixels.begin(), pixels.end(), sentinel);
        }
        const int32_t done = n + 1;
        if (done == rssBaselineFrame) {
            baselineKb = residentKb();
            largestKb = baselineKb;
        } else if (done > rssBaselineFrame && (done % rssSampleEvery == 0 || done == frames)) {
            const long kb = residentKb();
            largestKb = kb > largestKb ? kb : largestKb;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long endKb = residentKb();

    announced = announced || host.word(0) == 1316;
    std::printf("soak: %d frames in %.1f s (%.3f ms a frame)\n", frames, seconds, 1000.0 * seconds / frames);
    std::printf("soak: display strings handed out %d, given back %d; Track Info %s through the panel\n",
                query.stringsOut, query.stringsBack, announced ? "switched on" : "NEVER switched on");
    bool ok = rowsOnly && announced && query.stringsOut == query.stringsBack;
    if (frames >= rssBaselineFrame) {
        const bool warm = thumbnailsAtLargest(*state);
        std::printf("soak: %d frames at %dx%d from frame %d%s\n", warmUpEnd - warmUpStart, largest.width,
                    largest.height, warmUpStart, warm ? "" : ", and the thumbnails were NEVER drawn at that size");
        const long growth = largestKb - baselineKb;
        std::printf("soak: resident memory %ld kB at frame %d, %ld kB at frame %d, largest after %d: %ld kB "
                    "(growth %ld kB, allowed %ld kB)\n",
                    baselineKb, rssBaselineFrame, endKb, frames, rssBaselineFrame, largestKb, growth,
                    rssAllowedGrowthKb);
        ok = ok && warm && growth <= rssAllowedGrowthKb;
    } else {
        std::printf("soak: resident memory %ld kB at frame %d\n", endKb, frames);
    }
    std::printf("soak: %s\n", ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace glimmerdot

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200000;
    if (frames <= 0 || frames > 10000000) {
        std::fprintf(stderr, "usage: %s [FRAMES]\n", argv[0]);
        return 2;
    }
    return glimmerdot::soak(int32_t(frames));
}
