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

uint64_t nowNs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

}  // namespace

int16_t sample16(float x) {
    if (std::isnan(x)) {
        return 0;
    }
    // Clamped before rounding, so that no value overflows lrint.
    return int16_t(std::lrint(std::clamp(x * 32768.0f, -32768.0f, 32767.0f)));
}

AudioWindow::AudioWindow() { silence(FrameRate{}); }

void AudioWindow::restart(FrameRate fps) {
    clockBaseNs_ += lastEndNs_;
    lastEndNs_ = 0;
    fps_ = fps;
    frames_.clear();
    silentFrame_ = 0;
    cutter_.restart(sampleRate, fps);
}

bool AudioWindow::follow(const FloatAudioFormat& format, FrameRate fps) {
    std::lock_guard<std::mutex> hold(lock_);
    restart(fps);
    SampleFormat in;
    in.sampleFormat = AV_SAMPLE_FMT_S16;
    in.rate = format.rate;
    in.channels = format.channels;
    in.channelMask = format.channelMask;
    following_ = format.channels > 0 && converter_.configure(in);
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
    const size_t values = size_t(count) * size_t(channels_);
    samples16_.resize(values);
    for (size_t i = 0; i < values; ++i) {
        samples16_[i] = sample16(samples[i]);
    }
    convert(count);
}

void AudioWindow::convert(int32_t count) {
    const uint64_t began = nowNs();
    stereo_.clear();
    converter_.convert(samples16_.data(), count, stereo_);
    cutter_.push(stereo_.data(), stereo_.size() / 2);
    while (cutter_.next(cut_)) {
        if (frames_.size() >= audioWindowQueueLimit) {
            frames_.pop_front();
            ++stats_.passedOver;
        }
        WindowFrame frame;
        frame.window = cut_;
        frame.runningEndNs = clockBaseNs_ + cut_.endNs;
        frames_.push_back(frame);
    }
    stats_.pushNs += int64_t(nowNs() - began);
}

bool AudioWindow::take(WindowFrame& frame, size_t backlog) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!following_) {
        frame.window.number = silentFrame_;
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
    while (frames_.size() > backlog + 1) {
        frames_.pop_front();
        ++stats_.passedOver;
    }
    frame = frames_.front();
    frames_.pop_front();
    frame.silent = false;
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

AudioWindow::Stats AudioWindow::stats() const {
    std::lock_guard<std::mutex> hold(lock_);
    return stats_;
}

}  // namespace glimmerdot::host
