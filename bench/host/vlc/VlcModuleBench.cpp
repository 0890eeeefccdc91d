// The VLC module's own cost per frame inside VLC, against the plug-in's
// own frame time, both measured in the same run on the same frames.
//
// VLC (libvlc, in this process) plays a WAV with --audio-visual=glimmerdot
// at 1920 x 1080 into its dummy video output; the module reports, per
// frame after the first, its audio work (conversion and cutting), its
// drawing (the frame audio with the spectrum, and the plug-in) and the
// hand-over of the picture to VLC. Then the plug-in linked into this
// program renders the same frames of the same file as glimmerdot render
// does, and only its render call is timed. Reported:
//   module_ms   the module's cost per frame: audio work + drawing + hand-over
//   plugin_ms   the plug-in's own frame time
//   x_plugin    module_ms / plugin_ms (1 would be no cost beyond the plug-in)
//   paced_ms    the plug-in's own frame time with its frames paced at 30 fps
//               into a ring of pictures, as the module draws them in VLC
//   x_paced     module_ms / paced_ms
//   audio_ms, handover_ms   two parts of module_ms
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vlc/vlc.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/media/Decoder.h"
#include "host/media/FrameAudio.h"
#include "host/media/SampleStream.h"
#include "host/media/Settings.h"
#include "host/media/SharedInfoWriter.h"
#include "host/media/Spectrum.h"
#include "host/media/TrackQuery.h"

extern "C" glimmerdot::ModuleDescriptor* QueryModule();

namespace glimmerdot {
namespace {

constexpr int32_t width = 1920;
constexpr int32_t height = 1080;
constexpr int32_t fps = 30;
constexpr double seconds = 8.0;

const std::string& wavPath() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("glimmerdot-vlc-bench-" + std::to_string(getpid()) + ".wav"))
                                  .string();
        const std::string command =
            "ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=220:beep_factor=6:duration=" +
            std::to_string(seconds) + "' -ac 2 -metadata artist='Bench Artist' -metadata title='Bench Title' '" + p +
            "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "cannot write %s with ffmpeg\n", p.c_str());
            std::exit(1);
        }
        return p;
    }();
    return path;
}

struct ModuleFigures {
    double audioMs = 0, drawMs = 0, handOverMs = 0;
    long long frames = 0, dropped = 0;
    bool found = false;
};

struct LogCapture {
    std::mutex lock;
    ModuleFigures figures;
};

void logLine(void* data, int, const libvlc_log_t*, const char* format, va_list arguments) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    auto* capture = static_cast<LogCapture*>(data);
    ModuleFigures f;
    if (std::sscanf(text,
                    "Glimmerdot drew %lld frames (%lld dropped): per frame %lf ms of audio work, %lf ms of drawing, "
                    "%lf ms of hand-over",
                    &f.frames, &f.dropped, &f.audioMs, &f.drawMs, &f.handOverMs) == 5) {
        f.found = true;
        std::lock_guard<std::mutex> hold(capture->lock);
        capture->figures = f;
    }
}

ModuleFigures playInVlc() {
    setenv("VLC_PLUGIN_PATH", GLIMMERDOT_VLC_PLUGIN_DIR, 1);
    const std::string size[] = {"--glimmerdot-width=" + std::to_string(width),
                                "--glimmerdot-height=" + std::to_string(height)};
    const char* argv[] = {"--no-video-title-show", "--no-drop-late-frames", "--aout=adummy", "--vout=dummy",
                          "--audio-visual=glimmerdot", "--verbose=2", "--no-stats", size[0].c_str(), size[1].c_str()};
    LogCapture capture;
    libvlc_instance_t* vlc = libvlc_new(int(sizeof argv / sizeof argv[0]), argv);
    if (vlc == nullptr) {
        return {};
    }
    libvlc_log_set(vlc, logLine, &capture);
    libvlc_media_player_t* player = libvlc_media_player_new(vlc);
    libvlc_media_t* media = libvlc_media_new_path(vlc, wavPath().c_str());
    libvlc_media_player_set_media(player, media);
    libvlc_media_release(media);
    libvlc_media_player_play(player);
    for (int i = 0; i < 3000; ++i) {
        const libvlc_state_t state = libvlc_media_player_get_state(player);
        if (state == libvlc_Ended || state == libvlc_Error) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    libvlc_media_player_stop(player);
    libvlc_media_player_release(player);
    libvlc_log_unset(vlc);
    libvlc_release(vlc);
    std::lock_guard<std::mutex> hold(capture.lock);
    return capture.figures;
}

// The same frames through the plug-in linked here, in render's order:
// the query, the settings pre-roll, then the frames; only render timed.
// Returns the mean frame time in ms over the frames after the first.
// Paced, the frames come at the video's rate into a ring of pictures, as
// in VLC (whose worker waits between frames, drawing into its pool's
// pictures); otherwise back to back into one.
double pluginFrameMs(bool paced) {
    const ModuleDescriptor& module = *QueryModule();
    // A shared block of this run's own for Track Info, removed at the end.
    const host::OwnSharedInfoNames ownNames;
    host::FileDecoder decoder(wavPath());
    host::SampleStream samples(decoder, 0);
    host::TrackDetails details;
    details.displayString = host::displayStringFor(decoder.tags().artist, decoder.tags().title, decoder.name());
    details.lengthMs = int32_t(decoder.lengthSamples() * 1000 / host::sampleRate);
    host::TrackQuery query(details);
    module.receiveQuery(&query);
    std::vector<std::vector<uint32_t>> ring(paced ? 6 : 1, std::vector<uint32_t>(size_t(width) * size_t(height)));
    host::applySettings(module, host::PanelSettings{}, width, height, 1000.0 / fps, ring[0]);
    const auto began = std::chrono::steady_clock::now();
    host::SpectrumAnalyser spectrum;
    AudioFrame frame{};
    const int64_t frames = int64_t(seconds * fps);
    double total = 0.0;
    for (int64_t n = 0; n < frames; ++n) {
        samples.fill(host::frameStartSample(n + 1, fps) + host::spectrumWindow);
        host::fillAudioFrame(frame, n, fps, samples, spectrum);
        query.setPosition(int32_t(n * 1000 / fps));
        if (paced) {
            std::this_thread::sleep_until(began + std::chrono::microseconds(n * 1000000 / fps));
        }
        std::vector<uint32_t>& pixels = ring[size_t(n) % ring.size()];
        const auto start = std::chrono::steady_clock::now();
        module.render(pixels.data(), width, height, width, &frame);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
        if (n > 0) {
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        samples.release(host::frameStartSample(n, fps));
    }
    module.receiveQuery(nullptr);
    return total * 1000.0 / double(frames - 1);
}

void moduleInVlc(benchmark::State& state) {
    double moduleMs = 0, pluginMs = 0, pacedMs = 0, audioMs = 0, handOverMs = 0;
    for (auto _ : state) {
        const ModuleFigures vlc = playInVlc();
        if (!vlc.found) {
            state.SkipWithError("VLC did not report the module's figures");
            return;
        }
        const double plugin = pluginFrameMs(false);
        pacedMs += pluginFrameMs(true);
        moduleMs += vlc.audioMs + vlc.drawMs + vlc.handOverMs;
        audioMs += vlc.audioMs;
        handOverMs += vlc.handOverMs;
        pluginMs += plugin;
        state.counters["frames"] = double(vlc.frames);
        state.counters["dropped"] = double(vlc.dropped);
    }
    const double runs = double(state.iterations());
    state.counters["module_ms"] = moduleMs / runs;
    state.counters["plugin_ms"] = pluginMs / runs;
    state.counters["x_plugin"] = moduleMs / pluginMs;
    state.counters["paced_ms"] = pacedMs / runs;
    state.counters["x_paced"] = moduleMs / pacedMs;
    state.counters["audio_ms"] = audioMs / runs;
    state.counters["handover_ms"] = handOverMs / runs;
    std::filesystem::remove(wavPath());
}

BENCHMARK(moduleInVlc)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace glimmerdot
