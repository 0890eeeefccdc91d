// The OBS module inside libobs, headless: a test program of its own that
// starts libobs as OBS Studio does (X11 EGL, run under Xvfb with Mesa's
// llvmpipe), loads only obs-ffmpeg.so and the Glimmerdot module, and reads
// the frames back with obs_add_raw_video_callback.
//
//   glimmerdot_obs_run play MODULE DATA WAV
//       An ffmpeg_source plays the WAV; a Glimmerdot source follows it.
//       Checks that the frames read back move, are not black and are the
//       module's own (the hashes it logs of what it drew), that a pause
//       holds the picture, that a click through mouse_click opens the
//       options panel, that a second Glimmerdot source is refused while
//       the first draws, that renaming the followed source gives silence
//       until it has its name back, and that removing it while running is
//       survived (the picture goes on, on silence).
//   glimmerdot_obs_run bench MODULE DATA WAV [FRAMES]
//       The same at 1920x1080 for FRAMES frames read back (150), without
//       the frame log: prints the module's
//       note of what a frame cost it, as a ratio to the plug-in's own
//       frame time.
//   glimmerdot_obs_run find BIN_PATH DATA_PATH
//       Looks for modules where OBS would (the paths may hold %module%),
//       as OBS Studio does for its plug-in folders, loads the glimmerdot
//       module found there and checks that its source and locale are in.
//
// Every wait is for a condition, with a generous limit and a message
// naming what did not happen. Exits 0 when every check passed.
#include <obs.h>
#include <obs-nix-platform.h>
#include <obs-module.h>
#include <util/base.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/obs/SourceText.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto waitLimit = std::chrono::seconds(30);

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    if (!ok) {
        ++failures;
    }
}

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

Observed observed;

void logHandler(int level, const char* format, va_list args, void*) {
    char text[4096];
    std::vsnprintf(text, sizeof text, format, args);
    const bool ours = std::strncmp(text, "Glimmerdot", 10) == 0;
    if (level <= LOG_WARNING || (observed.verbose && ours)) {
        std::fprintf(stderr, "%s\n", text);
    }
    if (!ours) {
        return;
    }
    std::lock_guard<std::mutex> hold(observed.lock);
    unsigned long long hash = 0;
    long long number = 0;
    if (std::sscanf(text, "Glimmerdot frame %lld: %llx", &number, &hash) == 2) {
        observed.drawn.push_back(hash);
        if (std::strstr(text, "(silence)") != nullptr) {
            ++observed.silentDrawn;
        }
    } else {
        observed.lines.push_back(text);
    }
    observed.changed.notify_all();
}

void frameRead(void* param, video_data* frame) {
    const auto* size = static_cast<const std::pair<uint32_t, uint32_t>*>(param);
    const uint32_t width = size->first;
    const uint32_t height = size->second;
    const auto* pixels = reinterpret_cast<const uint32_t*>(frame->data[0]);
    const uint32_t pitch = frame->linesize[0] / 4;
    const uint64_t hash = glimmerdot::obs::pictureHash(pixels, int32_t(width), int32_t(height), int32_t(pitch));
    int64_t bright = 0;
    for (uint32_t y = 0; y < height; y += 2) {
        for (uint32_t x = 0; x < width; x += 2) {
            const uint32_t p = pixels[size_t(y) * pitch + x];
            if (std::max({p & 0xffu, (p >> 8) & 0xffu, (p >> 16) & 0xffu}) > 32) {
                ++bright;
            }
        }
    }
    std::lock_guard<std::mutex> hold(observed.lock);
    observed.shown.push_back(hash);
    observed.lit.push_back(double(bright) / (double(width / 2) * double(height / 2)));
    observed.changed.notify_all();
}

bool loadModule(const std::string& path, const std::string& data) {
    obs_module_t* module = nullptr;
    const int opened = obs_open_module(&module, path.c_str(), data.c_str());
    if (opened != MODULE_SUCCESS) {
        std::printf("FAILED: libobs cannot open %s (%d)\n", path.c_str(), opened);
        return false;
    }
    if (!obs_init_module(module)) {
        std::printf("FAILED: %s did not load\n", path.c_str());
        return false;
    }
    return true;
}

// libobs on X11 with EGL, as OBS Studio starts it there; its hot keys
// want the display even without video.
bool startLibobs(Display*& display) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::printf("FAILED: no X display (DISPLAY=%s)\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return false;
    }
    obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(display);
    if (!obs_startup("en-US", nullptr, nullptr)) {
        std::printf("FAILED: obs_startup\n");
        return false;
    }
    return true;
}

bool startObs(uint32_t width, uint32_t height, Display*& display) {
    if (!startLibobs(display)) {
        return false;
    }
    obs_audio_info audio{};
    audio.samples_per_sec = 48000;
    audio.speakers = SPEAKERS_STEREO;
    if (!obs_reset_audio(&audio)) {
        std::printf("FAILED: obs_reset_audio\n");
        return false;
    }
    obs_video_info video{};
    video.graphics_module = "libobs-opengl";
    video.fps_num = 30;
    video.fps_den = 1;
    video.base_width = video.output_width = width;
    video.base_height = video.output_height = height;
    video.output_format = VIDEO_FORMAT_BGRA;
    video.colorspace = VIDEO_CS_SRGB;
    video.range = VIDEO_RANGE_FULL;
    video.scale_type = OBS_SCALE_DISABLE;
    video.gpu_conversion = true;
    const int reset = obs_reset_video(&video);
    if (reset != OBS_VIDEO_SUCCESS) {
        std::printf("FAILED: obs_reset_video (%d)\n", reset);
        return false;
    }
    return true;
}

struct Sources {
    obs_scene_t* scene = nullptr;
    obs_source_t* music = nullptr;
    obs_source_t* glimmerdot = nullptr;
};

Sources makeSources(const std::string& wav, uint32_t width, uint32_t height, bool frameLog) {
    Sources s;
    obs_data_t* media = obs_data_create();
    obs_data_set_bool(media, "is_local_file", true);
    obs_data_set_string(media, "local_file", wav.c_str());
    obs_data_set_bool(media, "looping", false);
    obs_data_set_bool(media, "hw_decode", false);
    s.music = obs_source_create("ffmpeg_source", "Music", media, nullptr);
    obs_data_release(media);

    obs_data_t* settings = obs_data_create();
    obs_data_set_string(settings, "audio_source", "Music");
    obs_data_set_int(settings, "width", width);
    obs_data_set_int(settings, "height", height);
    obs_data_set_bool(settings, "frame_log", frameLog);
    s.glimmerdot = obs_source_create("glimmerdot_source", "Glimmerdot", settings, nullptr);
    obs_data_release(settings);

    s.scene = obs_scene_create("Scene");
    obs_scene_add(s.scene, s.music);
    obs_scene_add(s.scene, s.glimmerdot);
    obs_set_output_source(0, obs_scene_get_source(s.scene));
    return s;
}

void stopObs(Sources& s, std::pair<uint32_t, uint32_t>* size, Display* display) {
    obs_remove_raw_video_callback(frameRead, size);
    obs_set_output_source(0, nullptr);
    obs_scene_release(s.scene);
    obs_source_release(s.glimmerdot);
    if (s.music != nullptr) {
        obs_source_release(s.music);
    }
    obs_shutdown();
    XCloseDisplay(display);
}

// Under observed.lock.
size_t drawnCount() { return observed.drawn.size(); }

size_t drawnNow() {
    std::lock_guard<std::mutex> hold(observed.lock);
    return observed.drawn.size();
}

int64_t silentNow() {
    std::lock_guard<std::mutex> hold(observed.lock);
    return observed.silentDrawn;
}

size_t shownNow() {
    std::lock_guard<std::mutex> hold(observed.lock);
    return observed.shown.size();
}

// Waits, a frame read back at a time, until the media source is paused.
bool waitUntilPaused(obs_source_t* media) {
    const auto limit = Clock::now() + waitLimit;
    while (obs_source_media_get_state(media) != OBS_MEDIA_STATE_PAUSED) {
        const size_t from = shownNow();
        if (Clock::now() > limit ||
            !observed.waitUntil([&] { return observed.shown.size() > from; }, "a frame read back")) {
            std::printf("  the media source did not pause\n");
            return false;
        }
    }
    return true;
}

// The checks of a run in order; the sources are released at the end.
void play(const std::string& module, const std::string& data, const std::string& wav) {
    constexpr uint32_t width = 320;
    constexpr uint32_t height = 240;
    Display* display = nullptr;
    if (!startObs(width, height, display)) {
        ++failures;
        return;
    }
    const bool loaded = loadModule(std::string(GLIMMERDOT_OBS_PLUGINS) + "/obs-ffmpeg.so",
                                   std::string(GLIMMERDOT_OBS_PLUGIN_DATA) + "/obs-ffmpeg") &&
                        loadModule(module, data);
    check(loaded, "libobs loads obs-ffmpeg.so and the module");
    if (!loaded) {
        return;
    }
    check(std::string(obs_source_get_display_name("glimmerdot_source")) == "Glimmerdot",
          "the module registers the source Glimmerdot (glimmerdot_source)");
    std::pair<uint32_t, uint32_t> size{width, height};
    obs_add_raw_video_callback(nullptr, frameRead, &size);
    Sources s = makeSources(wav, width, height, true);

    // Moving pictures of the music, each one the module's own.
    bool ok = observed.waitUntil([] { return drawnCount() >= 90; }, "90 frames drawn");
    check(ok && observed.logged("Following the audio of “Music”"), "the source follows the media source's audio");
    size_t firstShown = 0;
    {
        std::lock_guard<std::mutex> hold(observed.lock);
        const std::set<uint64_t> drawn(observed.drawn.begin(), observed.drawn.end());
        // Before the first picture the scene is empty.
        while (firstShown < observed.shown.size() && drawn.count(observed.shown[firstShown]) == 0) {
            ++firstShown;
        }
        size_t at = 0;
        bool inOrder = true;
        std::set<uint64_t> distinct;
        double leastLit = 1.0;
        const size_t end = std::min(observed.shown.size(), firstShown + 60);
        for (size_t i = firstShown; i < end; ++i) {
            const auto found = std::find(observed.drawn.begin() + ptrdiff_t(at), observed.drawn.end(),
                                         observed.shown[i]);
            if (found == observed.drawn.end()) {
                inOrder = false;
                std::printf("  read-back frame %zu is none of the module's frames from %zu on\n", i, at);
                break;
            }
            at = size_t(found - observed.drawn.begin());
            distinct.insert(observed.shown[i]);
            leastLit = std::min(leastLit, observed.lit[i]);
        }
        check(end - firstShown == 60 && inOrder,
              "60 frames read back are the module's own pictures, in the order it drew them");
        std::printf("  %zu distinct pictures in 60 frames read back; the darkest has %.1f%% of its pixels lit\n",
                    distinct.size(), 100.0 * leastLit);
        check(distinct.size() >= 40, "the pictures move");
        check(leastLit > 0.02, "no picture is black");
    }

    // A pause of the media source holds the picture.
    obs_source_media_play_pause(s.music, true);
    size_t held = 0;
    size_t shownAtPause = 0;
    ok = waitUntilPaused(s.music);
    // Two frames for the tick that may have been under way.
    const size_t paused = shownNow();
    ok = ok && observed.waitUntil([&] { return observed.shown.size() >= paused + 2; },
                                  "frames read back after the pause");
    {
        std::lock_guard<std::mutex> hold(observed.lock);
        held = drawnCount();
        shownAtPause = observed.shown.size();
    }
    ok = ok && observed.waitUntil([&] { return observed.shown.size() >= shownAtPause + 20; },
                                  "20 frames read back during the pause");
    {
        std::lock_guard<std::mutex> hold(observed.lock);
        const bool still = std::all_of(observed.shown.begin() + ptrdiff_t(shownAtPause - 1),
                                       observed.shown.begin() + ptrdiff_t(shownAtPause + 20),
                                       [&](uint64_t h) { return h == observed.shown[shownAtPause - 1]; });
        check(ok && drawnCount() == held && still,
              "a pause of the media source holds the picture (no frame drawn, 20 frames read back alike)");
    }
    obs_source_media_play_pause(s.music, false);
    ok = observed.waitUntil([&] { return drawnCount() >= held + 15; }, "15 frames drawn after the pause");
    check(ok, "the pictures go on after the pause");

    // A click in the Interact window opens the options panel.
    obs_mouse_event event{0, int32_t(width / 2), int32_t(height / 2)};
    obs_source_send_mouse_click(s.glimmerdot, &event, MOUSE_LEFT, false, 1);
    obs_source_send_mouse_click(s.glimmerdot, &event, MOUSE_LEFT, true, 1);
    ok = observed.waitUntil([] { return observed.logged("the options panel is open"); },
                            "the options panel opening");
    check(ok && observed.logged("Glimmerdot: a press at (160, 120)"), "a click through mouse_click opens the panel");

    // One Glimmerdot draws at a time; a second one says so.
    obs_data_t* second = obs_data_create();
    obs_source_t* other = obs_source_create("glimmerdot_source", "Second Glimmerdot", second, nullptr);
    obs_data_release(second);
    ok = observed.waitUntil([] { return observed.logged("Another Glimmerdot source is drawing"); },
                            "the second source being refused");
    const size_t beforeSecond = drawnNow();
    ok = ok && observed.waitUntil([&] { return drawnCount() >= beforeSecond + 10; }, "the first one drawing on");
    check(ok, "a second Glimmerdot source is refused while the first draws on");
    obs_source_release(other);

    // Renamed: silence, until a source of the chosen name is there again.
    const int64_t silentBefore = silentNow();
    obs_source_set_name(s.music, "Song");
    ok = observed.waitUntil([&] { return observed.logged("The audio source “Music” was renamed to “Song”") &&
                                         observed.silentDrawn >= silentBefore + 10; },
                            "the rename being noticed and 10 frames drawn on silence");
    obs_source_set_name(s.music, "Music");
    ok = ok && observed.waitUntil(
                   [] {
                       return std::count_if(observed.lines.begin(), observed.lines.end(), [](const std::string& l) {
                                  return l.find("Following the audio of “Music”") != std::string::npos;
                              }) == 2;
                   },
                   "the source of the chosen name being followed again");
    check(ok, "renaming the followed source gives silence; a source of the chosen name is followed again");

    // The followed source removed while running: the picture goes on, on
    // silence, and the source says why.
    const size_t beforeRemoval = drawnNow();
    const int64_t silentAtRemoval = silentNow();
    obs_source_remove(s.music);
    obs_source_release(s.music);
    s.music = nullptr;
    ok = observed.waitUntil([] { return observed.logged("The audio source “Music” was removed"); },
                            "the removal being noticed");
    ok = ok && observed.waitUntil([&] { return observed.silentDrawn >= silentAtRemoval + 30 &&
                                                drawnCount() >= beforeRemoval + 30; },
                                  "30 frames drawn on silence");
    check(ok, "removing the followed source is survived: the pictures go on, on silence");

    stopObs(s, &size, display);
    std::lock_guard<std::mutex> hold(observed.lock);
    char summary[128];
    std::snprintf(summary, sizeof summary, "Glimmerdot drew %zu frames", observed.drawn.size());
    check(observed.logged(summary), std::string("the module's own count matches its frame log: ") + summary);
}

void bench(const std::string& module, const std::string& data, const std::string& wav, size_t frames) {
    constexpr uint32_t width = 1920;
    constexpr uint32_t height = 1080;
    Display* display = nullptr;
    if (!startObs(width, height, display)) {
        ++failures;
        return;
    }
    if (!loadModule(std::string(GLIMMERDOT_OBS_PLUGINS) + "/obs-ffmpeg.so",
                    std::string(GLIMMERDOT_OBS_PLUGIN_DATA) + "/obs-ffmpeg") ||
        !loadModule(module, data)) {
        ++failures;
        return;
    }
    std::pair<uint32_t, uint32_t> size{width, height};
    obs_add_raw_video_callback(nullptr, frameRead, &size);
    // Without the frame log, whose hashes would count in the tick's time.
    Sources s = makeSources(wav, width, height, false);
    const bool ok = observed.waitUntil([&] { return observed.shown.size() >= frames; }, "the frames read back");
    check(ok, "frames drawn at 1920x1080");
    stopObs(s, &size, display);
    std::lock_guard<std::mutex> hold(observed.lock);
    for (const std::string& line : observed.lines) {
        if (line.find("Glimmerdot per frame") != std::string::npos || line.find("Glimmerdot drew") != std::string::npos) {
            std::printf("%s\n", line.c_str());
        }
    }
    std::printf("OBS output frames read back: %zu\n", observed.shown.size());
}

struct Found {
    std::vector<std::pair<std::string, std::string>> glimmerdot;  // binary, data
};

void foundModule(void* param, const obs_module_info2* info) {
    auto* found = static_cast<Found*>(param);
    if (std::strcmp(info->name, "glimmerdot") == 0) {
        found->glimmerdot.emplace_back(info->bin_path, info->data_path);
    }
}

int find(const std::string& bin, const std::string& data) {
    Display* display = nullptr;
    if (!startLibobs(display)) {
        return 1;
    }
    obs_add_module_path(bin.c_str(), data.c_str());
    Found found;
    obs_find_modules2(foundModule, &found);
    for (const auto& [path, dataPath] : found.glimmerdot) {
        std::printf("found: %s (data %s)\n", path.c_str(), dataPath.c_str());
    }
    bool ok = false;
    for (const auto& [path, dataPath] : found.glimmerdot) {
        if (path.rfind(bin.substr(0, bin.find("%module%")), 0) == 0 && loadModule(path, dataPath)) {
            obs_properties_t* props = obs_get_source_properties("glimmerdot_source");
            obs_property_t* follow = props != nullptr ? obs_properties_get(props, "audio_source") : nullptr;
            const char* text = follow != nullptr ? obs_property_description(follow) : nullptr;
            ok = text != nullptr && std::string(text) == "Audio to follow";
            std::printf("the source's first property: %s\n", text != nullptr ? text : "(none)");
            obs_properties_destroy(props);
        }
    }
    obs_shutdown();
    XCloseDisplay(display);
    std::printf("%s\n", ok ? "loaded with its locale" : "not found there");
    return ok ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
    base_set_log_handler(logHandler, nullptr);
    observed.verbose = std::getenv("GLIMMERDOT_OBS_VERBOSE") != nullptr;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "find" && argc == 4) {
        return find(argv[2], argv[3]);
    }
    if (mode == "play" && argc == 5) {
        play(argv[2], argv[3], argv[4]);
    } else if (mode == "bench" && (argc == 5 || argc == 6)) {
        bench(argv[2], argv[3], argv[4], argc == 6 ? size_t(std::atol(argv[5])) : 150);
    } else {
        std::fprintf(stderr,
                     "usage: %s play MODULE DATA WAV | bench MODULE DATA WAV [FRAMES] | find BIN_PATH DATA_PATH\n",
                     argv[0]);
        return 2;
    }
    std::printf("%s\n", failures == 0 ? "all passed" : "some checks FAILED");
    return failures == 0 ? 0 : 1;
}
