// The FFmpeg decoder behind FileDecoder.
//
// Damage is judged by the share of packets the decoder rejects: a few bad
// packets in a long file are the normal state of music found in the wild
// and are skipped, as every player does; a stream where more than one
// packet in fifty fails is reported as corrupt. A container that states
// its length exactly (not estimated from the bit rate) and ends early is
// reported as truncated.
#include "host/media/Decoder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

namespace glimmerdot::host {

namespace {

// Tolerance of the length check: MP3 and AAC streams end up to a frame or
// two away from what the container says.
constexpr double truncationSlackSeconds = 0.25;

// The highest input rate converted, the top of real recordings: the
// resampler's filter grows with the ratio to 44.1 kHz, so a damaged
// header stating a gigahertz would take gigabytes and minutes.
constexpr int maxInputRate = 768000;

std::string tagValue(const AVDictionary* a, const AVDictionary* b, const char* key) {
    for (const AVDictionary* d : {a, b}) {
        if (const AVDictionaryEntry* e = av_dict_get(d, key, nullptr, 0); e != nullptr && e->value[0] != 0) {
            return e->value;
        }
    }
    return {};
}

// The WAV demuxer trims a data chunk that runs past the end of the file
// to what is there, so a cut-off download would decode without a word;
// the chunk's stated size tells. Reads the RIFF chunks of the first 64 KiB.
bool waveDataMissing(const std::string& path, int64_t fileSize) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned char head[65536];
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    auto word = [&](size_t at) {
        return uint32_t(head[at]) | uint32_t(head[at + 1]) << 8 | uint32_t(head[at + 2]) << 16 | uint32_t(head[at + 3]) << 24;
    };
    if (got < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        return false;
    }
    size_t at = 12;
    while (at + 8 <= got) {
        const uint32_t size = word(at + 4);
        if (std::memcmp(head + at, "data", 4) == 0) {
            // 0 and all ones mark a stream written without knowing its length.
            return size != 0 && size != 0xFFFFFFFFu && int64_t(at + 8) + int64_t(size) > fileSize;
        }
        at += 8 + size_t(size) + (size & 1);
    }
    return false;
}

std::string seconds(int64_t samples) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", double(samples) / sampleRate);
    return text;
}

}  // namespace

std::string ffmpegReason(int error) {
    switch (error) {
    case AVERROR(ENOENT): return "no such file";
    case AVERROR(EACCES): return "permission denied";
    case AVERROR(EISDIR): return "is a directory";
    case AVERROR_INVALIDDATA: return "not a media file FFmpeg can read";
    case AVERROR_EOF: return "unexpected end of file";
    default: break;
    }
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    std::string reason = text;
    if (!reason.empty()) {
        reason[0] = char(std::tolower(static_cast<unsigned char>(reason[0])));
    }
    return reason;
}

struct FileDecoder::Streams {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int stream = -1;
    // What the resampler was set up for.
    int inRate = 0;
    int inFormat = -1;
    AVChannelLayout inLayout{};
    bool mono = false;
    std::vector<int16_t> converted;

    ~Streams() {
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_channel_layout_uninit(&inLayout);
    }
};

FileDecoder::FileDecoder(const std::string& path) : path_(path), streams_(std::make_unique<Streams>()) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw HostError(path, errno == ENOENT ? "no such file" : std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        throw HostError(path, "is a directory, not an audio file");
    }
    if (::access(path.c_str(), R_OK) != 0) {
        throw HostError(path, "cannot be read: permission denied");
    }
    if (info.st_size == 0) {
        throw HostError(path, "is empty");
    }

    Streams& s = *streams_;
    if (s.packet == nullptr || s.frame == nullptr) {
        throw HostError(path, "out of memory");
    }
    int error = avformat_open_input(&s.format, path.c_str(), nullptr, nullptr);
    if (error < 0) {
        // Missing and unreadable files were caught above; anything else
        // the demuxers refuse (their codes vary) is not a file they know.
        throw HostError(path, error == AVERROR(ENOMEM) ? ffmpegReason(error) : "not a media file FFmpeg can read");
    }
    error = avformat_find_stream_info(s.format, nullptr);
    if (error < 0) {
        throw HostError(path, "cannot read the streams: " + ffmpegReason(error));
    }
    const AVCodec* codec = nullptr;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (s.stream == AVERROR_STREAM_NOT_FOUND) {
        throw HostError(path, "has no audio stream");
    }
    if (s.stream < 0 || codec == nullptr) {
        throw HostError(path, "has no audio stream FFmpeg can decode");
    }
    AVStream* stream = s.format->streams[s.stream];
    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
        if (int(i) != s.stream) {
            s.format->streams[i]->discard = AVDISCARD_ALL;  // skip video and the rest
        }
    }
    s.codec = avcodec_alloc_context3(codec);
    if (s.codec == nullptr || avcodec_parameters_to_context(s.codec, stream->codecpar) < 0) {
        throw HostError(path, "cannot set up the audio decoder");
    }
    error = avcodec_open2(s.codec, codec, nullptr);
    if (error < 0) {
        throw HostError(path, "cannot open the " + std::string(codec->name) + " decoder: " + ffmpegReason(error));
    }
    if (s.codec->sample_rate <= 0 || s.codec->ch_layout.nb_channels <= 0) {
        throw HostError(path, "has an audio stream without sample rate or channels");
    }
    if (s.codec->sample_rate > maxInputRate) {
        throw HostError(path, "has an audio stream at " + std::to_string(s.codec->sample_rate) +
                                  " Hz; rates above 768000 Hz are not converted");
    }

    if (std::strcmp(s.format->iformat->name, "wav") == 0 && waveDataMissing(path, info.st_size)) {
        throw HostError(path, "truncated: the file is shorter than its WAV header says");
    }

    tags_.artist = tagValue(s.format->metadata, stream->metadata, "artist");
    if (tags_.artist.empty()) {
        tags_.artist = tagValue(s.format->metadata, stream->metadata, "album_artist");
    }
    tags_.title = tagValue(s.format->metadata, stream->metadata, "title");

    double length = -1.0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        length = double(stream->duration) * av_q2d(stream->time_base);
    } else if (s.format->duration != AV_NOPTS_VALUE && s.format->duration > 0) {
        length = double(s.format->duration) / AV_TIME_BASE;
    }
    if (length > 0.0 && length < 1e7) {
        lengthSamples_ = int64_t(std::llround(length * sampleRate));
        lengthTrusted_ = s.format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    }
}

FileDecoder::~FileDecoder() = default;

std::string FileDecoder::formatName() const { return streams_->format->iformat->name; }

void FileDecoder::configureResampler() {
    Streams& s = *streams_;
    const AVFrame* f = s.frame;
    AVChannelLayout layout{};
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels <= 0) {
        av_channel_layout_default(&layout, f->ch_layout.nb_channels > 0 ? f->ch_layout.nb_channels : 2);
    } else {
        av_channel_layout_copy(&layout, &f->ch_layout);
    }
    if (s.resampler != nullptr && s.inRate == f->sample_rate && s.inFormat == f->format &&
        av_channel_layout_compare(&s.inLayout, &layout) == 0) {
        av_channel_layout_uninit(&layout);
        return;
    }
    swr_free(&s.resampler);
    av_channel_layout_uninit(&s.inLayout);
    s.inLayout = layout;
    s.inRate = f->sample_rate;
    s.inFormat = f->format;
    // Mono goes out as one channel and is duplicated here at full level;
    // the resampler's own upmix would lower it by 3 dB.
    s.mono = layout.nb_channels == 1;
    AVChannelLayout out{};
    av_channel_layout_default(&out, s.mono ? 1 : 2);
    const int error = swr_alloc_set_opts2(&s.resampler, &out, AV_SAMPLE_FMT_S16, sampleRate, &s.inLayout,
                                          AVSampleFormat(s.inFormat), s.inRate, 0, nullptr);
    av_channel_layout_uninit(&out);
    if (error < 0 || swr_init(s.resampler) < 0) {
        throw HostError(path_, "cannot convert its audio to 44.1 kHz stereo");
    }
}

void FileDecoder::appendFrame(std::vector<int16_t>& samples) {
    Streams& s = *streams_;
    const bool flushing = s.frame == nullptr || s.frame->nb_samples == 0;
    if (!flushing) {
        if (s.frame->sample_rate <= 0 || s.frame->sample_rate > maxInputRate || s.frame->format < 0) {
            ++damagedPackets_;
            return;
        }
        configureResampler();
    }
    if (s.resampler == nullptr) {
        return;
    }
    const int inCount = flushing ? 0 : s.frame->nb_samples;
    const int room = swr_get_out_samples(s.resampler, inCount) + 16;
    if (room <= 0) {
        return;
    }
    const int outChannels = s.mono ? 1 : 2;
    s.converted.resize(size_t(room) * size_t(outChannels));
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(s.converted.data())};
    const int made = swr_convert(s.resampler, out, room,
                                 flushing ? nullptr : const_cast<const uint8_t**>(s.frame->extended_data), inCount);
    if (made <= 0) {
        return;
    }
    if (s.mono) {
        for (int i = 0; i < made; ++i) {
            samples.push_back(s.converted[size_t(i)]);
            samples.push_back(s.converted[size_t(i)]);
        }
    } else {
        samples.insert(samples.end(), s.converted.begin(), s.converted.begin() + ptrdiff_t(made) * 2);
    }
    decodedSamples_ += made;
}

void FileDecoder::checkDamage(bool atEnd) const {
    const bool tooMany = atEnd ? (damagedPackets_ >= 3 && damagedPackets_ * 50 > packets_)
                               : (damagedPackets_ >= 50 && damagedPackets_ * 20 > packets_);
    if (tooMany) {
        throw HostError(path_, "corrupt audio stream: " + std::to_string(damagedPackets_) + " of " +
                                   std::to_string(packets_) + " packets are damaged");
    }
}

// One step of decoding: a decoded frame, a packet sent, or the end.
bool FileDecoder::pull(std::vector<int16_t>& samples) {
    Streams& s = *streams_;
    const int received = avcodec_receive_frame(s.codec, s.frame);
    if (received == 0) {
        appendFrame(samples);
        av_frame_unref(s.frame);
        return true;
    }
    if (received == AVERROR_EOF) {
        // Whatever the resampler still holds, then the checks of the end.
        av_frame_unref(s.frame);
        appendFrame(samples);
        checkDamage(true);
        if (decodedSamples_ == 0) {
            throw HostError(path_, "contains no audio samples");
        }
        if (lengthTrusted_ && lengthSamples_ > 0 &&
            double(lengthSamples_ - decodedSamples_) > std::max(truncationSlackSeconds * sampleRate, 0.01 * double(lengthSamples_))) {
            throw HostError(path_, "damaged or truncated: the audio stops at " + seconds(decodedSamples_) + " of " +
                                       seconds(lengthSamples_));
        }
        ended_ = true;
        return false;
    }
    if (received != AVERROR(EAGAIN)) {
        ++damagedPackets_;
        checkDamage(false);
        return true;
    }
    if (inputEnded_) {
        ended_ = true;  // a decoder that neither drains nor ends
        return false;
    }
    const int read = av_read_frame(s.format, s.packet);
    if (read == AVERROR_EOF) {
        inputEnded_ = true;
        avcodec_send_packet(s.codec, nullptr);
        return true;
    }
    if (read < 0) {
        if (read == AVERROR_INVALIDDATA || read == AVERROR(EIO)) {
            throw HostError(path_, "corrupt or truncated stream: " + ffmpegReason(read));
        }
        throw HostError(path_, "read error: " + ffmpegReason(read));
    }
    if (s.packet->stream_index == s.stream) {
        ++packets_;
        const int sent = avcodec_send_packet(s.codec, s.packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            ++damagedPackets_;
            checkDamage(false);
        }
    }
    av_packet_unref(s.packet);
    return true;
}

bool FileDecoder::read(std::vector<int16_t>& samples, int64_t wanted) {
    const size_t start = samples.size();
    const size_t goal = start + size_t(std::max<int64_t>(wanted, 1)) * channels;
    while (!ended_ && samples.size() < goal) {
        if (!pull(samples)) {
            break;
        }
    }
    return samples.size() > start || !ended_;
}

}  // namespace glimmerdot::host
