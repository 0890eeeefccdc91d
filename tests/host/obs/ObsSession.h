// A libobs session as the OBS module's test program and benchmark run
// it: libobs on X11 EGL (under Xvfb, with Mesa's llvmpipe), only
// obs-ffmpeg.so and the module loaded, an ffmpeg_source playing a WAV and
// a Glimmerdot source following it in the scene that is output, and the
// frames read back with obs_add_raw_video_callback.
#pragma once

#include <obs.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace glimmerdot::obs::test {

using Clock = std::chrono::steady_clock;
constexpr auto waitLimit = std::chrono::seconds(30);

// What libobs and the module tell, and the frames read back.
struct Observed {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> lines;      // the module's log lines
    std::vector<uint64_t> drawn;         // the module's own hashes, in order
    int64_t silentDrawn = 0;
    std::vector<uint64_t> shown;         // hashes of the frames read back
    std::vector<double> lit;             // their share of pixels that are not dark
    bool verbose = false;

    // Waits until `done` holds (under the lock), or the limit passes.
    bool waitUntil(const std::function<bool()>& done, const std::string& what) {
        std::unique_lock<std::mutex> hold(lock);
        if (changed.wait_until(hold, Clock::now() + waitLimit, done)) {
            return true;
        }
        std::printf("  (waited %lld s: %s did not happen)\n", static_cast<long long>(waitLimit.count()),
                    what.c_str());
        return false;
    }
    bool logged(const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

extern Observed observed;

// libobs's log, into `observed` (and warnings to stderr).
void logHandler(int level, const char* format, va_list args, void*);
// A frame read back: its hash and how much of it is lit, into `observed`;
// `param` points to the picture's width and height.
void frameRead(void* param, video_data* frame);

bool loadModule(const std::string& path, const std::string& data);
// libobs on X11 with EGL, as OBS Studio starts it there.
bool startLibobs(Display*& display);
// ... with audio at 48 kHz stereo and video of width x height at 30 fps,
// read back as BGRA.
bool startObs(uint32_t width, uint32_t height, Display*& display);
// obs-ffmpeg.so from libobs's module folder, and the module.
bool loadModules(const std::string& module, const std::string& data);

struct Sources {
    obs_scene_t* scene = nullptr;
    obs_source_t* music = nullptr;
    obs_source_t* glimmerdot = nullptr;
};

// "Music" playing the WAV and "Glimmerdot" following it, in the scene
// that is output.
Sources makeSources(const std::string& wav, uint32_t width, uint32_t height, bool frameLog);
void stopObs(Sources& s, std::pair<uint32_t, uint32_t>* size, Display* display);

// Counts under observed's lock: frames the module drew, those on
// silence, frames read back.
size_t drawnCount();  // with the lock held
size_t drawnNow();
int64_t silentNow();
size_t shownNow();

}  // namespace glimmerdot::obs::test
