// Opening SDL's display and audio devices.
#include "host/play/PlayDevices.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>

#include "host/media/AudioSource.h"

namespace glimmerdot::host {

// Starts and stops SDL for a run and opens its devices, turning failures into HostErrors. The
// session object starts no subsystem itself: each function here initialises the video or audio
// part it needs, and the session's destructor shuts everything down. A session must therefore
// exist before these functions are called and outlive the windows and devices they lead to;
// runPlay declares it ahead of the player for that reason.
SdlSession::SdlSession() { SDL_SetMainReady(); }
SdlSession::~SdlSession() { SDL_Quit(); }

// SDL falls back to windowless video drivers when there is no display;
// those are only wanted when asked for by name.
void openDisplay() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw HostError("display", std::string("none to open a window on (") + SDL_GetError() + ")");
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const std::string name = driver != nullptr ? driver : "";
    // With SDL_VIDEODRIVER=dummy the dummy driver is accepted; with the variable unset, the same
    // driver means that SDL found no screen, and playing stops here.
    if ((name == "offscreen" || name == "dummy") && (asked == nullptr || name != asked)) {
        throw HostError("display", "none to open a window on (DISPLAY and WAYLAND_DISPLAY lead to no screen)");
    }
}

std::unique_ptr<AudioOutput> openOutput(bool allowSilent) {
    std::string reason;
    std::unique_ptr<AudioOutput> output;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        output = AudioOutput::open(reason);
    } else {
        reason = SDL_GetError();
    }
    // Reached with null both when the audio subsystem did not start and when it started but no
    // device opened; `reason` tells which.
    if (output != nullptr) {
        return output;
    }
    if (!allowSilent) {
        throw HostError("audio output", "no device to play on (" + reason +
                                            "); --allow-silent plays without sound");
    }
    std::cerr << "glimmerdot: warning: no audio output (" << reason << "); playing silently\n";
    // SDL's dummy driver takes the samples at the pace of a real device,
    // so the rest of the player cannot tell the difference.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // SDL picks its audio driver when the subsystem starts, hence the shutdown first. The override
    // priority lets the hint win over an SDL_AUDIODRIVER set in the environment.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        output = AudioOutput::open(reason);
    }
    if (output == nullptr) {
        throw HostError("audio output", "cannot even play silently (" + reason + ")");
    }
    return output;
}

std::unique_ptr<CaptureInput> openCapture(const std::string& device) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw HostError("audio capture", std::string("no audio (") + SDL_GetError() + ")");
    }
    std::string reason;
    std::unique_ptr<CaptureInput> input = CaptureInput::open(device, reason);
    if (input == nullptr) {
        // The subject names the device only if the user gave one.
        throw HostError(device.empty() ? std::string("audio capture") : "capture device " + device,
                        "cannot be opened (" + reason + "); --list-devices shows the devices");
    }
    return input;
}

int listCaptureDevices() {
    // Local to this function, so SDL is shut down on the throw below as well as on return.
    SdlSession sdl;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw HostError("audio capture", std::string("no audio (") + SDL_GetError() + ")");
    }
    const std::vector<std::string> names = captureDeviceNames();
    // An empty list is not an error: the remark goes to standard error and the status stays 0, so
    // standard output carries nothing but names.
    if (names.empty()) {
        std::cerr << "glimmerdot: no capture devices (audio driver " << SDL_GetCurrentAudioDriver() << ")\n";
    }
    bool monitor = false;
    for (const std::string& name : names) {
        std::cout << name << '\n';
        // One match anywhere in the list is enough, so the hint is printed once, after the names.
        monitor = monitor || name.find("Monitor of") != std::string::npos || name.find(".monitor") != std::string::npos;
    }
    if (monitor) {
        std::cerr << "glimmerdot: a monitor source carries whatever the computer plays: "
                     "glimmerdot play --capture --device \"NAME\"\n";
    }
    return 0;
}

}  // namespace glimmerdot::host
