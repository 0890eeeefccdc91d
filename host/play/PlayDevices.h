// The devices a play session opens through SDL: the display, the audio
// output or the capture input. Each failure is a HostError with a reason
// the user can act on.
#pragma once

#include <memory>
#include <string>

#include "host/play/AudioOutput.h"
#include "host/play/CaptureInput.h"

namespace glimmerdot::host {

// SDL for one run, shut down however the run ends.
struct SdlSession {
    SdlSession();
    ~SdlSession();
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
};

// A display to open windows on.
void openDisplay();
// The default output device; with allowSilent, SDL's dummy driver (which
// consumes samples at a real device's pace) when there is none.
std::unique_ptr<AudioOutput> openOutput(bool allowSilent);
// The named capture device, or the default one.
std::unique_ptr<CaptureInput> openCapture(const std::string& device);

// Lists the capture devices on standard output, one a line.
int listCaptureDevices();

}  // namespace glimmerdot::host
