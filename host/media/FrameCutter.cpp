// The frame cutter's sample store: samples before the next frame's first
// are dropped in large steps, since erasing from the front moves the rest.
#include "host/media/FrameCutter.h"

#include <algorithm>
#include <cstring>

namespace glimmerdot::host {

namespace {

constexpr int64_t dropStep = 16384;  // samples

}  // namespace

void FrameCutter::restart(int32_t sampleRate, FrameRate fps) {
    sampleRate_ = sampleRate;
    fps_ = fps;
    held_.clear();
    base_ = 0;
    gridSample_ = 0;
    gridNs_ = 0;
    nextFrame_ = 0;
    framesOut_ = 0;
}

void FrameCutter::changeFrameRate(FrameRate fps) {
    if (fps.numerator == fps_.numerator && fps.denominator == fps_.denominator) {
        return;
    }
    gridSample_ += frameStartSample(nextFrame_, sampleRate_, fps_);
    gridNs_ += frameOffsetNs(nextFrame_, fps_);
    nextFrame_ = 0;
    fps_ = fps;
}

void FrameCutter::push(const void* interleaved, size_t count) {
    // Nothing to add (a push that ended inside a sample, an empty buffer):
    // memcpy takes no null pointer, even for no bytes.
    if (count == 0) {
        return;
    }
    const size_t at = held_.size();
    held_.resize(at + 2 * count);
    std::memcpy(held_.data() + at, interleaved, 2 * count * sizeof(int16_t));
}

bool FrameCutter::next(FrameWindow& frame) {
    const int64_t first = gridSample_ + frameStartSample(nextFrame_, sampleRate_, fps_);
    const int64_t halfway = gridSample_ + frameHalfwaySample(nextFrame_, sampleRate_, fps_);
    if (received() < std::max(first + windowSamples, halfway)) {
        return false;
    }
    cut(frame);
    return true;
}

bool FrameCutter::nextAtEnd(FrameWindow& frame) {
    if (next(frame)) {
        return true;
    }
    const int64_t halfway = gridSample_ + frameHalfwaySample(nextFrame_, sampleRate_, fps_);
    const bool firstOfAny = framesOut_ == 0 && received() > 0;
    if (received() < halfway && !firstOfAny) {
        return false;
    }
    cut(frame);
    return true;
}

void FrameCutter::cut(FrameWindow& frame) {
    const int64_t first = gridSample_ + frameStartSample(nextFrame_, sampleRate_, fps_);
    frame.number = framesOut_;
    frame.offsetNs = gridNs_ + frameOffsetNs(nextFrame_, fps_);
    frame.endNs = gridNs_ + frameOffsetNs(nextFrame_ + 1, fps_);
    frame.samples.fill(0);
    const int64_t heldEnd = received();
    const int64_t from = std::clamp<int64_t>(first, base_, heldEnd);
    const int64_t to = std::clamp<int64_t>(first + windowSamples, base_, heldEnd);
    if (to > from) {
        std::memcpy(frame.samples.data() + 2 * (from - first), held_.data() + 2 * (from - base_),
                    size_t(to - from) * 2 * sizeof(int16_t));
    }

    ++nextFrame_;
    ++framesOut_;
    // No later frame starts before the next frame's first sample.
    const int64_t keepFrom = gridSample_ + frameStartSample(nextFrame_, sampleRate_, fps_);
    const int64_t drop = std::min(keepFrom, heldEnd) - base_;
    if (drop >= dropStep) {
        held_.erase(held_.begin(), held_.begin() + ptrdiff_t(2 * drop));
        base_ += drop;
    }
}

}  // namespace glimmerdot::host
