// The video encoder of a render and each codec's settings.
//
// The 0x00RRGGBB pixels are converted (ColourConvert) into limited-range
// BT.709 yuv420p, tagged so, for the video codecs, or into RGB24 for PNG.
#include "host/render/VideoEncoder.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "host/media/AudioSource.h"
#include "host/media/ColourConvert.h"

namespace glimmerdot::host {

namespace {

const char* encoderName(const VideoSettings& s) {
    switch (s.kind) {
    case OutputKind::PngSequence: return "png";
    case OutputKind::Y4mStream:
    case OutputKind::Y4mFile: return "wrapped_avframe";
    default: return codecInfo(s.codec).encoder;
    }
}

// libvpx wants tiles at least 256 pixels wide; more tiles, more threads.
int vp9TileColumnsLog2(int32_t width) {
    int log2 = 0;
    while (log2 < 6 && (width >> (log2 + 1)) >= 256) {
        ++log2;
    }
    return log2;
}

void setCodecOptions(const VideoSettings& s, AVCodecContext* codec, AVDictionary** options) {
    const CodecInfo& info = codecInfo(s.codec);
    const int crf = s.crf >= 0 ? s.crf : info.defaultCrf;
    const PresetRow* preset = findPreset(s.preset);
    if (preset == nullptr) {
        preset = findPreset(defaultPreset);
    }
    switch (s.codec) {
    case VideoCodec::H264:
        av_dict_set(options, "preset", preset->name, 0);
        av_dict_set_int(options, "crf", crf, 0);
        codec->thread_count = s.threads;  // 0: x264 sizes its own pool
        break;
    case VideoCodec::Hevc: {
        av_dict_set(options, "preset", preset->name, 0);
        av_dict_set_int(options, "crf", crf, 0);
        // x265 prints to standard error unless told not to, and sizes its
        // thread pool from the machine unless given one.
        std::string params = "log-level=error";
        if (s.threads > 0) {
            params += ":pools=" + std::to_string(s.threads);
        }
        av_dict_set(options, "x265-params", params.c_str(), 0);
        // Players that need the tag (QuickTime, Apple's devices) refuse
        // the default hev1 in MP4 and MOV.
        if (s.kind == OutputKind::Mp4 || s.kind == OutputKind::Mov) {
            codec->codec_tag = MKTAG('h', 'v', 'c', '1');
        }
        break;
    }
    case VideoCodec::Vp9:
        codec->bit_rate = 0;
        av_dict_set_int(options, "crf", crf, 0);
        av_dict_set(options, "deadline", "realtime", 0);
        av_dict_set_int(options, "cpu-used", preset->vp9CpuUsed, 0);
        av_dict_set_int(options, "row-mt", 1, 0);
        av_dict_set_int(options, "tile-columns", vp9TileColumnsLog2(s.width), 0);
        codec->thread_count = s.threads > 0 ? s.threads : machineThreads();
        break;
    case VideoCodec::Av1:
        av_dict_set_int(options, "preset", preset->svtPreset, 0);
        av_dict_set_int(options, "crf", crf, 0);
        if (s.threads > 0) {
            av_dict_set(options, "svtav1-params", ("lp=" + std::to_string(s.threads)).c_str(), 0);
        }
        break;
    }
}

}  // namespace

int machineThreads() { return int(std::max(1u, std::thread::hardware_concurrency())); }

int32_t videoTimeScale(int32_t fps) { return std::lcm(std::max(fps, 1), int32_t(sampleRate)); }

VideoEncoder::VideoEncoder(const VideoSettings& settings, Muxer& muxer) : settings_(settings), muxer_(muxer) {
    const char* name = encoderName(settings);
    const AVCodec* encoder = avcodec_find_encoder_by_name(name);
    if (encoder == nullptr) {
        throw HostError(muxer.target(), std::string("the ") + name + " encoder is not available in this FFmpeg");
    }
    packet_.reset(av_packet_alloc());
    codec_.reset(avcodec_alloc_context3(encoder));
    if (packet_ == nullptr || codec_ == nullptr) {
        throw HostError(muxer.target(), "out of memory for the video encoder");
    }
    codec_->width = settings.width;
    codec_->height = settings.height;
    codec_->time_base = AVRational{1, settings.fps};
    codec_->framerate = AVRational{settings.fps, 1};
    codec_->sample_aspect_ratio = AVRational{1, 1};
    codec_->thread_count = 0;
    const bool rgb = settings.kind == OutputKind::PngSequence;
    codec_->pix_fmt = rgb ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUV420P;
    if (!rgb) {
        codec_->colorspace = AVCOL_SPC_BT709;
        codec_->color_primaries = AVCOL_PRI_BT709;
        codec_->color_trc = AVCOL_TRC_BT709;
        codec_->color_range = AVCOL_RANGE_MPEG;
        codec_->chroma_sample_location = AVCHROMA_LOC_CENTER;
    }
    if (muxer.globalHeader()) {
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = nullptr;
    if (!rgb && !isY4m(settings.kind)) {
        setCodecOptions(settings, codec_.get(), &options);
    }
    if (settings.codec == VideoCodec::Av1) {
        // SVT-AV1 prints its set-up to standard error unless its own log
        // level says otherwise; a level the user set stays.
        ::setenv("SVT_LOG", "1", 0);
    }
    const int error = avcodec_open2(codec_.get(), encoder, &options);
    av_dict_free(&options);
    if (error < 0) {
        throwWriteError(muxer.target(), std::string("cannot open the ") + name + " encoder", error);
    }
    stream_ = muxer.addStream();
    holdsLast_ = hasAudio(settings.kind);
    // The muxer may choose another (Matroska: milliseconds); the packets
    // are rescaled to whatever it chose.
    stream_->time_base = holdsLast_ ? AVRational{1, videoTimeScale(settings.fps)} : codec_->time_base;
    stream_->avg_frame_rate = codec_->framerate;
    avcodec_parameters_from_context(stream_->codecpar, codec_.get());
}

VideoEncoder::~VideoEncoder() {
    // SVT-AV1 waits forever in its close for an end it was never sent, and
    // for the packets of an end that came before any picture: an
    // abandoned encoder gets a blank picture if it had none, then the end,
    // and is drained, its packets dropped.
    if (settings_.codec == VideoCodec::Av1 && codec_ != nullptr && avcodec_is_open(codec_.get()) && !flushed_) {
        if (pts_ == 0) {
            FramePtr blank;
            try {
                blank.reset(newPicture());
            } catch (const HostError&) {
                return;  // out of memory: nothing to do but leave it
            }
            for (int plane = 0; plane < 3; ++plane) {
                std::fill_n(blank->data[plane], size_t(blank->linesize[plane]) * size_t(plane == 0 ? blank->height
                                                                                                 : (blank->height + 1) / 2),
                            uint8_t(plane == 0 ? 16 : 128));
            }
            blank->pts = 0;
            avcodec_send_frame(codec_.get(), blank.get());
        }
        if (avcodec_send_frame(codec_.get(), nullptr) >= 0) {
            while (avcodec_receive_packet(codec_.get(), packet_.get()) >= 0) {
                av_packet_unref(packet_.get());
            }
        }
    }
}

AVFrame* VideoEncoder::newPicture() const {
    AVFrame* p = av_frame_alloc();
    if (p == nullptr) {
        throw HostError(muxer_.target(), "out of memory for the pictures");
    }
    p->format = codec_->pix_fmt;
    p->width = codec_->width;
    p->height = codec_->height;
    if (av_frame_get_buffer(p, 0) < 0) {
        av_frame_free(&p);
        throw HostError(muxer_.target(), "out of memory for the pictures");
    }
    return p;
}

void VideoEncoder::convert(const uint32_t* pixels, AVFrame* p) const {
    // The encoder may still hold a reference (the Y4M wrapper does).
    if (av_frame_make_writable(p) < 0) {
        throw HostError(muxer_.target(), "out of memory for the picture");
    }
    if (settings_.kind == OutputKind::PngSequence) {
        convertToRgb24(pixels, settings_.width, 0, settings_.height, p->data[0], p->linesize[0]);
    } else {
        const PlanarPicture planes{p->data[0], p->data[1], p->data[2], p->linesize[0], p->linesize[1], p->linesize[2]};
        convertToYuv420(pixels, settings_.width, 0, settings_.height / 2, planes);
    }
}

void VideoEncoder::send(AVFrame* picture) {
    if (!holdsLast_) {
        encodeAndWrite(muxer_, codec_.get(), stream_, packet_.get(), picture, "encoding failed");
        return;
    }
    const int sent = avcodec_send_frame(codec_.get(), picture);
    if (sent < 0 && sent != AVERROR_EOF) {
        throwWriteError(muxer_.target(), "encoding failed", sent);
    }
    while (true) {
        const int received = avcodec_receive_packet(codec_.get(), packet_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return;
        }
        if (received < 0) {
            throwWriteError(muxer_.target(), "encoding failed", received);
        }
        PacketPtr held(av_packet_alloc());
        if (held == nullptr) {
            throw HostError(muxer_.target(), "out of memory for the video");
        }
        av_packet_move_ref(held.get(), packet_.get());
        av_packet_rescale_ts(held.get(), codec_->time_base, stream_->time_base);
        held->stream_index = stream_->index;
        held_.push_back(std::move(held));
    }
}

void VideoEncoder::writeHeld() {
    for (PacketPtr& p : held_) {
        muxer_.write(p.get());
    }
    held_.clear();
}

void VideoEncoder::encode(AVFrame* picture) {
    // What came out so far belongs to frames before this one.
    writeHeld();
    picture->pts = pts_++;
    send(picture);
}

// The last frame (the packet shown last) lasts to the end. MP4 takes the
// track's length from the packet written last, the one decoded last,
// which B-frames make another: it gets the same duration, so that both
// the track and its edit list end there.
void VideoEncoder::lastFrameLastsTo(int64_t endSample) {
    if (held_.empty()) {
        return;
    }
    AVPacket* shownLast = held_.front().get();
    for (const PacketPtr& p : held_) {
        if (p->pts != AV_NOPTS_VALUE && (shownLast->pts == AV_NOPTS_VALUE || p->pts > shownLast->pts)) {
            shownLast = p.get();
        }
    }
    if (shownLast->pts == AV_NOPTS_VALUE) {
        return;
    }
    const int64_t end = av_rescale_q(endSample, AVRational{1, sampleRate}, stream_->time_base);
    const int64_t duration = end - shownLast->pts;
    if (duration > 0) {
        shownLast->duration = duration;
        held_.back()->duration = duration;
    }
}

void VideoEncoder::flush(int64_t endSample) {
    flushed_ = true;
    send(nullptr);
    if (holdsLast_) {
        lastFrameLastsTo(endSample);
        writeHeld();
    }
}

}  // namespace glimmerdot::host
