// What `glimmerdot play` is asked to do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/media/CommandLine.h"
#include "host/media/Settings.h"

namespace glimmerdot::host {

// What the command line accepts of --fps, --latency-offset (ms) and
// --exit-after (seconds). The defaults of fps (0) and exitAfter (-1) lie
// outside, so that no value given means "the default" instead of being
// refused.
constexpr NumberLimits playFpsLimits{1.0, 1000.0};
constexpr NumberLimits latencyOffsetLimits{-10000.0, 10000.0};
constexpr NumberLimits exitAfterLimits{0.0, 1e7};

struct PlayOptions {
    std::vector<std::string> files;  // the playlist, in order
    bool demo = false;               // the built-in demo song
    bool capture = false;            // live input instead of files
    std::string device;              // capture device; empty: the default
    bool listDevices = false;
    int32_t width = 1280;  // the window, in points
    int32_t height = 720;
    double fps = 0.0;             // 0: the display's refresh (vsync)
    double latencyOffsetMs = 0.0;  // extra output latency SDL cannot know
    double exitAfter = -1.0;      // seconds; -1: play to the end
    bool allowSilent = false;     // play without a sound device
    bool frameStats = false;      // print frame times at the end
    // In the player the panel starts at the plug-in's load values.
    PanelSettings panel = loadSettings;
    int32_t pictureThreads = 0;  // the plug-in's threads; 0: its default
};

}  // namespace glimmerdot::host
