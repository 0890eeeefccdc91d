// glimmerdot-framescript: the frame script through the module's descriptor,
// as the web host reaches it.
//
//   glimmerdot-framescript [--frames N]
//       prints "<frame> <hash>" per line, as the native tools/framehashes
//       does, so that the browser's frames compare with the native build's
//       line by line;
//   glimmerdot-framescript --size WIDTH HEIGHT [--frames N]
//       runs the script at another size (clicks scaled to hit the same
//       panel rows) and prints the time per frame, for the benchmark. The
//       same file builds natively, so both sides time the same code.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/web/WebModule.h"
#include "tests/support/FrameScript.h"

using namespace glimmerdot;

namespace {

PluginCalls callsThrough(const web::WebModule& module) {
    PluginCalls calls;
    calls.initialise = [&module] { web::initialiseModule(module); };
    calls.render = [&module](uint32_t* p, int32_t w, int32_t h, int32_t pitch, const AudioFrame* a) {
        web::renderModule(module, p, w, h, pitch, *a);
    };
    calls.clicked = [&module](int32_t x, int32_t y) { web::clickModule(module, x, y); };
    calls.receiveQuery = [&module](HostQuery* q) { web::handQuery(module, q); };
    return calls;
}

// The script at width x height; prints the mean and median frame time.
int timeScript(const PluginCalls& calls, int32_t frames, int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    std::vector<double> ms;
    ScriptQuery query;
    AudioFrame audio;
    calls.initialise();
    calls.receiveQuery(&query);
    uint64_t hash = 0;
    for (int32_t n = 0; n < frames; ++n) {
        for (const ScriptEvent& e : scriptEventsBefore(n)) {
            if (e.kind == ScriptEvent::Initialise) {
                calls.initialise();
            } else {
                calls.clicked(int32_t(int64_t(e.x) * width / scriptWidth), int32_t(int64_t(e.y) * height / scriptHeight));
            }
        }
        scriptAudio(n, audio);
        query.position = int32_t((int64_t(n) * 1000 + scriptFps / 2) / scriptFps);
        const auto start = std::chrono::steady_clock::now();
        calls.render(pixels.data(), width, height, width, &audio);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        hash ^= pixels[size_t(n) % pixels.size()];
    }
    double total = 0.0;
    for (const double m : ms) {
        total += m;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("size %dx%d frames %d mean_ms %.3f median_ms %.3f check %llx\n", width, height, frames,
                frames > 0 ? total / frames : 0.0, frames > 0 ? ms[ms.size() / 2] : 0.0,
                static_cast<unsigned long long>(hash));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t frames = scriptFrames;
    int32_t width = 0;
    int32_t height = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = int32_t(std::strtol(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 2 < argc) {
            width = int32_t(std::strtol(argv[i + 1], nullptr, 10));
            height = int32_t(std::strtol(argv[i + 2], nullptr, 10));
            i += 2;
        } else {
            std::fprintf(stderr, "usage: glimmerdot-framescript [--frames N] [--size WIDTH HEIGHT]\n");
            return 2;
        }
    }
    web::WebModule module;
    if (!web::loadModule(module) || frames < 0 || frames > scriptFrames || width < 0 || height < 0 ||
        width > 8192 || height > 8192) {
        std::fprintf(stderr, "glimmerdot-framescript: no descriptor, or --frames or --size out of range\n");
        return 2;
    }
    const PluginCalls calls = callsThrough(module);
    if (width > 0 && height > 0) {
        return timeScript(calls, frames, width, height);
    }
    return printFrameHashes(calls, frames, "glimmerdot-framescript") ? 0 : 1;
}
