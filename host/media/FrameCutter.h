// Cuts a stream of interleaved stereo samples into the frames of the
// frame grid: frame n gets the 512 samples from its first sample on (the
// spectrum's window; the waveform is the first 256 of them).
//
// A frame is handed out once its whole window is there and the music
// reaches half-way into it; at the stream's end the frames left whose
// half is covered follow, padded with silence, so a stream of L samples
// gives round(L * F / rate) frames, as glimmerdot render gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/media/FrameGrid.h"

namespace glimmerdot::host {

constexpr int32_t windowSamples = 512;  // per channel

struct FrameWindow {
    int64_t number = 0;     // frames since the anchor
    uint64_t offsetNs = 0;  // the frame's start, from the anchor
    uint64_t endNs = 0;     // the next frame's start, from the anchor
    std::array<int16_t, 2 * windowSamples> samples{};  // interleaved left, right
};

class FrameCutter {
public:
    // Starts a new grid: the next sample pushed is the anchor, the first
    // sample of frame 0. Forgets every sample held.
    void restart(int32_t sampleRate, FrameRate fps);

    // Continues with another frame rate from the next frame on, which
    // becomes frame 0 of a grid anchored at its own start.
    void changeFrameRate(FrameRate fps);

    // Appends `count` interleaved stereo samples of 16 bits, native byte
    // order, from memory of any alignment.
    void push(const void* interleaved, size_t count);

    // The next frame whose window and half-way point are there.
    bool next(FrameWindow& frame);
    // After the stream's end: the next of the frames left (the first one
    // whenever any sample came), silence after the last sample.
    bool nextAtEnd(FrameWindow& frame);

    int32_t sampleRate() const { return sampleRate_; }
    FrameRate frameRate() const { return fps_; }
    // Samples pushed since the anchor.
    int64_t received() const { return base_ + int64_t(held_.size() / 2); }
    int64_t framesOut() const { return framesOut_; }

private:
    void cut(FrameWindow& frame);

    int32_t sampleRate_ = 44100;
    FrameRate fps_;
    std::vector<int16_t> held_;  // interleaved, sample base_ first
    int64_t base_ = 0;           // the sample held_ starts with, from the anchor
    // The current grid: its frame 0 starts at sample gridSample_ and at
    // gridNs_ from the anchor; nextFrame_ counts in it.
    int64_t gridSample_ = 0;
    uint64_t gridNs_ = 0;
    int64_t nextFrame_ = 0;
    int64_t framesOut_ = 0;  // across grids, since the anchor
};

}  // namespace glimmerdot::host
