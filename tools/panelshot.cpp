// panelshot: writes PNGs of the options panel and of the track text, for
// looking at how they read.
//
//   panelshot [directory] [width height]
//
// Drives the plug-in's frame pipeline with the scripted song and its query
// object, and writes:
//   intro.png             the idle greeting in Latin letters (frame 12)
//   panel.png             the panel open over the scene
//   panel-fixed-zoom.png  the panel with Visual FX off and the slider
//   kana-moving-N.png     moving katakana track text, three frames apart
//   latin-still.png       still Latin track text
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "plugin/Pipeline.h"
#include "plugin/PluginState.h"
#include "tests/support/FrameScript.h"
#include "tests/support/Png.h"

using namespace glimmerdot;

namespace {

struct Session {
    int32_t width;
    int32_t height;
    PluginState state;
    ScriptQuery query;
    AudioFrame audio{};
    int32_t frame = 0;
    std::vector<uint32_t> pixels;

    Session(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {
        initialise(state);
        state.hostQuery = &query;
    }
    void render(int32_t count) {
        for (int32_t i = 0; i < count; ++i, ++frame) {
            scriptAudio(frame, audio);
            query.position = frame * 1000 / scriptFps;
            renderFrame(state, pixels.data(), width, height, width, &audio);
        }
    }
    // A click in the middle of a panel row, handled by the next frame.
    void clickRow(int32_t row, int32_t x) {
        state.clickX = x;
        state.clickY = row * height / 12 + height / 24;
        render(1);
    }
    void clickRow(int32_t row) { clickRow(row, width / 2); }
};

// The block's inner rectangle (right corners' smaller x less the left
// corners' larger x, likewise for y) spans more than 30 % of the screen.
bool spreadOut(const PluginState& state) {
    const auto& o = state.textOscillators;
    const double innerWidth = std::min(o[2].value, o[4].value) - std::max(o[0].value, o[6].value);
    const double innerHeight = std::min(o[5].value, o[7].value) - std::max(o[1].value, o[3].value);
    return innerWidth > 0.3 && innerHeight > 0.3;
}

bool save(const std::string& directory, const std::string& name, const Session& s) {
    const std::string path = directory + "/" + name;
    const bool ok = writeHostPng(path, s.pixels.data(), s.width, s.height, s.width);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string directory = argc > 1 ? argv[1] : ".";
    const int32_t w = argc > 3 ? std::atoi(argv[2]) : 640;
    const int32_t h = argc > 3 ? std::atoi(argv[3]) : 480;
    if (w <= 0 || h <= 0) {
        std::fprintf(stderr, "usage: panelshot [directory] [width height]\n");
        return 2;
    }
    bool ok = true;

    {
        Session s(w, h);
        s.render(12);
        ok &= save(directory, "intro.png", s);
        s.render(88);
        s.clickRow(0);
        s.render(2);
        ok &= save(directory, "panel.png", s);
        s.clickRow(7);  // Visual FX off: the zoom rows and the slider
        s.clickRow(8, w * 3 / 4);
        ok &= save(directory, "panel-fixed-zoom.png", s);
    }
    {
        // Track Info on through the query object; the reader itself never
        // opens, so no shared object is created.
        Session s(w, h);
        s.state.options.infoBlock = std::make_unique<SharedInfoBlock>(SharedMemoryNames{"/panelshot", "/panelshot-event"});
        s.render(120);
        // As after the intro, where the intro's own language rule is over.
        s.state.sceneKind = 0;
        s.state.options.latinText = false;
        s.state.options.moveText = true;
        // Wait (600 frames at most) for the corners to spread out, so that
        // the block is large enough to read.
        for (int i = 0; i < 600 && !spreadOut(s.state); ++i) {
            s.render(1);
        }
        for (int i = 1; i <= 3; ++i) {
            s.render(3);
            ok &= save(directory, "kana-moving-" + std::to_string(i) + ".png", s);
        }
        s.state.options.latinText = true;
        s.state.options.moveText = false;
        s.render(20);
        ok &= save(directory, "latin-still.png", s);
    }
    return ok ? 0 : 1;
}
