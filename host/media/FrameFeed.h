// Frames for a player that hands its audio over on one thread and draws on
// another (Kodi's visualizations: AudioData on the audio thread, Render on
// the main thread with the GL context).
//
// The audio thread pushes interleaved float samples as the player has
// them; they are turned into the 16-bit samples that decoders give (as
// the VLC module does), converted to 44.1 kHz stereo by the shared
// converter and cut on the frame grid. The frames whose audio has come
// wait in a queue for the drawing thread. Every member takes the feed's
// lock, so the two threads may call any of them at any time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "host/media/AudioWindow.h"
#include "host/media/FrameCutter.h"
#include "host/media/FrameGrid.h"
#include "host/media/StereoConverter.h"

namespace glimmerdot::host {


class FrameFeed {
public:
    // The frames kept for the drawing thread at most: a second's worth at
    // the highest frame rate the hosts allow. Older ones are dropped.
    static constexpr size_t maxQueued = 240;

    // A new stream of `channels` interleaved float channels at `rate`,
    // cut at `fps` from its next sample on. Forgets what an earlier
    // stream left. False when the converter refuses the format (the feed
    // then takes nothing until the next start).
    bool start(int32_t rate, int32_t channels, FrameRate fps);
    // Back to taking nothing, with nothing queued.
    void stop();

    // `values` floats: whole samples of all channels, interleaved; a
    // trailing part of a sample waits for the next push.
    void push(const float* interleaved, size_t values);

    // The oldest frame not taken yet; false when none is queued.
    bool take(FrameWindow& frame);
    size_t queued() const;

    // Since start: samples (per channel, at 44.1 kHz) cut, and frames
    // dropped because the drawing thread fell a second behind.
    int64_t received() const;
    int64_t dropped() const;

private:
    mutable std::mutex lock_;
    bool running_ = false;
    int32_t channels_ = 0;
    StereoConverter converter_;
    FrameCutter cutter_;
    std::vector<float> partial_;  // the part of a sample the last push ended in
    std::vector<int16_t> samples16_;
    std::vector<int16_t> stereo_;
    std::deque<FrameWindow> queue_;
    int64_t dropped_ = 0;
};

}  // namespace glimmerdot::host
