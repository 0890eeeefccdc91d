// The window's queue of frames. The conversion runs on the audio thread
// under the lock: it takes microseconds per block, and the drawing thread
// only ever holds the lock to copy one frame out.
#include "host/media/AudioWindow.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>

#include "host/media/AudioSource.h"

namespace glimmerdot::host {

namespace {

// Read from the steady clock, so the difference of two readings is not disturbed when the system
// time is set.
uint64_t nowNs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

bool isFrameRate(FrameRate fps) { return fps.numerator > 0 && fps.denominator > 0; }

}  // namespace

// Full scale is not symmetric: 0.5 gives 16384 and -1.0 gives -32768, but 1.0 would give 32768 and
// is held at 32767. NaN is caught first because the clamp would let it through to lrint.
int16_t sample16(float x) {
    if (std::isnan(x)) {
        return 0;
    }
    // Clamped before rounding, so that no value overflows lrint.
    return int16_t(std::lrint(std::clamp(x * 32768.0f, -32768.0f, 32767.0f)));
}

// At least one place in the queue, so that convert always has a frame to pop when it finds the
// queue full. Starting in silence gives take a state to work from before any follow.
AudioWindow::AudioWindow(size_t queueLimit) : queueLimit_(std::max<size_t>(queueLimit, 1)) { silence(FrameRate{}); }

// Called with lock_ held. Clears what belongs to one source, but not stats_, which counts across
// restarts.
void AudioWindow::restart(FrameRate fps) {
    // The running clock moves on by the end of the last frame taken, not of the last one queued:
    // if that frame ended at 60 ms, the new grid's anchor lies 60 ms further on. This must come
    // before lastEndNs_ is cleared, or the clock would step back.
    clockBaseNs_ += lastEndNs_;
    lastEndNs_ = 0;
    fps_ = fps;
    frames_.clear();
    partial_.clear();
    silentFrame_ = 0;
    dropped_ = 0;
    cutter_.restart(sampleRate, fps);
}

bool AudioWindow::follow(const FloatAudioFormat& format, FrameRate fps) {
    std::lock_guard<std::mutex> hold(lock_);
    const bool grid = isFrameRate(fps);
    restart(grid ? fps : fps_);
    SampleFormat in;
    // The push methods turn the floats into 16 bits themselves, so this is the format the
    // converter sees, whatever the player delivers.
    in.sampleFormat = AV_SAMPLE_FMT_S16;
    in.rate = format.rate;
    in.channels = format.channels;
    in.channelMask = format.channelMask;
    following_ = grid && format.channels > 0 && converter_.configure(in);
    channels_ = following_ ? format.channels : 0;
    return following_;
}

void AudioWindow::silence(FrameRate fps) {
    std::lock_guard<std::mutex> hold(lock_);
    restart(fps);
    following_ = false;
    channels_ = 0;
}

void AudioWindow::changeFrameRate(FrameRate fps) {
    std::lock_guard<std::mutex> hold(lock_);
    if (fps.numerator == fps_.numerator && fps.denominator == fps_.denominator) {
        return;
    }
    // Frames already queued stay as they were cut; only the cutter learns the new rate, and the
    // clock's base does not move.
    if (following_) {
        cutter_.changeFrameRate(fps);
        fps_ = fps;
    } else {
        // Silence has nothing to keep: a new grid at the last frame's end.
        restart(fps);
    }
}

void AudioWindow::pushPlanar(const float* const* planes, int32_t channels, int32_t count) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!following_ || count <= 0 || channels != channels_) {
        return;
    }
    const size_t stride = size_t(channels);
    samples16_.resize(size_t(count) * stride);
    for (size_t c = 0; c < stride; ++c) {
        const float* plane = planes[c];
        for (size_t i = 0; i < size_t(count); ++i) {
            // Value i of channel c goes to i * stride + c: in stereo, value 3 of channel 1 lands
            // at index 7.
            samples16_[i * stride + c] = sample16(plane[i]);
        }
    }
    convert(count);
}

void AudioWindow::pushInterleaved(const float* samples, int32_t channels, int32_t count) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!following_ || count <= 0 || channels != channels_) {
        return;
    }
    pushLocked(samples, size_t(count) * size_t(channels_));
}

void AudioWindow::pushValues(const float* interleaved, size_t values) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!following_ || interleaved == nullptr || values == 0) {
        return;
    }
    pushLocked(interleaved, values);
}

// Called with lock_ held and only while following, so the stride is not zero. With one stereo
// value held over and 5 new ones, the first completes the held sample, the other 4 are two whole
// samples, nothing is left over, and convert gets a count of 3.
void AudioWindow::pushLocked(const float* interleaved, size_t values) {
    const size_t stride = size_t(channels_);
    samples16_.clear();
    size_t at = 0;
    // A sample split between two pushes is completed first.
    if (!partial_.empty()) {
        while (partial_.size() < stride && at < values) {
            partial_.push_back(interleaved[at++]);
        }
        // The push was too short even to complete the held sample. All of it is now in partial_,
        // so nothing is lost by returning.
        if (partial_.size() < stride) {
            return;
        }
        for (const float v : partial_) {
            samples16_.push_back(sample16(v));
        }
        partial_.clear();
    }
    const size_t whole = (values - at) / stride * stride;
    const size_t before = samples16_.size();
    samples16_.resize(before + whole);
    for (size_t i = 0; i < whole; ++i) {
        samples16_[before + i] = sample16(interleaved[at + i]);
    }
    // Keeps the fewer than stride values at the end; when the push ends on a whole sample, this
    // leaves partial_ empty.
    partial_.assign(interleaved + at + whole, interleaved + values);
    if (!samples16_.empty()) {
        convert(int32_t(samples16_.size() / stride));
    }
}

// Called with lock_ held and the block in samples16_. One block may complete no frame, one or
// several, hence the loop over the cutter.
void AudioWindow::convert(int32_t count) {
    const uint64_t began = nowNs();
    stereo_.clear();
    converter_.convert(samples16_.data(), count, stereo_);
    cutter_.push(stereo_.data(), stereo_.size() / 2);
    while (cutter_.next(cut_)) {
        if (frames_.size() >= queueLimit_) {
            frames_.pop_front();
            ++stats_.passedOver;
            ++dropped_;
        }
        WindowFrame frame;
        frame.window = cut_;
        // Can be fixed here, ahead of take, because the base changes only in restart, which also
        // empties the queue.
        frame.runningEndNs = clockBaseNs_ + cut_.endNs;
        frames_.push_back(frame);
    }
    stats_.pushNs += int64_t(nowNs() - began);
}

bool AudioWindow::take(WindowFrame& frame, size_t backlog) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!following_) {
        frame.window.number = silentFrame_;
        // Both ends are computed from the frame number rather than by adding up durations, so each
        // frame begins exactly where the one before it ended.
        frame.window.offsetNs = frameOffsetNs(silentFrame_, fps_);
        frame.window.endNs = frameOffsetNs(silentFrame_ + 1, fps_);
        frame.window.samples.fill(0);
        frame.runningEndNs = clockBaseNs_ + frame.window.endNs;
        frame.silent = true;
        lastEndNs_ = frame.window.endNs;
        ++silentFrame_;
        ++stats_.taken;
        return true;
    }
    if (frames_.empty()) {
        return false;
    }
    // The queue is not empty here, so the subtraction cannot wrap. With 5 frames waiting and a
    // backlog of 1, three are passed over, the fourth is taken and one stays. These count in
    // passedOver but not in dropped_.
    while (frames_.size() - 1 > backlog) {
        frames_.pop_front();
        ++stats_.passedOver;
    }
    frame = frames_.front();
    frames_.pop_front();
    frame.silent = false;
    // Remembered for restart, which carries the running clock on from here.
    lastEndNs_ = frame.window.endNs;
    ++stats_.taken;
    return true;
}

bool AudioWindow::following() const {
    std::lock_guard<std::mutex> hold(lock_);
    return following_;
}

FrameRate AudioWindow::frameRate() const {
    std::lock_guard<std::mutex> hold(lock_);
    return fps_;
}

size_t AudioWindow::queued() const {
    std::lock_guard<std::mutex> hold(lock_);
    return frames_.size();
}

int64_t AudioWindow::received() const {
    std::lock_guard<std::mutex> hold(lock_);
    return cutter_.received();
}

int64_t AudioWindow::dropped() const {
    std::lock_guard<std::mutex> hold(lock_);
    return dropped_;
}

AudioWindow::Stats AudioWindow::stats() const {
    std::lock_guard<std::mutex> hold(lock_);
    return stats_;
}

}  // namespace glimmerdot::host
