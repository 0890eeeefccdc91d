// A player's float audio, handed over on the player's own audio thread in
// blocks of any size, kept as the windows of the video frames it belongs
// to until the drawing thread takes them.
//
// The samples go the way glimmerdot render takes a file's: back to the
// 16 bits they mostly came from (exactly so for those), to 44.1 kHz stereo
// through the one conversion every host uses (StereoConverter), and cut on
// the frame grid (FrameCutter). So a player's samples give render's frame
// windows, whatever the player's block size, rate and channels.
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

// Frames the window keeps at most for the drawing thread; older ones go.
constexpr size_t audioWindowQueueLimit = 64;

class AudioWindow {
public:
    AudioWindow();

    // Follows audio of `format` from the next block on, on a grid of `fps`
    // anchored at its first sample; forgets what was held. False, and
    // silence from then on, when the audio cannot be converted.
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

    // From the drawing thread: the oldest frame waiting, after passing
    // over the oldest ones while more than `backlog` would stay behind it,
    // so that a burst of audio does not leave the picture behind the
    // sound. While silent, always a frame (the next on the grid); while
    // following, false when no frame is due yet.
    bool take(WindowFrame& frame, size_t backlog = audioWindowQueueLimit);

    bool following() const;
    FrameRate frameRate() const;

    struct Stats {
        int64_t taken = 0;
        int64_t passedOver = 0;  // by take's backlog, or for want of room
        int64_t pushNs = 0;      // time spent converting and cutting pushes
    };
    Stats stats() const;

private:
    void restart(FrameRate fps);
    void convert(int32_t count);

    mutable std::mutex lock_;
    bool following_ = false;
    int32_t channels_ = 0;
    FrameRate fps_;
    StereoConverter converter_;
    FrameCutter cutter_;
    std::deque<WindowFrame> frames_;
    std::vector<int16_t> samples16_;  // the block, interleaved
    std::vector<int16_t> stereo_;
    FrameWindow cut_;
    int64_t silentFrame_ = 0;      // the next frame of silence, on its grid
    uint64_t clockBaseNs_ = 0;     // the running clock at the grid's anchor
    uint64_t lastEndNs_ = 0;       // the end of the last frame, from the anchor
    Stats stats_;
};

// A float sample as the 16-bit sample it was made from: round(x * 32768),
// kept to 16 bits; anything that is not a number is silence.
int16_t sample16(float x);

}  // namespace glimmerdot::host
