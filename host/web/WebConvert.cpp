// The page's decoded audio through the file decoder's conversion.
#include "host/web/WebConvert.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <numeric>

#include "host/media/AudioSource.h"
#include "host/media/StereoConverter.h"

namespace glimmerdot::web {

// Maps a positive sample that was divided by positiveScale back to a division by 32768. With a
// scale of 32767, 1.0 is step 32767 and becomes 32767/32768, while 0.5 falls at 16383.5, between
// steps, and stays. Zero, negative values and NaN pass unchanged.
float decoderToFfmpegScale(float value, double positiveScale) {
    if (!(value > 0.0f) || positiveScale == 32768.0) {
        return value;
    }
    const double scaled = double(value) * positiveScale;
    const double v = std::nearbyint(scaled);
    // Only a value the decoder made of a whole sample (to within its float
    // arithmetic, a few thousandths of a step): 24-bit and float sources,
    // and lossy decoders' output, are left alone but for a few values that
    // happen to lie that near.
    if (v > 32767.0 || std::fabs(scaled - v) > 0.005) {
        return value;
    }
    return float(v / 32768.0);
}

PieceConverter::~PieceConverter() { swr_free(&context_); }

bool PieceConverter::configure(int32_t rate, int32_t channels) {
    swr_free(&context_);
    rate_ = rate;
    channels_ = channels;
    // No accepted start equals -1, so the first put always takes the restart path.
    nextInput_ = -1;
    nextOutput_ = 0;
    if (rate <= 0 || channels <= 0 || channels > 64) {
        return false;
    }
    return restart();
}

bool PieceConverter::restart() {
    swr_free(&context_);
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels_);
    context_ = host::openStereoResampler(layout, AV_SAMPLE_FMT_FLTP, rate_, mono_);
    av_channel_layout_uninit(&layout);
    return context_ != nullptr;
}

// Returns the output index of the first sample this call appends. A piece that begins where the
// last one ended goes on in the same resampler; any other start opens a fresh one.
int64_t PieceConverter::put(int64_t start, const float* const* planes, size_t frames, double positiveScale,
                            std::vector<int16_t>& out) {
    if (rate_ <= 0 || start < 0) {
        return nextOutput_;
    }
    size_t skip = 0;
    if (start != nextInput_) {
        const int64_t common = std::gcd(int64_t(rate_), int64_t(host::sampleRate));
        const int64_t unit = rate_ / common;  // input samples per whole number of output samples
        // Rounds up to an input sample that falls exactly on an output sample, so restarted audio
        // keeps the same output grid. At 48000 Hz the common divisor is 300 and unit is 160: start
        // 1000 moves to 1120, skipping 120 samples, and output goes on at 7 * 147 = 1029.
        const int64_t restartAt = (start + unit - 1) / unit * unit;
        if (restartAt - start >= int64_t(frames)) {
            return restartAt / unit * (host::sampleRate / common);  // nothing on the grid in this piece
        }
        if (!restart()) {
            return nextOutput_;
        }
        skip = size_t(restartAt - start);
        nextOutput_ = restartAt / unit * (host::sampleRate / common);
    }
    nextInput_ = start + int64_t(frames);
    if (context_ == nullptr) {
        return nextOutput_;
    }
    const size_t count = frames - skip;
    scaled_.resize(size_t(channels_));
    planes_.resize(size_t(channels_));
    for (size_t c = 0; c < size_t(channels_); ++c) {
        scaled_[c].resize(count);
        std::transform(planes[c] + skip, planes[c] + frames, scaled_[c].begin(),
                       [positiveScale](float x) { return decoderToFfmpegScale(x, positiveScale); });
        planes_[c] = reinterpret_cast<const uint8_t*>(scaled_[c].data());
    }
    // Taken before converting, as the resampler may hold samples back: nextOutput_ advances by the
    // stereo pairs really appended, not by a count worked out from the input.
    const int64_t first = nextOutput_;
    const size_t before = out.size();
    host::convertToStereo(context_, mono_, planes_.data(), int(count), scratch_, out);
    nextOutput_ += int64_t((out.size() - before) / 2);
    return first;
}

// Null input makes the resampler give up the samples it still holds.
int64_t PieceConverter::drain(std::vector<int16_t>& out) {
    const int64_t first = nextOutput_;
    if (context_ != nullptr) {
        const size_t before = out.size();
        host::convertToStereo(context_, mono_, nullptr, 0, scratch_, out);
        nextOutput_ += int64_t((out.size() - before) / 2);
    }
    return first;
}

bool convertWhole(int32_t rate, int32_t channels, const float* const* planes, size_t frames, double positiveScale,
                  std::vector<int16_t>& out) {
    PieceConverter converter;
    if (!converter.configure(rate, channels)) {
        return false;
    }
    // The pieces are contiguous from 0, so only the first one restarts, with nothing skipped, and
    // output starts at sample 0.
    constexpr size_t step = 65536;
    // Only an estimate to spare reallocations; the vector still grows if it falls short.
    out.reserve(size_t(double(frames) * host::sampleRate / rate) * 2 + 64);
    std::vector<const float*> at(static_cast<size_t>(channels));
    for (size_t done = 0; done < frames; done += step) {
        for (size_t c = 0; c < at.size(); ++c) {
            at[c] = planes[c] + done;
        }
        converter.put(int64_t(done), at.data(), std::min(step, frames - done), positiveScale, out);
    }
    converter.drain(out);
    return true;
}

}  // namespace glimmerdot::web
