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
//   glimmerdot_obs_run find BIN_PATH DATA_PATH
//       Looks for modules where OBS would (the paths may hold %module%),
//       as OBS Studio does for its plug-in folders, loads the glimmerdot
//       module found there and checks that its source and locale are in.
//
// Every wait is for a condition, with a generous limit and a message
// naming what did not happen. Exits 0 when every check passed.
#include <obs-module.h>
#include <util/base.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "GlimmerdotVersion.h"
#include "tests/host/obs/ObsSession.h"

namespace {

using namespace glimmerdot::obs::test;

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    if (!ok) {
        ++failures;
    }
}

// What the source's properties show: the choices of "Audio to follow"
// (shown name = value) and the state it is in.
struct Shown {
    std::vector<std::string> choices;
    std::string status;
};

Shown propertiesOf(obs_source_t* source) {
    Shown shown;
    obs_properties_t* props = obs_source_properties(source);
    obs_property_t* list = obs_properties_get(props, "audio_source");
    for (size_t i = 0; list != nullptr && i < obs_property_list_item_count(list); ++i) {
        shown.choices.push_back(std::string(obs_property_list_item_name(list, i)) + " = " +
                                obs_property_list_item_string(list, i));
    }
    obs_property_t* status = obs_properties_get(props, "status");
    shown.status = status != nullptr ? obs_property_description(status) : "";
    obs_properties_destroy(props);
    return shown;
}

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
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
    const bool loaded = loadModules(module, data);
    check(loaded, "libobs loads obs-ffmpeg.so and the module");
    if (!loaded) {
        return;
    }
    check(std::string(obs_source_get_display_name("glimmerdot_source")) == "Glimmerdot",
          "the module registers the source Glimmerdot (glimmerdot_source)");
    {
        std::lock_guard<std::mutex> hold(observed.lock);
        check(observed.logged("Glimmerdot " GLIMMERDOT_VERSION " loaded"),
              "the module says it is Glimmerdot " GLIMMERDOT_VERSION ", the project's version");
    }
    std::pair<uint32_t, uint32_t> size{width, height};
    obs_add_raw_video_callback(nullptr, frameRead, &size);
    Sources s = makeSources(wav, width, height, true);

    // Moving pictures of the music, each one the module's own.
    bool ok = observed.waitUntil([] { return drawnCount() >= 90; }, "90 frames drawn");
    check(ok && observed.logged("Following the audio of “Music”"), "the source follows the media source's audio");
    // The WAV's name is song.wav; its length comes once the file is open.
    const auto titled = [] {
        return std::any_of(observed.lines.begin(), observed.lines.end(), [](const std::string& line) {
            int ms = 0;
            return std::sscanf(line.c_str(), "Glimmerdot shows \"song\" (%d ms)", &ms) == 1 && ms > 1000;
        });
    };
    check(observed.waitUntil(titled, "the title and length of the file"),
          "the title is the name of the file the media source plays, the length its duration");
    const Shown following = propertiesOf(s.glimmerdot);
    check(has(following.choices, "Music = Music") && following.choices.size() == 2 &&
              following.status == "Following the audio of “Music”.",
          "its properties offer the sources with audio and say which one it follows");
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
    const Shown removed = propertiesOf(s.glimmerdot);
    check(has(removed.choices, "Music (missing) = Music") &&
              removed.status == "The audio source “Music” was removed: the picture moves on silence.",
          "its properties say the followed source was removed, and keep it as the choice");
    for (const std::string& choice : removed.choices) {
        std::printf("  choice: %s\n", choice.c_str());
    }

    stopObs(s, &size, display);
    std::lock_guard<std::mutex> hold(observed.lock);
    char summary[128];
    std::snprintf(summary, sizeof summary, "Glimmerdot drew %zu frames", observed.drawn.size());
    check(observed.logged(summary), std::string("the module's own count matches its frame log: ") + summary);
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
    } else {
        std::fprintf(stderr, "usage: %s play MODULE DATA WAV | find BIN_PATH DATA_PATH\n", argv[0]);
        return 2;
    }
    std::printf("%s\n", failures == 0 ? "all passed" : "some checks FAILED");
    return failures == 0 ? 0 : 1;
}
