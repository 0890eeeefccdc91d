// OptionSettings: the settings the options panel shows and changes, kept
// from frame to frame in the plug-in's state. The panel reads and writes
// them; the pipeline, the director and the track text read them.
#pragma once

#include <memory>

#include "info/SharedInfoBlock.h"

namespace glimmerdot {

// The maker's web address, shown in the idle text and on the panel.
constexpr const char* defaultMakerAddress = "glimmerdot.dev";

struct OptionSettings {
    bool slowMachine = true;
    bool latinText = true;
    bool moveText = true;
    bool visualFx = true;
    double zoomSpeed = 0.3;
    bool zoomForward = true;
    std::unique_ptr<SharedInfoBlock> infoBlock;  // present = Track Info On
    bool optionsVisible = false;
    const char* makerAddress = defaultMakerAddress;
};

}  // namespace glimmerdot
