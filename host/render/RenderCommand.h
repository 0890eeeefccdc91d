// glimmerdot render: an audio file (or the demo song) in, a music video
// of the visualization out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/media/CommandLine.h"
#include "host/media/Settings.h"
#include "core/Module.h"

namespace glimmerdot::host {

struct RenderOptions {
    std::string input;  // empty with demo; "-" for standard input
    bool demo = false;
    std::string output;
    int32_t width = 1280;
    int32_t height = 720;
    int32_t fps = 30;
    double start = 0.0;      // seconds into the track
    std::optional<double> duration;  // seconds; none: to the end
    bool overwrite = false;
    bool quiet = false;
    bool strict = false;  // refuse a damaged input instead of rendering what decodes
    std::optional<int> crf;  // none: the codec's default
    std::string preset = "veryfast";
    std::string codec;            // --codec; empty: the container's
    std::string audio = "encode"; // --audio: encode or copy
    int encoderThreads = 0;       // --threads, the video encoder's; 0: the machine's
    int32_t pictureThreads = 0;   // --picture-threads, the plug-in's; 0: its default
    PanelSettings panel;
    bool sharedInfo = false;  // the shared block instead of the query object
};

// What --start and --duration accept, in seconds.
constexpr NumberLimits startLimits{0.0, 1e7};
constexpr NumberLimits durationLimits{0.0, 1e7, true};
// What --threads accepts; 0 is as many as the machine has.
constexpr NumberLimits threadLimits{0.0, 256.0, false, true};

// Checks the options that do not need the input: the output kind, the
// size for it, the encoder's quality range. Throws HostError.
void checkRenderOptions(const RenderOptions& options);

// Renders; returns the exit status: 0, or 128 + the signal when
// interrupted, after one line on standard error saying what was left.
// Throws HostError for everything else the user must hear of.
int runRender(const RenderOptions& options, const ModuleDescriptor& module);

}  // namespace glimmerdot::host
