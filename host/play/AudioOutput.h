// The audio output: an SDL playback device whose callback plays the
// current track's store from a cursor, and tells where the listener is.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "host/play/PlaybackClock.h"
#include "host/play/TrackStore.h"

namespace glimmerdot::host {

// Frames per device buffer: 23 ms at 44.1 kHz, short enough for the
// picture to follow closely, long enough not to underrun while a frame
// renders.
constexpr int outputBufferFrames = 1024;

class AudioOutput {
public:
    // Opens the default output device (SDL's audio must be initialised).
    // Returns nullptr and sets `reason` when there is none.
    static std::unique_ptr<AudioOutput> open(std::string& reason);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Plays `store` from `position` (frames); nullptr stops the sound.
    void play(std::shared_ptr<const TrackStore> store, int64_t position);
    // Moves the cursor within the current track.
    void seek(int64_t position);
    void setPaused(bool paused);
    void setMuted(bool muted);

    // The track frame being heard now.
    int64_t heard() const;
    // True once the cursor has passed the end of a finished store.
    bool ended() const;
    // The frame the next buffer starts with: decoding must stay ahead of it.
    int64_t cursor() const;

private:
    AudioOutput() = default;
    static void callback(void* self, Uint8* stream, int length);
    void fill(int16_t* out, int64_t frames);

    SDL_AudioDeviceID device_ = 0;
    int rate_ = 44100;
    mutable std::mutex mutex_;
    std::shared_ptr<const TrackStore> store_;
    int64_t cursor_ = 0;
    bool paused_ = false;
    bool muted_ = false;
    bool ended_ = false;
    PlaybackMarks marks_;
};

}  // namespace glimmerdot::host
