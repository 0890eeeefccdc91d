// Finds seeds for the frame script's song under which a run reaches every
// scene kind, every drawn effect kind and every colour event early.
//
// The random draws of a run depend on the audio and the settings, not on
// the picture, so the script is simulated at a small size (clicks scaled
// to it). An effect kind is taken as drawn at the change itself, since a
// scene or colour event may replace it within the same frame: the change
// is the first to draw in its frame, so its draws are replayed from the
// generator state before the frame.
//
// Usage: scriptsearch [FIRST_SEED] [SEEDS] [FRAMES]
#include <cstdio>
#include <cstdlib>
#include <set>
#include "plugin/Pipeline.h"
#include "tests/support/FrameScript.h"
using namespace glimmerdot;
namespace {

// The first frame at which everything has been reached, or -1.
int firstFullFrame(int frames) {
    PluginState s;
    const int W = 32, H = 24;
    std::set<int> scenes, effects, colours;
    std::vector<uint32_t> px(size_t(W) * H);
    AudioFrame a; ScriptQuery q;
    initialise(s); s.hostQuery = &q;
    int done = -1;
    for (int n = 0; n < frames; ++n) {
        for (auto& e : scriptEventsBefore(n)) {
            if (e.kind == ScriptEvent::Initialise) initialise(s);
            else { s.clickX = e.x * W / scriptWidth; s.clickY = e.y * W / scriptWidth; }
        }
        scriptAudio(n, a);
        q.position = n * 33;
        Random before = s.random; int64_t thr = s.scoreThreshold;
        renderFrame(s, px.data(), W, H, W, &a);
        if (s.scoreThreshold != thr && n > 0) {
            Random g = before;
            double u = unitValue(randomU32(g));
            if (u < 0.3) randomU32(g);
            const double lim[5] = {0.5, 0.6, 0.75, 0.9, 1.0};
            for (int i = 0; i < 5; ++i) { if (unitValue(randomU32(g)) <= lim[i]) { effects.insert(i); break; } }
        }
        scenes.insert(s.sceneKind); colours.insert(s.colourEventKind);
        if (done < 0 && effects.size() == 5 && colours.size() == 4 && scenes.count(0) && scenes.count(1) && scenes.count(2) && scenes.count(3) && scenes.count(4) && scenes.count(5) && scenes.count(6)) done = n;
    }
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t first = argc > 1 ? strtoull(argv[1], nullptr, 10) : 0;
    const uint64_t count = argc > 2 ? strtoull(argv[2], nullptr, 10) : 50;
    const int frames = argc > 3 ? atoi(argv[3]) : scriptFrames;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        scriptSeed() = seed;
        printf("seed %llu: %d\n", (unsigned long long)seed, firstFullFrame(frames));
    }
}
