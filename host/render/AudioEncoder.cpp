// The output's audio.
//
// Encoding: each decoded frame goes through a resampler into the codec's
// sample format, rate and layout (set up again whenever the source's
// frames change, as in chained Ogg streams) and collects in a FIFO from
// which whole codec frames are cut, only as far as the range's audio is
// known to reach. At the end the rest is cut to the exact length, or
// filled with silence where the source ended first; the last, shorter
// frame is sent short where the codec allows it and padded otherwise.
//
// Copying: packets are written once they begin before the known end; at
// the end those that begin after it are dropped, so the copy ends within
// a packet of the video.
#include "host/render/AudioEncoder.h"

#include "host/render/VideoCodec.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace glimmerdot::host {

namespace {

// Produces the output's audio stream, either by encoding decoded frames or by passing the source's
// packets on. The checks for copying and mixing down are free functions that need no encoder
// object. The constructor fixes the mode and adds the stream; add is then called with chunks and
// the end known so far, and finish comes once, last. That end is counted in frames at sampleRate
// and converted to the output rate or the packets' time base where it is used. When encoding, pts_
// is the output sample at which the next codec frame starts.
constexpr int64_t aacBitRatePerChannel = 96000;
constexpr int64_t opusBitRatePerChannel = 80000;

// The source's rate where the codec takes it, else the nearest above,
// else the highest.
int chooseRate(const AVCodec* codec, int rate) {
    // A null list means the codec states no limits. Otherwise the list ends with 0 and need not be
    // sorted, so the loop looks at all of it: with 48000, 24000 and 16000 on offer, 44100 becomes
    // 48000, and so does 96000.
    if (codec->supported_samplerates == nullptr) {
        return rate;
    }
    int above = 0, highest = 0;
    for (const int* r = codec->supported_samplerates; *r != 0; ++r) {
        if (*r == rate) {
            return rate;
        }
        if (*r > rate && (above == 0 || *r < above)) {
            above = *r;
        }
        highest = std::max(highest, *r);
    }
    return above != 0 ? above : highest;
}

bool isFloat(AVSampleFormat format) {
    // Reduced to the packed form first, so that planar float counts as float too.
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    return packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL;
}

// The source's format where the codec takes it (packed or planar), float
// for float sources, 32-bit for more than 16 bits, else the codec's first.
AVSampleFormat chooseFormat(const AVCodec* codec, AVSampleFormat source, int bits) {
    const AVSampleFormat* formats = codec->sample_fmts;
    if (formats == nullptr) {
        return source;
    }
    auto takes = [&](AVSampleFormat f) {
        for (const AVSampleFormat* p = formats; *p != AV_SAMPLE_FMT_NONE; ++p) {
            if (*p == f) {
                return true;
            }
        }
        return false;
    };
    // These three differ only in how channels are arranged, not in the samples, so one of them
    // loses nothing: planar 16-bit input for a codec that takes only packed 16-bit ends as packed.
    for (AVSampleFormat f : {source, av_get_packed_sample_fmt(source), av_get_planar_sample_fmt(source)}) {
        if (takes(f)) {
            return f;
        }
    }
    if (isFloat(source) && takes(AV_SAMPLE_FMT_FLT)) {
        return AV_SAMPLE_FMT_FLT;
    }
    if (bits > 16 && takes(AV_SAMPLE_FMT_S32)) {
        return AV_SAMPLE_FMT_S32;
    }
    return formats[0];
}

void sourceLayout(const OutputAudioSource& source, AVChannelLayout* layout) {
    // A mask is trusted only if it names as many speakers as there are channels; a two-speaker
    // mask on six channels gives way to the usual six-channel layout. For a count with no usual
    // layout FFmpeg's default has no speaker positions, which is what audioMixdown can fail on.
    if (source.channelMask == 0 || av_channel_layout_from_mask(layout, source.channelMask) < 0 ||
        layout->nb_channels != source.channels) {
        av_channel_layout_uninit(layout);
        av_channel_layout_default(layout, source.channels);
    }
}

// checkAudioCopy names the alternatives in this order.
const std::vector<OutputKind> soundContainers = {OutputKind::Mp4, OutputKind::Mov, OutputKind::Mkv,
                                                 OutputKind::Webm};

// Pairs FFmpeg's muxers write although the container's registration
// defines no way of holding the codec, so that players need not read
// them: Vorbis in MP4 (FFmpeg tags it mp4a, as if it were AAC).
bool undefinedPair(OutputKind kind, AVCodecID codec) { return kind == OutputKind::Mp4 && codec == AV_CODEC_ID_VORBIS; }

// Whether FFmpeg's muxer for `kind` writes a header for the stream: the
// exact rule, experimental pairings (FLAC in MP4) refused as they are,
// and the pairs the container does not define.
bool containerHolds(OutputKind kind, const AVCodecParameters& parameters) {
    if (undefinedPair(kind, parameters.codec_id)) {
        return false;
    }
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, muxerName(kind), nullptr) < 0 || context == nullptr) {
        return false;
    }
    bool holds = false;
    AVStream* stream = avformat_new_stream(context, nullptr);
    if (stream != nullptr && avcodec_parameters_copy(stream->codecpar, &parameters) >= 0 &&
        avio_open_dyn_buf(&context->pb) >= 0) {
        // The source container's tag may mean nothing to this muxer; 0 lets it choose its own.
        stream->codecpar->codec_tag = 0;
        // The header goes to a buffer in memory, so the trial creates no file. The buffer is then
        // ours to free, and pb is cleared because it has been closed.
        holds = avformat_write_header(context, nullptr) >= 0;
        uint8_t* bytes = nullptr;
        avio_close_dyn_buf(context->pb, &bytes);
        av_free(bytes);
        context->pb = nullptr;
    }
    avformat_free_context(context);
    return holds;
}

}  // namespace

void checkAudioCopy(OutputKind kind, const AVCodecParameters& parameters, const std::string& input) {
    const char* codec = avcodec_get_name(parameters.codec_id);
    if (!hasAudio(kind)) {
        throw HostError("--audio copy", std::string(describe(kind)) + " output carries no sound");
    }
    if (containerHolds(kind, parameters)) {
        return;
    }
    // Each container is tried in the same way as the one asked for, so the message suggests only
    // outputs whose muxer accepted these very parameters.
    std::string holders;
    for (OutputKind other : soundContainers) {
        if (containerHolds(other, parameters)) {
            holders += std::string(holders.empty() ? "" : ", ") + describe(other);
        }
    }
    throw HostError("--audio copy", std::string(describe(kind)) + " cannot hold the " + codec + " audio of " + input +
                                        "; " + (holders.empty() ? std::string("no output type takes it")
                                                                : holders + " output can") +
                                        ", or leave out --audio copy to encode it");
}

void AudioEncoder::FifoFree::operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
void AudioEncoder::ResamplerFree::operator()(SwrContext* resampler) const { swr_free(&resampler); }
void AudioEncoder::SamplesFree::operator()(uint8_t** samples) const {
    // The first pointer owns the one buffer that all planes share; the array of pointers is a
    // second allocation and has to go after it.
    av_freep(&samples[0]);
    av_freep(&samples);
}

std::string audioMixdown(OutputKind kind, const OutputAudioSource& source, const std::string& input) {
    const int count = outputChannels(kind, source.channels);
    if (count == source.channels) {
        return {};
    }
    const AudioCodecInfo& codec = audioCodecInfo(kind);
    AVChannelLayout in{};
    AVChannelLayout out{};
    sourceLayout(source, &in);
    av_channel_layout_default(&out, count);
    SwrContext* mixer = nullptr;
    // A trial set-up with the same rate and sample format on both sides, so that the channel
    // layouts are what decides. It is freed at once; only whether it could be initialised matters.
    const bool mixes = swr_alloc_set_opts2(&mixer, &out, AV_SAMPLE_FMT_FLTP, source.sampleRate, &in,
                                           AV_SAMPLE_FMT_FLTP, source.sampleRate, 0, nullptr) >= 0 &&
                       swr_init(mixer) >= 0;
    swr_free(&mixer);
    char layout[64] = {};
    av_channel_layout_describe(&out, layout, sizeof layout);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    // Two reasons can lower the count: the codec refuses just this number of channels, or it is
    // above the codec's maximum.
    const std::string takes = codec.refusedChannels == source.channels
                                  ? std::string(codec.label) + " cannot take " + std::to_string(source.channels)
                                  : std::string(codec.label) + " takes at most " + std::to_string(codec.maxChannels);
    if (!mixes) {
        throw HostError(input, "has " + std::to_string(source.channels) + " channels without speaker positions to mix "
                               "them down by, and " + describe(kind) + "'s " + takes +
                               "; mix it down first, or render a PNG sequence or Y4M (no sound)");
    }
    return std::to_string(source.channels) + " channels: " + describe(kind) + "'s " + takes +
           "; the sound is mixed down to " + layout;
}

AudioEncoder::AudioEncoder(OutputKind kind, const OutputAudioSource& source, Muxer& muxer)
    : muxer_(muxer), mode_(source.mode) {
    packet_.reset(av_packet_alloc());
    if (packet_ == nullptr) {
        throw HostError(muxer.target(), "out of memory for the audio");
    }
    // Copying needs no codec, FIFO or resampler, and they stay null after the return below. So add
    // and finish must look at the mode before touching them.
    if (mode_ == AudioMode::Copy) {
        stream_ = muxer.addStream();
        if (source.copyParameters == nullptr || avcodec_parameters_copy(stream_->codecpar, source.copyParameters) < 0) {
            throw HostError(muxer.target(), "cannot copy the source's audio stream");
        }
        stream_->codecpar->codec_tag = 0;  // the container's own tag
        timeBaseNum_ = source.timeBaseNum;
        timeBaseDen_ = source.timeBaseDen;
        // Only a proposal: the muxer may choose another time base when it writes its header. The
        // source's own is therefore kept in timeBaseNum_ and timeBaseDen_ for writeCopies to
        // convert from.
        stream_->time_base = AVRational{timeBaseNum_, timeBaseDen_};
        return;
    }

    const char* name = audioEncoderName(kind);
    const AVCodec* encoder = avcodec_find_encoder_by_name(name);
    if (encoder == nullptr) {
        throw HostError(muxer.target(), std::string("the ") + name + " encoder is not available in this FFmpeg");
    }
    codec_.reset(avcodec_alloc_context3(encoder));
    sound_.reset(av_frame_alloc());
    if (codec_ == nullptr || sound_ == nullptr) {
        throw HostError(muxer.target(), "out of memory for the audio");
    }
    // The source's layout where the codec takes its channels, else the
    // usual one of as many as it takes (audioMixdown said so).
    const int count = outputChannels(kind, source.channels);
    if (count == source.channels) {
        sourceLayout(source, &codec_->ch_layout);
    } else {
        av_channel_layout_default(&codec_->ch_layout, count);
    }
    codec_->sample_fmt = chooseFormat(encoder, AVSampleFormat(source.sampleFormat), source.bits);
    if (codec_->sample_fmt == AV_SAMPLE_FMT_S32) {
        // FLAC writes 24 bits at most here.
        codec_->bits_per_raw_sample = std::min(source.bits, 24);
    }
    outRate_ = chooseRate(encoder, source.sampleRate);
    codec_->sample_rate = outRate_;
    // One tick per output sample, so pts_ can serve as a frame's time stamp unchanged.
    codec_->time_base = AVRational{1, outRate_};
    // Rates grow with the channels: stereo gets 160000 in WebM and 192000 in the other types,
    // except Mkv, which keeps the encoder's own setting.
    if (kind == OutputKind::Webm) {
        codec_->bit_rate = opusBitRatePerChannel * codec_->ch_layout.nb_channels;
    } else if (kind != OutputKind::Mkv) {
        codec_->bit_rate = aacBitRatePerChannel * codec_->ch_layout.nb_channels;
    }
    // Has to be set before the codec is opened, since it makes the encoder put its headers in the
    // stream's parameters instead of the packets.
    if (muxer.globalHeader()) {
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    const int error = avcodec_open2(codec_.get(), encoder, nullptr);
    if (error < 0) {
        throwWriteError(muxer.target(), std::string("cannot open the ") + name + " encoder", error);
    }
    stream_ = muxer.addStream();
    stream_->time_base = codec_->time_base;
    // Taken after opening, when the encoder has filled in its headers and frame size.
    avcodec_parameters_from_context(stream_->codecpar, codec_.get());

    const bool variable = (encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
    // A codec that takes frames of any length gets 1024 samples at a time; for the others this is
    // the exact size it demands.
    frameSize_ = (variable || codec_->frame_size <= 0) ? 1024 : codec_->frame_size;
    shortLastFrame_ = variable || (encoder->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    // Room for four codec frames is only a start: the FIFO grows when more is written.
    fifo_.reset(av_audio_fifo_alloc(codec_->sample_fmt, codec_->ch_layout.nb_channels, frameSize_ * 4));
    if (fifo_ == nullptr) {
        throw HostError(muxer.target(), "out of memory for the audio");
    }
}

AudioEncoder::~AudioEncoder() = default;

void AudioEncoder::configureResampler(const AVFrame& frame) {
    AVChannelLayout layout{};
    // The resampler needs speaker positions to mix by, so a frame without them gets the usual
    // layout for its count, or stereo if it gives no count.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame.ch_layout.nb_channels <= 0) {
        av_channel_layout_default(&layout, frame.ch_layout.nb_channels > 0 ? frame.ch_layout.nb_channels : 2);
    } else {
        av_channel_layout_copy(&layout, &frame.ch_layout);
    }
    const uint64_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
    // Nearly every frame matches and keeps the resampler, with the samples it holds back between
    // calls. A stream going from 44100 to 48000 in mid-file fails the test and gets a new one.
    if (resampler_ != nullptr && inRate_ == frame.sample_rate && inFormat_ == frame.format && inMask_ == mask &&
        inChannels_ == layout.nb_channels) {
        av_channel_layout_uninit(&layout);
        return;
    }
    if (resampler_ != nullptr) {
        drainResampler();  // what the old set-up holds comes first
    }
    resampler_.reset();
    SwrContext* resampler = nullptr;
    const int error = swr_alloc_set_opts2(&resampler, &codec_->ch_layout, codec_->sample_fmt, codec_->sample_rate,
                                          &layout, AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr);
    // Owned before the error is looked at, so the throw below frees it.
    resampler_.reset(resampler);
    inRate_ = frame.sample_rate;
    inFormat_ = frame.format;
    inMask_ = mask;
    inChannels_ = layout.nb_channels;
    av_channel_layout_uninit(&layout);
    if (error < 0 || swr_init(resampler_.get()) < 0) {
        throw HostError(muxer_.target(), "cannot convert the source's audio for the output");
    }
}

void AudioEncoder::reserve(int room) {
    if (room <= resampledRoom_) {
        return;
    }
    // The buffer only grows, and its contents are not carried over: reserve before converting, not
    // between converting and writing to the FIFO.
    resampled_.reset();
    uint8_t** samples = nullptr;
    if (av_samples_alloc_array_and_samples(&samples, nullptr, codec_->ch_layout.nb_channels, room,
                                           codec_->sample_fmt, 0) < 0) {
        throw HostError(muxer_.target(), "out of memory for the audio");
    }
    resampled_.reset(samples);
    resampledRoom_ = room;
}

void AudioEncoder::drainResampler() {
    // Asks how much could come out with no new input; the 32 are spare room.
    reserve(swr_get_out_samples(resampler_.get(), 0) + 32);
    // Null input makes the resampler give up the tail it was holding back for its filter. Without
    // this the last samples before a format change or the end would be missing.
    const int made = swr_convert(resampler_.get(), resampled_.get(), resampledRoom_, nullptr, 0);
    if (made > 0 && av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(resampled_.get()), made) < made) {
        throw HostError(muxer_.target(), "out of memory for the audio");
    }
}

void AudioEncoder::convert(const SourceFrame& source) {
    const AVFrame& frame = *source.frame;
    // skip counts the samples before the range: 100 of 1024 leaves 924. A frame that lies wholly
    // before it is dropped without touching the resampler.
    const int count = frame.nb_samples - source.skip;
    if (count <= 0 && frame.nb_samples > 0) {
        return;
    }
    configureResampler(frame);
    reserve(swr_get_out_samples(resampler_.get(), count) + 32);
    // The input from the first sample inside the range on.
    const AVSampleFormat format = AVSampleFormat(frame.format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const int planes = planar ? frame.ch_layout.nb_channels : 1;
    // Skipping 100 samples of 16-bit stereo is 200 bytes in each plane when planar, but 400 bytes
    // in the single plane when packed, where the channels alternate.
    const size_t offset = size_t(source.skip) * size_t(av_get_bytes_per_sample(format)) *
                          size_t(planar ? 1 : frame.ch_layout.nb_channels);
    std::vector<const uint8_t*> input(size_t(std::max(planes, 1)));
    for (int p = 0; p < planes; ++p) {
        // extended_data reaches every plane, while data has room for eight only.
        input[size_t(p)] = frame.extended_data[p] + offset;
    }
    const int made = swr_convert(resampler_.get(), resampled_.get(), resampledRoom_, input.data(), count);
    if (made < 0) {
        throw HostError(muxer_.target(), "cannot convert the source's audio for the output");
    }
    if (made > 0 && av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(resampled_.get()), made) < made) {
        throw HostError(muxer_.target(), "out of memory for the audio");
    }
}

// A null frame tells the encoder that the input has ended; finish passes it last.
void AudioEncoder::send(AVFrame* frame) {
    encodeAndWrite(muxer_, codec_.get(), stream_, packet_.get(), frame, "encoding the audio failed");
}

// Sends codec frames while the FIFO holds a whole one before `limit`
// (output samples); at the end, up to `limit` exactly.
void AudioEncoder::encodeUpTo(int64_t limit, bool atEnd) {
    const int channelCount = codec_->ch_layout.nb_channels;
    while (pts_ < limit) {
        const int64_t room = limit - pts_;
        const int available = av_audio_fifo_size(fifo_.get());
        int count = 0;
        if (atEnd) {
            // Sized by the room left, not by what the FIFO holds, so that a source that ended
            // early still fills the range.
            count = int(std::min<int64_t>(room, frameSize_));
        } else if (available >= frameSize_ && room >= frameSize_) {
            count = frameSize_;
        } else {
            return;
        }
        // The encoder may still refer to the last buffer, so each round lets go of it and takes a
        // new one.
        av_frame_unref(sound_.get());
        // At the end with limit 2500 and pts_ 2048, count is 452. The frame has 452 samples if a
        // short one is allowed, else 1024, of which the last 572 are silence.
        sound_->nb_samples = (count < frameSize_ && !shortLastFrame_) ? frameSize_ : count;
        sound_->format = codec_->sample_fmt;
        sound_->sample_rate = codec_->sample_rate;
        av_channel_layout_copy(&sound_->ch_layout, &codec_->ch_layout);
        if (av_frame_get_buffer(sound_.get(), 0) < 0) {
            throw HostError(muxer_.target(), "out of memory for the audio");
        }
        // Must come before the read, which overwrites only the samples that exist; what is left
        // stays silent.
        av_samples_set_silence(sound_->extended_data, 0, sound_->nb_samples, channelCount, codec_->sample_fmt);
        av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(sound_->extended_data), std::min(count, available));
        sound_->pts = pts_;
        pts_ += sound_->nb_samples;
        send(sound_.get());
    }
}

void AudioEncoder::writeCopies(int64_t end, bool atEnd) {
    const AVRational timeBase{timeBaseNum_, timeBaseDen_};
    // Converted to the packets' own units, so they can be compared before they are rescaled: two
    // seconds is 2000 in a time base of 1/1000.
    const int64_t limit = av_rescale_q(end, AVRational{1, sampleRate}, timeBase);
    while (!copies_.empty()) {
        AVPacket* p = copies_.front().get();
        const int64_t time = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        // The queue is taken to be in time order, so the first packet at or past the limit stops
        // the writing. It stays queued, since a later call may bring a later end; at the end it
        // goes with all that follow.
        if (time >= limit) {
            if (atEnd) {
                copies_.clear();
            }
            return;
        }
        av_packet_rescale_ts(p, timeBase, stream_->time_base);
        p->stream_index = stream_->index;
        muxer_.write(p);
        copies_.pop_front();
    }
}

void AudioEncoder::add(AudioChunk chunk, int64_t end) {
    if (mode_ == AudioMode::Copy) {
        for (PacketPtr& p : chunk.packets) {
            copies_.push_back(std::move(p));
        }
        writeCopies(end, false);
        return;
    }
    for (const SourceFrame& frame : chunk.frames) {
        convert(frame);
        // Encoding after each frame rather than after the chunk keeps the FIFO small.
        encodeUpTo(av_rescale(end, outRate_, sampleRate), false);
    }
}

void AudioEncoder::finish(int64_t end) {
    if (mode_ == AudioMode::Copy) {
        writeCopies(end, true);
        return;
    }
    // Null when no frame was converted; the whole range then becomes silence.
    if (resampler_ != nullptr) {
        drainResampler();
    }
    // Comes after the drain, so the resampler's tail is used before silence is, and before the
    // null frame, after which the encoder takes no more. Samples past the end stay in the FIFO
    // unused.
    encodeUpTo(av_rescale(end, outRate_, sampleRate), true);
    send(nullptr);
}

}  // namespace glimmerdot::host
