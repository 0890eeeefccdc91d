// The sliding window of decoded samples.
#include "host/media/SampleStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace glimmerdot::host {

namespace {

// Decoding runs in steps of about a tenth of a second.
constexpr int64_t readStep = sampleRate / 10;

}  // namespace

std::string startPastEndText(int64_t startSample, int64_t end) {
    char text[128];
    char start[32], stop[32];
    std::snprintf(start, sizeof start, "%.2f", double(startSample) / sampleRate);
    std::snprintf(stop, sizeof stop, "%.2f", double(end) / sampleRate);
    // Compares the printed texts, not the sample numbers: 12.339 s and 12.341 s both read 12.34.
    if (end >= 0 && std::strcmp(start, stop) == 0) {
        // Equal as shown: "after" would read as a contradiction.
        std::snprintf(text, sizeof text, "the start, %s s, is the end of the track; nothing is left to render",
                      start);
    } else if (end >= 0) {
        std::snprintf(text, sizeof text, "the start, %s s, lies after the end of the track (%s s)", start, stop);
    } else {
        std::snprintf(text, sizeof text, "the start, %s s, lies after the end of the track", start);
    }
    return text;
}

SampleStream::SampleStream(AudioSource& source, int64_t startSample, const std::atomic<bool>* interrupted)
    : source_(source) {
    auto pastEnd = [&](int64_t end) { return HostError(source_.name(), startPastEndText(startSample, end)); };
    if (startSample <= 0) {
        return;
    }
    switch (source_.seek(startSample, interrupted)) {
    case SeekResult::Reached: return;
    // A negative position leaves the end time out of the message.
    case SeekResult::PastEnd: throw pastEnd(source_.position());
    // Construction still succeeds, so the caller has to check interrupted() before using the
    // samples.
    case SeekResult::Interrupted: interrupted_ = true; return;
    case SeekResult::Unsupported: break;
    }
    // A source that cannot seek: decode and drop.
    int64_t skipped = 0;
    while (skipped < startSample) {
        if (interrupted != nullptr && interrupted->load()) {
            interrupted_ = true;
            return;
        }
        buffer_.clear();
        // Asks for at most about a second at a time, so that the interrupt flag is looked at
        // between reads.
        if (!source_.read(buffer_, std::min(readStep * 10, startSample - skipped))) {
            throw pastEnd(skipped);
        }
        const int64_t got = int64_t(buffer_.size() / channels);
        // A read may bring more than was asked for. With startSample 100000, skipped 88200 and got
        // 20000, the last 8200 samples are kept as the first of the range; base_ stays 0 because
        // numbering begins there.
        if (skipped + got > startSample) {
            // Keep what lies past the start.
            const int64_t keep = skipped + got - startSample;
            buffer_.erase(buffer_.begin(), buffer_.end() - ptrdiff_t(keep * channels));
            return;
        }
        skipped += got;
        buffer_.clear();
    }
}

void SampleStream::fill(int64_t end) {
    while (!ended_ && decoded() < end) {
        // Asks for at least a tenth of a second, so that small demands do not turn into many tiny
        // reads; the loop goes on when a read brings less than needed.
        if (!source_.read(buffer_, std::max(readStep, end - decoded()))) {
            ended_ = true;
        }
    }
}

void SampleStream::copy(int64_t from, int64_t count, int16_t* out) {
    fill(from + count);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t index = from + i - base_;
        // The sign is tested first, since a negative index (a sample already released) would
        // become huge as size_t. The + 1 makes sure the second channel's value is there too.
        if (index >= 0 && size_t(index) * channels + 1 < buffer_.size()) {
            out[2 * i] = buffer_[size_t(index) * channels];
            out[2 * i + 1] = buffer_[size_t(index) * channels + 1];
        } else {
            out[2 * i] = 0;
            out[2 * i + 1] = 0;
        }
    }
}

void SampleStream::release(int64_t before) {
    // Limited to what is buffered, so base_ cannot pass decoded(). A position before base_ gives a
    // negative drop, which the test below ignores.
    const int64_t drop = std::min<int64_t>(before - base_, int64_t(buffer_.size() / channels));
    // Erasing from the front moves the rest; do it only in large steps.
    if (drop >= sampleRate) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + ptrdiff_t(drop * channels));
        // Moves by exactly what was erased, so decoded() and the sample numbers that copy takes
        // stay the same.
        base_ += drop;
    }
}

}  // namespace glimmerdot::host
