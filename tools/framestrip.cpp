// framestrip: renders a run of frames driven by a synthetic beat and writes
// every n-th frame into one PNG grid, so that the motion of the picture can
// be looked at on a page.
//
//   framestrip [out.png] [frames] [every] [width] [height] [first]
//
// Defaults: framestrip.png, 360 frames, every 12th counted from frame 1,
// 320 x 240, 30 frames per second. The song is a kick every half second,
// a burst of a low sine in both waveform channels with a short sustain,
// and a hi-hat rattle on the off-beat, each with matching spectrum bins.
// The sustain keeps the level near its peak for several frames, so the
// score grows fast enough for the intro to end within the run. One line
// per tile goes to standard output.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "plugin/Pipeline.h"
#include "plugin/PluginState.h"
#include "tests/support/Png.h"

namespace glimmerdot {
namespace {

constexpr int32_t fps = 30;
constexpr int32_t beatFrames = 15;  // 120 beats per minute

// Kick amplitude by frame within the beat: a sustain that falls by less
// than the loud-beat ratio of 0.84 against the decaying peak for six
// frames, then a fast decay onto a quiet floor.
constexpr double kickEnvelope[beatFrames] = {1.0,  0.95, 0.9,  0.86, 0.82, 0.78, 0.4, 0.25,
                                             0.15, 0.12, 0.1,  0.09, 0.08, 0.08, 0.08};

// A hi-hat on the off-beat: two frames of a high rattle.
constexpr double hatEnvelope[beatFrames] = {0, 0, 0, 0, 0, 0, 0, 1.0, 0.6, 0, 0, 0, 0, 0, 0};

// A fixed integer hash for the rattle, the same on every platform.
int32_t rattle(uint32_t i) {
    i ^= i >> 16;
    i *= 0x7feb352du;
    i ^= i >> 15;
    i *= 0x846ca68bu;
    i ^= i >> 16;
    return int32_t(i % 2001u) - 1000;
}

void syntheticAudio(int32_t n, AudioFrame& audio) {
    audio = AudioFrame{};
    audio.timeStamp = 100000 + int32_t(int64_t(n) * 1000 / fps);
    const int32_t k = n % beatFrames;
    const double kick = kickEnvelope[k];
    const double hat = hatEnvelope[k];
    // Two cycles of the kick per frame, continuous across frames; the
    // second channel lags by a quarter cycle. The rattle moves the level
    // (the sample-to-sample differences) far more than the slow kick.
    for (int32_t i = 0; i < samplesPerFrame; ++i) {
        const int64_t t = int64_t(n) * samplesPerFrame + i;
        const double phase = 2.0 * std::numbers::pi * 2.0 * double(t) / 256.0;
        const double noise = hat * rattle(uint32_t(t));
        audio.waveform[0][i] = int16_t(std::lround(30000.0 * kick * std::sin(phase) + noise));
        audio.waveform[1][i] = int16_t(std::lround(30000.0 * kick * std::cos(phase) - noise));
    }
    // The kick lights the lowest twelve bins, strongest at the bottom, the
    // hat eight high ones; bins stay 0 otherwise, so that they never tie
    // with their own maximum.
    for (int32_t bin = 0; bin < 12; ++bin) {
        const double v = 230.0 * kick * (1.0 - bin / 16.0);
        audio.spectrum[0][2 + bin] = audio.spectrum[1][2 + bin] = uint8_t(v);
    }
    for (int32_t bin = 24; bin < 32; ++bin) {
        audio.spectrum[0][2 + bin] = audio.spectrum[1][2 + bin] = uint8_t(150.0 * hat);
    }
}

int argument(int argc, char** argv, int index, int fallback) {
    return argc > index ? std::atoi(argv[index]) : fallback;
}

}  // namespace
}  // namespace glimmerdot

int main(int argc, char** argv) {
    using namespace glimmerdot;
    const std::string out = argc > 1 ? argv[1] : "framestrip.png";
    const int frames = argument(argc, argv, 2, 360);
    const int every = argument(argc, argv, 3, 12);
    const int width = argument(argc, argv, 4, 320);
    const int height = argument(argc, argv, 5, 240);
    const int first = argument(argc, argv, 6, 1);
    if (frames < 1 || every < 1 || width < 1 || height < 1 || width > 4096 || height > 4096 || first < 1 ||
        first > frames) {
        std::fprintf(stderr, "usage: framestrip [out.png] [frames] [every] [width] [height] [first]\n");
        return 2;
    }

    // Tiles show frames first + every - 1, first + 2 * every - 1, ... (counted from 1).
    const int tiles = (frames - first + 1) / every;
    if (tiles < 1) {
        std::fprintf(stderr, "framestrip: no frame to show\n");
        return 2;
    }
    const int columns = tiles < 6 ? tiles : 6;
    const int rows = (tiles + columns - 1) / columns;
    constexpr int gap = 2;
    if (uint64_t(columns) * uint64_t(width + gap) * uint64_t(rows) * uint64_t(height + gap) > maxCanvasPixels) {
        std::fprintf(stderr, "framestrip: %d tiles do not fit one picture\n", tiles);
        return 2;
    }
    Canvas grid;
    setSize(grid, columns * (width + gap) - gap, rows * (height + gap) - gap);
    grid.blendMode = Copy;
    fill(grid, 48, 48, 48);

    auto state = std::make_unique<PluginState>();
    initialise(*state);
    AudioFrame audio;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    int tile = 0;
    for (int n = 0; n < frames; ++n) {
        syntheticAudio(n, audio);
        renderFrame(*state, pixels.data(), width, height, width, &audio);
        if (n + 1 < first || (n + 2 - first) % every != 0) {
            continue;
        }
        const int left = (tile % columns) * (width + gap);
        const int top = (tile / columns) * (height + gap);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t w = pixels[size_t(y) * size_t(width) + size_t(x)];
                uint8_t* p = grid.pixel(left + x, top + y);
                p[0] = uint8_t(w >> 16);
                p[1] = uint8_t(w >> 8);
                p[2] = uint8_t(w);
            }
        }
        std::printf("tile %2d frame %3d: scene %d effect %d colour %d zoom %.4f score %lld/%lld xor %d,%d,%d\n", tile,
                    n + 1, state->sceneKind, state->effectKind, state->colourEventKind, state->zoomFactor,
                    static_cast<long long>(state->scoreAccum), static_cast<long long>(state->scoreThreshold),
                    state->xorColour.red, state->xorColour.green, state->xorColour.blue);
        ++tile;
    }
    if (!writePng(out, grid)) {
        std::fprintf(stderr, "framestrip: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("wrote %s (%d x %d)\n", out.c_str(), grid.width, grid.height);
    return 0;
}
