// The SDL capture device and its ring of recent samples.
#include "host/play/CaptureInput.h"

#include "host/media/AudioSource.h"

namespace glimmerdot::host {

std::vector<std::string> captureDeviceNames() {
    std::vector<std::string> names;
    // SDL returns -1 when it cannot list devices; the loop then never runs and the list is empty.
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        if (const char* name = SDL_GetAudioDeviceName(i, 1); name != nullptr) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::unique_ptr<CaptureInput> CaptureInput::open(const std::string& device, std::string& reason) {
    std::unique_ptr<CaptureInput> input(new CaptureInput());
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = channels;
    wanted.samples = captureBufferFrames;
    wanted.callback = &CaptureInput::callback;
    // The callback keeps this raw pointer. Returning the unique_ptr moves only ownership, so the
    // object's address stays valid.
    wanted.userdata = input.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts from whatever the device delivers.
    input->device_ = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &wanted, &obtained, 0);
    if (input->device_ == 0) {
        reason = SDL_GetError();
        if (reason.empty()) {
            reason = "no audio capture device";
        }
        // With device_ still 0, the destructor closes nothing.
        return nullptr;
    }
    input->name_ = device.empty() ? "default input" : device;
    // SDL opens devices paused, so callbacks begin only here, after name_ is set.
    SDL_PauseAudioDevice(input->device_, 0);
    return input;
}

CaptureInput::~CaptureInput() {
    if (device_ != 0) {
        // Closing waits for a running callback, so ring_ and mutex_ outlive its last use. Holding
        // mutex_ here could deadlock with it.
        SDL_CloseAudioDevice(device_);
    }
}

// Runs on SDL's audio thread.
void CaptureInput::callback(void* self, Uint8* stream, int length) {
    auto* input = static_cast<CaptureInput*>(self);
    std::lock_guard lock(input->mutex_);
    // SDL gives the length in bytes, four per stereo frame: 2048 bytes make 512 frames.
    writeFrames(input->ring_, reinterpret_cast<const int16_t*>(stream), length / int(2 * sizeof(int16_t)));
}

// The lock spans the whole copy, so the callback cannot change the ring midway; a large count
// makes the audio thread wait longer.
void CaptureInput::latest(int16_t* out, int64_t count) const {
    std::lock_guard lock(mutex_);
    readNewest(ring_, out, count);
}

int64_t CaptureInput::captured() const {
    std::lock_guard lock(mutex_);
    return ring_.written;
}

}  // namespace glimmerdot::host
