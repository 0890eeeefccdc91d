// The feed: conversion and cutting happen on the pushing thread, under the
// lock, so that a start or stop on another thread never meets a
// conversion half done. A push of 100 ms of audio takes well under a
// millisecond; the drawing thread waits at most that long in take.
#include "host/media/FrameFeed.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>

#include "host/media/AudioSource.h"

namespace glimmerdot::host {

bool FrameFeed::start(int32_t rate, int32_t channels, FrameRate fps) {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.clear();
    partial_.clear();
    dropped_ = 0;
    running_ = false;
    channels_ = channels;
    if (rate <= 0 || channels <= 0 || fps.numerator <= 0 || fps.denominator <= 0) {
        return false;
    }
    SampleFormat format;
    format.sampleFormat = AV_SAMPLE_FMT_S16;
    format.rate = rate;
    format.channels = channels;
    if (!converter_.configure(format)) {
        return false;
    }
    cutter_.restart(sampleRate, fps);
    running_ = true;
    return true;
}

void FrameFeed::stop() {
    std::lock_guard<std::mutex> hold(lock_);
    running_ = false;
    queue_.clear();
    partial_.clear();
}

void FrameFeed::push(const float* interleaved, size_t values) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!running_ || interleaved == nullptr || values == 0) {
        return;
    }
    const size_t channels = size_t(channels_);
    samples16_.clear();
    size_t at = 0;
    // A sample split between two pushes is completed first.
    if (!partial_.empty()) {
        while (partial_.size() < channels && at < values) {
            partial_.push_back(interleaved[at++]);
        }
        if (partial_.size() < channels) {
            return;
        }
        for (float v : partial_) {
            samples16_.push_back(sample16(v));
        }
        partial_.clear();
    }
    const size_t whole = (values - at) / channels * channels;
    for (size_t i = 0; i < whole; ++i) {
        samples16_.push_back(sample16(interleaved[at + i]));
    }
    partial_.assign(interleaved + at + whole, interleaved + values);

    stereo_.clear();
    converter_.convert(samples16_.data(), int(samples16_.size() / channels), stereo_);
    cutter_.push(stereo_.data(), stereo_.size() / 2);
    FrameWindow frame;
    while (cutter_.next(frame)) {
        if (queue_.size() >= maxQueued) {
            queue_.pop_front();
            ++dropped_;
        }
        queue_.push_back(frame);
    }
}

bool FrameFeed::take(FrameWindow& frame) {
    std::lock_guard<std::mutex> hold(lock_);
    if (queue_.empty()) {
        return false;
    }
    frame = queue_.front();
    queue_.pop_front();
    return true;
}

size_t FrameFeed::queued() const {
    std::lock_guard<std::mutex> hold(lock_);
    return queue_.size();
}

int64_t FrameFeed::received() const {
    std::lock_guard<std::mutex> hold(lock_);
    return cutter_.received();
}

int64_t FrameFeed::dropped() const {
    std::lock_guard<std::mutex> hold(lock_);
    return dropped_;
}

}  // namespace glimmerdot::host
