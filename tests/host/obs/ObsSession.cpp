// The libobs session of the OBS module's test program and benchmark.
#include "tests/host/obs/ObsSession.h"

#include <obs-module.h>
#include <obs-nix-platform.h>
#include <util/base.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/obs/SourceText.h"

namespace glimmerdot::obs::test {

// Filled by logHandler and frameRead on libobs's threads while the test's thread waits, so its
// lists and counts are used under its lock.
Observed observed;

void logHandler(int level, const char* format, va_list args, void*) {
    char text[4096];
    std::vsnprintf(text, sizeof text, format, args);
    const bool ours = std::strncmp(text, "Glimmerdot", 10) == 0;
    // libobs gives graver messages lower numbers, so this takes in warnings and errors, whoever
    // logs them.
    if (level <= LOG_WARNING || (observed.verbose && ours)) {
        std::fprintf(stderr, "%s\n", text);
    }
    if (!ours) {
        return;
    }
    std::lock_guard<std::mutex> hold(observed.lock);
    unsigned long long hash = 0;
    long long number = 0;
    // Both numbers must parse for a line to count as a frame. "Glimmerdot frame 12: ff (silence)"
    // adds 0xff to drawn and one to silentDrawn; it does not go into lines, so logged() cannot
    // find it.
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

// The pair behind param must outlive the callback's registration. Hashing and sampling run before
// the lock is taken, so they do not hold up the log handler or a waiting check.
void frameRead(void* param, video_data* frame) {
    const auto* size = static_cast<const std::pair<uint32_t, uint32_t>*>(param);
    const uint32_t width = size->first;
    const uint32_t height = size->second;
    const auto* pixels = reinterpret_cast<const uint32_t*>(frame->data[0]);
    // linesize is in bytes and a pixel takes four; the pitch may exceed the width where rows are
    // padded.
    const uint32_t pitch = frame->linesize[0] / 4;
    const uint64_t hash = pictureHash(pixels, int32_t(width), int32_t(height), int32_t(pitch));
    int64_t bright = 0;
    // Every second pixel of every second row is enough for a share: 160 x 120 = 19200 samples of a
    // 320 x 240 picture.
    for (uint32_t y = 0; y < height; y += 2) {
        for (uint32_t x = 0; x < width; x += 2) {
            const uint32_t p = pixels[size_t(y) * pitch + x];
            // The top byte, alpha, is left out, or an opaque black pixel would count as lit.
            if (std::max({p & 0xffu, (p >> 8) & 0xffu, (p >> 16) & 0xffu}) > 32) {
                ++bright;
            }
        }
    }
    // Both lists grow under one lock, so an index means the same frame in shown and in lit.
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
    // Opening only brings the binary in; this call runs the module's own load function, which
    // registers its sources.
    if (!obs_init_module(module)) {
        std::printf("FAILED: %s did not load\n", path.c_str());
        return false;
    }
    return true;
}

// Its hot keys want the display even without video.
bool startLibobs(Display*& display) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::printf("FAILED: no X display (DISPLAY=%s)\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return false;
    }
    // Platform and display have to be set before obs_startup, which uses them to set up the hot
    // keys.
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
    // Base and output are the same size, so nothing is scaled and the read-back pixels can hash
    // the same as the picture the module drew.
    video.base_width = video.output_width = width;
    video.base_height = video.output_height = height;
    // One plane of four bytes a pixel, the layout frameRead relies on.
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



// The caller owns the three references returned and hands them to stopObs.
Sources makeSources(const std::string& wav, uint32_t width, uint32_t height, bool frameLog) {
    Sources s;
    obs_data_t* media = obs_data_create();
    obs_data_set_bool(media, "is_local_file", true);
    obs_data_set_string(media, "local_file", wav.c_str());
    obs_data_set_bool(media, "looping", false);
    obs_data_set_bool(media, "hw_decode", false);
    s.music = obs_source_create("ffmpeg_source", "Music", media, nullptr);
    // Drops only this function's reference; the source holds its own.
    obs_data_release(media);

    obs_data_t* settings = obs_data_create();
    // The source is followed by name, so this must equal the name given to the ffmpeg_source
    // above.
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

// size must be the pointer the callback was added with, since libobs matches both function and
// parameter. The callback goes first, so no frame is read back during the teardown.
void stopObs(Sources& s, std::pair<uint32_t, uint32_t>* size, Display* display) {
    obs_remove_raw_video_callback(frameRead, size);
    obs_set_output_source(0, nullptr);
    obs_scene_release(s.scene);
    obs_source_release(s.glimmerdot);
    // Null when the caller has already removed and released the media source, as play() does.
    if (s.music != nullptr) {
        obs_source_release(s.music);
    }
    obs_shutdown();
    // Closed last, because libobs uses the connection until it has shut down.
    XCloseDisplay(display);
}

// Takes no lock because waitUntil's conditions call it with the lock held; drawnNow would lock the
// same non-recursive mutex again there.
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

bool loadModules(const std::string& module, const std::string& data) {
    // The module is tried only once obs-ffmpeg.so, which provides the ffmpeg_source, has loaded.
    return loadModule(std::string(GLIMMERDOT_OBS_PLUGINS) + "/obs-ffmpeg.so",
                      std::string(GLIMMERDOT_OBS_PLUGIN_DATA) + "/obs-ffmpeg") &&
           loadModule(module, data);
}

}  // namespace glimmerdot::obs::test
