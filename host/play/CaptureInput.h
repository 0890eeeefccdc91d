// Live audio from an SDL capture device (a microphone, a line input, or a
// PulseAudio / PipeWire monitor source that carries whatever the computer
// plays). The callback keeps the latest 1.5 s in a ring.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/play/SampleRing.h"

namespace glimmerdot::host {

// Frames per capture buffer: short, so that the newest samples are at
// most about 12 ms old when a frame takes them.
constexpr int captureBufferFrames = 512;

// The capture devices SDL knows, by name.
std::vector<std::string> captureDeviceNames();

class CaptureInput {
public:
    // Opens the named device, or the default one for an empty name. Returns
    // nullptr and sets `reason` when it cannot.
    static std::unique_ptr<CaptureInput> open(const std::string& device, std::string& reason);
    ~CaptureInput();
    CaptureInput(const CaptureInput&) = delete;
    CaptureInput& operator=(const CaptureInput&) = delete;

    // The newest `count` frames as interleaved stereo (silence where
    // nothing has arrived yet); count is at most ringFrames.
    void latest(int16_t* out, int64_t count) const;
    // Frames captured since the device opened.
    int64_t captured() const;
    const std::string& name() const { return name_; }

    static constexpr int64_t ringFrames = 65536;

private:
    CaptureInput() = default;
    static void callback(void* self, Uint8* stream, int length);

    SDL_AudioDeviceID device_ = 0;
    std::string name_;
    mutable std::mutex mutex_;
    SampleRing ring_ = makeSampleRing(ringFrames);
};

}  // namespace glimmerdot::host
