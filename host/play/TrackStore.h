// The decoded samples of the track that plays, as a window around the
// listener: the main thread appends as it decodes ahead and lets go of
// what lies far behind; after a seek outside the window it starts again
// at the new place. The audio device's thread copies out. Samples live in
// fixed blocks, so growing the store never moves a sample that is being
// read, and memory stays the window's whatever the track's length.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace glimmerdot::host {

class TrackStore {
public:
    // Frames (one stereo pair of 16-bit samples each) per block: about
    // 1.5 s of music.
    static constexpr int64_t blockFrames = 65536;

    // Appends `frames` interleaved stereo frames.
    void append(const int16_t* interleaved, int64_t frames);
    // Marks the track as complete: nothing more will be appended.
    void finish();
    // Lets go of the whole blocks that end at or before frame `frame`.
    void releaseBefore(int64_t frame);
    // Empties the store and starts it again at frame `frame`: the next
    // append holds frame `frame` of the track on.
    void restartAt(int64_t frame);

    // Copies frames [from, from + count) into `out` as interleaved stereo;
    // frames outside first() .. frames() - 1 become silence. Returns how
    // many of them were inside.
    int64_t copy(int64_t from, int16_t* out, int64_t count) const;

    // The first frame held.
    int64_t first() const;
    // One past the last frame appended: the track's length once finished.
    int64_t frames() const;
    bool finished() const;
    // Frames of memory held, for the window's bound.
    int64_t heldFrames() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::unique_ptr<int16_t[]>> blocks_;  // block i holds frames from (firstBlock_ + i) * blockFrames
    int64_t firstBlock_ = 0;
    int64_t first_ = 0;
    int64_t frames_ = 0;
    bool finished_ = false;
};

}  // namespace glimmerdot::host
