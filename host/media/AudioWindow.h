// A player's float audio, handed over on the player's own audio thread in
// blocks of any size, kept as the windows of the video frames it belongs
// to until the drawing thread takes them.
//
// The samples go the way glimmerdot render takes a file's: back to the
// 16 bits they mostly came from (exactly so for those), to 44.1 kHz stereo
// through the one conversion every host uses (StereoConverter), and cut on
// the frame grid (FrameCutter). So a player's samples give render's frame
// windows, whatever the player's block size, rate and channels. The OBS
// source and the Kodi add-on both take their audio through it.
//
// With no audio to follow, every take is a frame of silence, so the
// picture goes on moving. One lock guards everything; every call may come
// from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "host/media/FrameCutter.h"
#include "host/media/FrameGrid.h"
#include "host/media/StereoConverter.h"

namespace glimmerdot::host {

// The player's audio: 32-bit float samples of `channels` channels at
// `rate` Hz; the channels as an FFmpeg channel mask in FFmpeg's order (0
// for the usual layout of that many channels).
struct FloatAudioFormat {
    int32_t rate = 48000;
    int32_t channels = 2;
    uint64_t channelMask = 0;
};

// One frame as the drawing thread takes it.
struct WindowFrame {
    FrameWindow window;
    // The end of the frame on a clock that runs on through every change
    // of source, from the window's first frame: what the plug-in's time
    // stamp is made of (frameTimeStamp).
    uint64_t runningEndNs = 0;
    bool silent = false;  // no audio is followed
};

// Frames a window keeps at most for the drawing thread unless told
// otherwise; older ones go.
constexpr size_t audioWindowQueueLimit = 64;

class AudioWindow {
public:
    // `queueLimit`: the frames kept at most for the drawing thread (at
    // least 1); when more come, the oldest go.
    explicit AudioWindow(size_t queueLimit = audioWindowQueueLimit);

    // Follows audio of `format` from the next block on, on a grid of `fps`
    // anchored at its first sample; forgets what was held. False, and
    // silence from then on, when the audio cannot be converted or `fps` is
    // no frame rate (the silence then keeps the grid it had).
    bool follow(const FloatAudioFormat& format, FrameRate fps);
    // Nothing to follow: every take is a frame of silence on a grid of
    // `fps`. Forgets what was held.
    void silence(FrameRate fps);
    // The frame rate of the frames to come, from the next one on.
    void changeFrameRate(FrameRate fps);

    // From the audio thread: `count` samples of each of `channels`
    // channels, in one plane per channel or interleaved. Ignored while
    // silent, and when the channels are not those followed (a block from
    // before a change of the player's layout).
    void pushPlanar(const float* const* planes, int32_t channels, int32_t count);
    void pushInterleaved(const float* samples, int32_t channels, int32_t count);
    // From the audio thread: `values` floats of the channels followed,
    // interleaved, for a player that counts floats rather than samples; a
    // push may end inside a sample, whose part waits for the next push.
    // Ignored while silent.
    void pushValues(const float* interleaved, size_t values);

    // From the drawing thread: the oldest frame waiting, after passing
    // over the oldest ones while more than `backlog` would stay behind it,
    // so that a burst of audio does not leave the picture behind the
    // sound (by default none is passed over). While silent, always a frame
    // (the next on the grid); while following, false when no frame is due
    // yet.
    bool take(WindowFrame& frame, size_t backlog = SIZE_MAX);

    bool following() const;
    FrameRate frameRate() const;

    // Frames waiting for the drawing thread (none while silent).
    size_t queued() const;
    // Since the last follow or silence: samples cut (per channel, at
    // 44.1 kHz), and frames dropped because the queue was full.
    int64_t received() const;
    int64_t dropped() const;

    struct Stats {
        int64_t taken = 0;
        int64_t passedOver = 0;  // by take's backlog, or for want of room
        int64_t pushNs = 0;      // time spent converting and cutting pushes
    };
    Stats stats() const;

private:
    void restart(FrameRate fps);
    void pushLocked(const float* interleaved, size_t values);
    void convert(int32_t count);

    const size_t queueLimit_;
    mutable std::mutex lock_;
    bool following_ = false;
    int32_t channels_ = 0;
    FrameRate fps_;
    StereoConverter converter_;
    FrameCutter cutter_;
    std::deque<WindowFrame> frames_;
    std::vector<float> partial_;      // the part of a sample the last push ended in
    std::vector<int16_t> samples16_;  // the block, interleaved
    std::vector<int16_t> stereo_;
    FrameWindow cut_;
    int64_t silentFrame_ = 0;      // the next frame of silence, on its grid
    uint64_t clockBaseNs_ = 0;     // the running clock at the grid's anchor
    uint64_t lastEndNs_ = 0;       // the end of the last frame, from the anchor
    int64_t dropped_ = 0;          // since the last restart
    Stats stats_;
};

// A float sample as the 16-bit sample it was made from: round(x * 32768),
// kept to 16 bits; anything that is not a number is silence.
int16_t sample16(float x);

}  // namespace glimmerdot::host
