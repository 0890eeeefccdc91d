// The conversion to the plug-in's audio through libswresample, set up as
// the file decoder sets it up, so that a player's samples give the
// pictures of glimmerdot render.
#include "host/media/StereoConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <cstring>

#include "host/media/AudioSource.h"

namespace glimmerdot::host {

struct StereoConverter::Resampler {
    SwrContext* context = nullptr;
    SampleFormat format;
    bool mono = false;
    std::vector<int16_t> converted;
    ~Resampler() { swr_free(&context); }
    void run(const uint8_t* const* in, int count, std::vector<int16_t>& out);
};

bool operator==(const SampleFormat& a, const SampleFormat& b) {
    return a.sampleFormat == b.sampleFormat && a.rate == b.rate && a.channels == b.channels &&
           a.channelMask == b.channelMask && a.order == b.order;
}

StereoConverter::StereoConverter() : resampler_(std::make_unique<Resampler>()) {}
StereoConverter::~StereoConverter() = default;

bool StereoConverter::configure(const SampleFormat& format) {
    Resampler& r = *resampler_;
    swr_free(&r.context);
    r.format = format;
    if (format.rate <= 0 || format.channels <= 0 || av_get_bytes_per_sample(AVSampleFormat(format.sampleFormat)) <= 0) {
        return false;
    }
    if (!format.order.empty()) {
        if (format.order.size() != size_t(format.channels)) {
            return false;
        }
        for (const uint8_t from : format.order) {
            if (from >= format.channels) {
                return false;
            }
        }
    }
    AVChannelLayout in{};
    if (format.channelMask != 0 && av_popcount64(format.channelMask) == format.channels) {
        av_channel_layout_from_mask(&in, format.channelMask);
    } else {
        av_channel_layout_default(&in, format.channels);
    }
    r.context = openStereoResampler(in, format.sampleFormat, format.rate, r.mono);
    av_channel_layout_uninit(&in);
    if (r.context == nullptr) {
        return false;
    }
    return true;
}

void StereoConverter::convert(const void* interleaved, int count, std::vector<int16_t>& out) {
    if (resampler_->context == nullptr || count <= 0) {
        return;
    }
    const SampleFormat& format = resampler_->format;
    const uint8_t* data = static_cast<const uint8_t*>(interleaved);
    if (!format.order.empty()) {
        const size_t bytes = size_t(av_get_bytes_per_sample(AVSampleFormat(format.sampleFormat)));
        const size_t channels = size_t(format.channels);
        const size_t frame = bytes * channels;
        reordered_.resize(size_t(count) * frame);
        for (size_t i = 0; i < size_t(count); ++i) {
            for (size_t c = 0; c < channels; ++c) {
                std::memcpy(&reordered_[i * frame + c * bytes], data + i * frame + size_t(format.order[c]) * bytes,
                            bytes);
            }
        }
        data = reordered_.data();
    }
    const uint8_t* planes[1] = {data};
    resampler_->run(planes, count, out);
}

void StereoConverter::drain(std::vector<int16_t>& out) {
    if (resampler_->context != nullptr) {
        resampler_->run(nullptr, 0, out);
    }
}

void StereoConverter::reset() {
    if (resampler_->context != nullptr) {
        configure(resampler_->format);
    }
}

void StereoConverter::Resampler::run(const uint8_t* const* in, int count, std::vector<int16_t>& out) {
    convertToStereo(context, mono, in, count, converted, out);
}

SwrContext* openStereoResampler(const AVChannelLayout& in, int sampleFormat, int rate, bool& mono) {
    mono = in.nb_channels == 1;
    AVChannelLayout out{};
    av_channel_layout_default(&out, mono ? 1 : 2);
    SwrContext* context = nullptr;
    // FFmpeg 5.1 declares the layouts non-const but only reads them.
    AVChannelLayout* input = const_cast<AVChannelLayout*>(&in);
    int error = swr_alloc_set_opts2(&context, &out, AV_SAMPLE_FMT_S16, sampleRate, input,
                                    AVSampleFormat(sampleFormat), rate, 0, nullptr);
    // Float inside for every input (libswresample would pick 16-bit
    // integers for 16-bit input, double for double): the same music in
    // 16 bits, in 24 bits or as float then gives the same samples. No
    // dither (libswresample's default) on the way back to 16 bits.
    if (error >= 0) {
        error = av_opt_set_sample_fmt(context, "internal_sample_fmt", AV_SAMPLE_FMT_FLTP, 0);
    }
    // Audio that needs neither resampling nor a downmix would go straight
    // from its format to 16 bits, 32-bit integers cut off and float
    // rounded; an identity matrix keeps it on the float way, rounded to
    // the nearest for every input.
    if (error >= 0 && av_channel_layout_compare(&in, &out) == 0) {
        const double identity[4] = {1.0, 0.0, 0.0, 1.0};
        error = swr_set_matrix(context, identity, out.nb_channels);
    }
    av_channel_layout_uninit(&out);
    if (error < 0 || swr_init(context) < 0) {
        swr_free(&context);
        return nullptr;
    }
    return context;
}

void convertToStereo(SwrContext* context, bool mono, const uint8_t* const* in, int count,
                     std::vector<int16_t>& scratch, std::vector<int16_t>& out) {
    const int room = swr_get_out_samples(context, count) + 16;
    if (room <= 0) {
        return;
    }
    scratch.resize(size_t(room) * size_t(mono ? 1 : 2));
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(scratch.data())};
    const int made = swr_convert(context, planes, room, const_cast<const uint8_t**>(in), count);
    if (made <= 0) {
        return;
    }
    if (mono) {
        for (int i = 0; i < made; ++i) {
            out.push_back(scratch[size_t(i)]);
            out.push_back(scratch[size_t(i)]);
        }
    } else {
        out.insert(out.end(), scratch.begin(), scratch.begin() + ptrdiff_t(made) * 2);
    }
}

}  // namespace glimmerdot::host
