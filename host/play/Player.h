// glimmerdot play: a window of our own that plays a playlist (or live
// input) and shows the plug-in's picture of what is being heard.
#pragma once

#include "host/media/AudioSource.h"
#include "host/play/PlayOptions.h"
#include "core/Module.h"

namespace glimmerdot::host {

// Checks the options that need no device. Throws HostError.
void checkPlayOptions(const PlayOptions& options);

// Plays until the playlist ends, the user quits or --exit-after passes;
// returns the exit status. Throws HostError for what the user must hear
// of: no display, no audio device, nothing that can be played.
int runPlay(const PlayOptions& options, const ModuleDescriptor& module);

}  // namespace glimmerdot::host
