// The OBS source's own cost per frame inside libobs, against the plug-in's
// own frame time, both measured in the same run.
//
// libobs (in this process, on the X server DISPLAY names: run it under
// Xvfb, as scripts/test.d/68-obs --bench does) plays a WAV with an
// ffmpeg_source; a Glimmerdot source follows it at 1920 x 1080, without
// the frame log, for 150 frames read back. The source notes, per frame
// after the first, its audio work (conversion and cutting, on the audio
// thread), its tick (taking the frame, the plug-in's render with the frame
// audio) and the upload of its picture into the texture. Then the plug-in
// linked into this program renders frames of the same file at the same
// size, as glimmerdot render cuts them, and only its render is timed.
// Reported:
//   source_ms   the source's cost per frame: audio + tick + upload
//   plugin_ms   the plug-in's render inside the source, on the same frames
//   x_plugin    source_ms / plugin_ms (1 would be no cost beyond the plug-in)
//   alone_ms    the plug-in's own frame time outside OBS
//   x_alone     source_ms / alone_ms
//   audio_ms, upload_ms   two parts of source_ms
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <util/base.h>

#include "host/media/Decoder.h"
#include "host/media/FrameGrid.h"
#include "host/media/ModuleLease.h"
#include "host/media/SampleStream.h"
#include "host/media/VisualHost.h"
#include "tests/host/obs/ObsSession.h"

namespace glimmerdot {
namespace {

constexpr uint32_t width = 1920;
constexpr uint32_t height = 1080;
constexpr size_t frames = 150;

std::string writeWav() {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("glimmerdot-obs-bench-" + std::to_string(getpid()) + ".wav"))
            .string();
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=220:beep_factor=6:duration=20' "
                                "-ac 2 '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

struct SourceCost {
    double sourceMs = 0, audioMs = 0, tickMs = 0, uploadMs = 0, pluginMs = 0;
    bool found = false;
};

SourceCost runInObs(const std::string& wav) {
    using namespace obs::test;
    SourceCost cost;
    base_set_log_handler(logHandler, nullptr);
    Display* display = nullptr;
    if (!startObs(width, height, display) || !loadModules(GLIMMERDOT_OBS_MODULE, GLIMMERDOT_OBS_MODULE_DATA)) {
        return cost;
    }
    std::pair<uint32_t, uint32_t> size{width, height};
    obs_add_raw_video_callback(nullptr, frameRead, &size);
    Sources s = makeSources(wav, width, height, false);
    const bool ran = observed.waitUntil([] { return observed.shown.size() >= frames; }, "150 frames read back");
    stopObs(s, &size, display);
    std::lock_guard<std::mutex> hold(observed.lock);
    for (const std::string& line : observed.lines) {
        if (std::sscanf(line.c_str(),
                        "Glimmerdot per frame: %lf ms in all (audio %lf ms, tick %lf ms, upload %lf ms), the plug-in's "
                        "render %lf ms",
                        &cost.sourceMs, &cost.audioMs, &cost.tickMs, &cost.uploadMs, &cost.pluginMs) == 5) {
            cost.found = ran;
        }
    }
    return cost;
}

// The plug-in alone on the same file's frames; the first, which brings
// the settings in, not counted.
double pluginAloneMs(const std::string& wav) {
    auto lease = host::ModuleLease::acquire();
    host::VisualHost drive(*lease);
    drive.setTrack({"Bench", 20000});
    host::FileDecoder decoder(wav);
    host::SampleStream stream(decoder, 0);
    std::vector<uint32_t> pixels(size_t(width) * height);
    std::vector<int16_t> window(2 * host::windowSamples);
    const host::FrameRate fps{30, 1};
    double spentMs = 0;
    for (int64_t n = 0; n < int64_t(frames); ++n) {
        const int64_t first = host::frameStartSample(n, host::sampleRate, fps);
        stream.fill(first + host::windowSamples);
        stream.copy(first, host::windowSamples, window.data());
        host::FrameCall call;
        call.window = window.data();
        call.timeStamp = host::frameTimeStamp(host::frameOffsetNs(n + 1, fps));
        call.positionMs = host::wholeMilliseconds(host::frameOffsetNs(n, fps));
        call.fps = fps;
        const auto began = std::chrono::steady_clock::now();
        drive.render(call, pixels.data(), int32_t(width), int32_t(height), int32_t(width));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        if (n > 0) {
            spentMs += ms;
        }
    }
    return spentMs / double(frames - 1);
}

void ObsSourceAt1080p(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display: run it under Xvfb (scripts/test.d/68-obs --bench)");
        return;
    }
    const std::string wav = writeWav();
    if (wav.empty()) {
        state.SkipWithError("ffmpeg could not write the WAV");
        return;
    }
    SourceCost cost;
    double alone = 0;
    for (auto _ : state) {
        cost = runInObs(wav);
        alone = pluginAloneMs(wav);
    }
    std::filesystem::remove(wav);
    if (!cost.found) {
        state.SkipWithError("the source drew no frames in libobs, or noted no cost");
        return;
    }
    state.counters["source_ms"] = cost.sourceMs;
    state.counters["plugin_ms"] = cost.pluginMs;
    state.counters["x_plugin"] = cost.sourceMs / cost.pluginMs;
    state.counters["alone_ms"] = alone;
    state.counters["x_alone"] = cost.sourceMs / alone;
    state.counters["audio_ms"] = cost.audioMs;
    state.counters["upload_ms"] = cost.uploadMs;
}
BENCHMARK(ObsSourceAt1080p)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace glimmerdot
