// The decoded samples of the track that plays, kept whole from its start
// so that seeking back and forth needs nothing from the decoder.
//
// The main thread appends as it decodes ahead of the listener; the audio
// device's thread copies out. Samples live in fixed blocks, so growing the
// store never moves a sample that is being read.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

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

    // Copies frames [from, from + count) into `out` as interleaved stereo;
    // frames outside 0 .. frames() - 1 become silence. Returns how many of
    // them were inside.
    int64_t copy(int64_t from, int16_t* out, int64_t count) const;

    int64_t frames() const;
    bool finished() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<int16_t[]>> blocks_;
    int64_t frames_ = 0;
    bool finished_ = false;
};

}  // namespace glimmerdot::host
