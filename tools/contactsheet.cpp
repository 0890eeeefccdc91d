// contactsheet: renders the scripted song at 320 x 240 and writes 48 of its
// frames, evenly spaced over the run, as one PNG grid of 8 x 6 cells, for
// looking at the whole run at once (stuck frames, trails that never fade,
// garbage pixels). Prints the scene, effect and colour event of each cell.
//
//   contactsheet [out.png] [--full]
//
// Cells are half size (160 x 120, each pixel the mean of a 2 x 2 block)
// unless --full is given. Cell k shows frame (k + 1) * frames / 48 - 1,
// so the last cell is the last frame.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugin/Pipeline.h"
#include "plugin/PluginState.h"
#include "tests/support/FrameScript.h"
#include "tests/support/StateCalls.h"
#include "tests/support/Png.h"

using namespace glimmerdot;

namespace {

constexpr int32_t columns = 8;
constexpr int32_t rows = 6;
constexpr int32_t cells = columns * rows;
constexpr int32_t gap = 4;
constexpr uint32_t gapColour = 0x00404040u;

// Host words are 0x00RRGGBB; the mean of four of them, channel by channel.
uint32_t mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sum = ((a >> shift) & 0xFFu) + ((b >> shift) & 0xFFu) + ((c >> shift) & 0xFFu) +
                             ((d >> shift) & 0xFFu);
        out |= ((sum + 2) / 4) << shift;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = "contactsheet.png";
    bool full = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--full") == 0) {
            full = true;
        } else {
            path = argv[i];
        }
    }
    const int32_t scale = full ? 1 : 2;
    const int32_t cellWidth = scriptWidth / scale;
    const int32_t cellHeight = scriptHeight / scale;
    const int32_t sheetWidth = columns * cellWidth + (columns + 1) * gap;
    const int32_t sheetHeight = rows * cellHeight + (rows + 1) * gap;
    std::vector<uint32_t> sheet(size_t(sheetWidth) * size_t(sheetHeight), gapColour);

    auto state = std::make_unique<PluginState>();
    const PluginCalls calls = callsFromState(*state);

    int32_t cell = 0;
    const bool kept = runFrameScript(calls, scriptFrames, [&](int32_t n, uint64_t hash, const uint32_t* pixels) {
        if (cell >= cells || n != (cell + 1) * scriptFrames / cells - 1) {
            return;
        }
        const int32_t left = gap + (cell % columns) * (cellWidth + gap);
        const int32_t top = gap + (cell / columns) * (cellHeight + gap);
        for (int32_t y = 0; y < cellHeight; ++y) {
            uint32_t* out = sheet.data() + size_t(top + y) * size_t(sheetWidth) + size_t(left);
            const uint32_t* in = pixels + size_t(y * scale) * size_t(scriptPitch);
            for (int32_t x = 0; x < cellWidth; ++x) {
                if (scale == 1) {
                    out[x] = in[x];
                } else {
                    const uint32_t* p = in + 2 * x;
                    out[x] = mean4(p[0], p[1], p[scriptPitch], p[scriptPitch + 1]);
                }
            }
        }
        std::printf("cell %2d frame %4d scene %d effect %d colour %d zoom %.4f text %s%s hash %s\n", cell, n,
                    state->sceneKind, state->effectKind, state->colourEventKind, state->zoomFactor,
                    state->options.latinText ? "latin" : "kana", state->options.infoBlock ? " info" : "", hashText(hash).c_str());
        ++cell;
    });
    if (!kept) {
        std::fprintf(stderr, "contactsheet: a frame wrote into the host's row padding or kept a string\n");
    }
    if (!writeHostPng(path, sheet.data(), sheetWidth, sheetHeight, sheetWidth)) {
        std::fprintf(stderr, "contactsheet: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("wrote %s (%d x %d)\n", path.c_str(), sheetWidth, sheetHeight);
    return kept ? 0 : 1;
}
