// The input (VLC's player of one media) whose audio the visualization
// gets, and what it says about the track.
//
// An audio filter is not told its input. The filter's parent is the audio
// output, whose parent (VLC's playlist, or a libvlc media player) also
// owns the input thread: the watch finds it among that owner's children
// and holds it while the filter lives.
#pragma once

#include <cstdint>

#include "host/media/TrackQuery.h"

struct vlc_object_t;
struct input_thread_t;

namespace glimmerdot::vlc {

class InputWatch {
public:
    InputWatch() = default;
    ~InputWatch();
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;

    // Looks for the input of the audio filter `filter`.
    void attach(vlc_object_t* filter);
    bool found() const { return input_ != nullptr; }

    // The input's place in the track now, in microseconds (0 unknown).
    int64_t timeUs() const;
    // VLC's playback speed (1 normal; 1 without an input).
    float rate() const;
    // The track's details: artist and title, or the radio's "now
    // playing", and the length. Empty without an input.
    host::TrackDetails track() const;

private:
    input_thread_t* input_ = nullptr;
};

}  // namespace glimmerdot::vlc
