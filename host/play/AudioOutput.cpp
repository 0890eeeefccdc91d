// The SDL playback device and its callback.
//
// The callback runs on SDL's audio thread; everything it shares with the
// main thread is under mutex_, held only for a copy of one buffer.
#include "host/play/AudioOutput.h"

#include <cstring>

#include "host/media/AudioSource.h"

namespace glimmerdot::host {

std::unique_ptr<AudioOutput> AudioOutput::open(std::string& reason) {
    std::unique_ptr<AudioOutput> output(new AudioOutput());
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = channels;
    wanted.samples = outputBufferFrames;
    wanted.callback = &AudioOutput::callback;
    wanted.userdata = output.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts whatever the device wants, so the
    // callback always sees 44.1 kHz stereo 16-bit.
    output->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (output->device_ == 0) {
        reason = SDL_GetError();
        if (reason.empty()) {
            reason = "no audio output device";
        }
        return nullptr;
    }
    output->rate_ = obtained.freq;
    SDL_PauseAudioDevice(output->device_, 0);
    return output;
}

AudioOutput::~AudioOutput() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
}

void AudioOutput::callback(void* self, Uint8* stream, int length) {
    static_cast<AudioOutput*>(self)->fill(reinterpret_cast<int16_t*>(stream), length / int(2 * sizeof(int16_t)));
}

void AudioOutput::fill(int16_t* out, int64_t frames) {
    std::lock_guard lock(mutex_);
    DeviceChunk chunk{cursor_, 0, SDL_GetPerformanceCounter()};
    if (store_ == nullptr || paused_) {
        std::memset(out, 0, size_t(frames) * 2 * sizeof(int16_t));
    } else {
        chunk.frames = store_->copy(cursor_, out, frames);
        cursor_ += chunk.frames;
        if (muted_) {
            std::memset(out, 0, size_t(frames) * 2 * sizeof(int16_t));
        }
        // A store still growing has underrun, not ended.
        if (chunk.frames < frames && store_->finished() && cursor_ >= store_->frames()) {
            ended_ = true;
        }
    }
    recordChunk(marks_, chunk);
}

void AudioOutput::play(std::shared_ptr<const TrackStore> store, int64_t position) {
    std::lock_guard lock(mutex_);
    store_ = std::move(store);
    cursor_ = position < 0 ? 0 : position;
    ended_ = false;
    resetMarks(marks_, cursor_);
}

void AudioOutput::seek(int64_t position) {
    std::lock_guard lock(mutex_);
    cursor_ = position < 0 ? 0 : position;
    ended_ = false;
    resetMarks(marks_, cursor_);
}

void AudioOutput::setPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

void AudioOutput::setMuted(bool muted) {
    std::lock_guard lock(mutex_);
    muted_ = muted;
}

int64_t AudioOutput::heard() const {
    const uint64_t now = SDL_GetPerformanceCounter();
    std::lock_guard lock(mutex_);
    return heardFrame(marks_, now, SDL_GetPerformanceFrequency(), rate_);
}

bool AudioOutput::ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

int64_t AudioOutput::cursor() const {
    std::lock_guard lock(mutex_);
    return cursor_;
}

}  // namespace glimmerdot::host
