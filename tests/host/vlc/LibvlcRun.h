// Driving VLC in this process through libvlc, with the module from the
// build tree (VLC_PLUGIN_PATH): libvlc has no root check, and its memory
// output hands the visualization's pictures over as they are, in RGB.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <vlc/vlc.h>

namespace glimmerdot::vlc {

struct Picture {
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows of width pixels
};

struct VlcRun {
    std::vector<Picture> pictures;  // without VLC's repeats of a picture
    int repeats = 0;
    std::vector<std::string> log;  // VLC's messages, "module: text"
    bool ended = false;            // every file played to its end, or failed cleanly
    bool anyError = false;         // some file ended in VLC's error state
};

// Called every 20 ms while a file plays, with the pictures so far.
using DuringPlay = std::function<void(libvlc_media_player_t* player, size_t pictures)>;

// VLC's messages that contain `text`.
int countLog(const VlcRun& run, const std::string& text);

// Plays `files` one after the other with `--audio-visual=glimmerdot`,
// the dummy audio output and `options`, collecting the pictures at
// width x height; each file gets at most `timeoutSeconds`.
VlcRun playFiles(const std::vector<std::string>& files, const std::vector<std::string>& options, int32_t width,
                 int32_t height, int timeoutSeconds = 60, const DuringPlay& during = {});

// Renders `wav` with the glimmerdot program into PNG pictures and reads
// them back; `options` go to glimmerdot render.
std::vector<Picture> renderFrames(const std::string& wav, const std::vector<std::string>& options, int32_t width,
                                  int32_t height);

// A WAV of `seconds` of beeps from ffmpeg, with the given tags.
void writeWav(const std::string& path, double seconds, const std::string& artist, const std::string& title,
              int rate = 44100, int channels = 2);

// A directory of this test run's own, removed at its end.
const std::string& scratchDirectory();

bool isBlack(const Picture& picture);

}  // namespace glimmerdot::vlc
