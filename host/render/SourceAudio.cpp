// The tap between the decoder and the output's audio.
#include "host/render/SourceAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace glimmerdot::host {

// Collects the source's audio for the output, cut at the start of the rendered range. Depending on
// the mode, decoded frames or compressed packets are queued in one pending chunk, while the demo
// song's samples are wrapped in frames of their own. Taking the chunk hands it over and leaves an
// empty one, so the queue holds only what came since the last take. Running out of memory throws
// HostError.
void FrameFree::operator()(AVFrame* frame) const { av_frame_free(&frame); }
void PacketFree::operator()(AVPacket* packet) const { av_packet_free(&packet); }
void CodecContextFree::operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }

OutputAudioSource describeSourceAudio(const FileDecoder& decoder, AudioMode mode) {
    const AVCodecContext* codec = decoder.audioCodec();
    const AVStream* stream = decoder.audioStream();
    OutputAudioSource source;
    source.mode = mode;
    source.sampleRate = codec->sample_rate;
    source.channels = codec->ch_layout.nb_channels;
    // The mask member of the layout's union is meaningful only in native order, hence 0 for other
    // orders.
    source.channelMask = codec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? codec->ch_layout.u.mask : 0;
    source.sampleFormat = codec->sample_fmt;
    // Raw bits can be fewer than the storage: 24-bit audio held in 32-bit samples gives 24, and if
    // the raw figure is 0 the storage size gives 32.
    source.bits = codec->bits_per_raw_sample > 0 ? codec->bits_per_raw_sample
                                                 : av_get_bytes_per_sample(codec->sample_fmt) * 8;
    // Borrowed from the decoder's stream, so the decoder must outlive this description.
    source.copyParameters = stream->codecpar;
    source.timeBaseNum = stream->time_base.num;
    source.timeBaseDen = stream->time_base.den;
    return source;
}

OutputAudioSource demoSourceAudio() { return OutputAudioSource{}; }

SourceAudioTap::SourceAudioTap(int64_t startSample, AudioMode mode, const AVStream* stream)
    : startSeconds_(double(startSample) / sampleRate), mode_(mode), stream_(stream) {}

void SourceAudioTap::audioFrame(const AVFrame& frame, double startSeconds) {
    if (mode_ != AudioMode::Encode || frame.nb_samples <= 0 || frame.sample_rate <= 0) {
        return;
    }
    const double end = startSeconds + double(frame.nb_samples) / frame.sample_rate;
    if (end <= startSeconds_) {
        return;  // before the range
    }
    // A 48000 Hz frame starting at 9.99 s with the range at 10 s gets skip 480. The samples stay
    // in the frame; the clamp gives 0 for frames that start inside the range.
    const int skip = int(std::clamp<double>(std::llround((startSeconds_ - startSeconds) * frame.sample_rate), 0,
                                            frame.nb_samples));
    FramePtr copy(av_frame_clone(&frame));
    if (copy == nullptr) {
        throw HostError("the audio", "out of memory");
    }
    pending_.frames.push_back(SourceFrame{std::move(copy), skip});
}

void SourceAudioTap::audioPacket(const AVPacket& packet) {
    if (mode_ != AudioMode::Copy || stream_ == nullptr) {
        return;
    }
    const int64_t time = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    if (time == AV_NOPTS_VALUE) {
        return;  // no place in the stream: a damaged packet
    }
    const int64_t origin = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
    const int64_t start = av_rescale_q(std::llround(startSeconds_ * sampleRate), AVRational{1, sampleRate},
                                       stream_->time_base);
    const int64_t at = time - origin;
    // A duration of 0 counts as one tick, so a packet exactly at the start is kept.
    if (at + std::max<int64_t>(packet.duration, 1) <= start) {
        return;  // wholly before the range
    }
    if (shift_ < 0) {
        // The packet that holds the range's start begins the output.
        shift_ = std::min(at, start) + origin;
    }
    PacketPtr copy(av_packet_clone(&packet));
    if (copy == nullptr) {
        throw HostError("the audio", "out of memory");
    }
    if (copy->pts != AV_NOPTS_VALUE) {
        copy->pts -= shift_;
    }
    if (copy->dts != AV_NOPTS_VALUE) {
        copy->dts -= shift_;
    }
    // The byte position in the source file means nothing in the output; -1 marks it unknown.
    copy->pos = -1;
    pending_.packets.push_back(std::move(copy));
}

void SourceAudioTap::addSamples(const int16_t* samples, int64_t count) {
    if (count <= 0) {
        return;
    }
    FramePtr frame(av_frame_alloc());
    if (frame == nullptr) {
        throw HostError("the audio", "out of memory");
    }
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = sampleRate;
    frame->nb_samples = int(count);
    av_channel_layout_default(&frame->ch_layout, channels);
    // Allocation reads the format, sample count and layout, so they must be set first.
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        throw HostError("the audio", "out of memory");
    }
    // S16 is interleaved, so one plane holds both channels.
    std::memcpy(frame->data[0], samples, size_t(count) * channels * sizeof(int16_t));
    pending_.frames.push_back(SourceFrame{std::move(frame), 0});
}

AudioChunk SourceAudioTap::take() {
    AudioChunk chunk = std::move(pending_);
    // A moved-from chunk has no promised contents, so it is reset; shift_ stays for the packets to
    // come.
    pending_ = AudioChunk{};
    return chunk;
}

}  // namespace glimmerdot::host
