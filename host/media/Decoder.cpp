// The FFmpeg decoder behind FileDecoder.
//
// Damage does not stop decoding: packets the decoder rejects are skipped,
// a stream that cannot be read further ends there, and a container that
// states its length exactly (not estimated from the bit rate) and ends
// early is cut short. Each is noted with where it lies, in the stream's
// own time, so that the warning points at the damage rather than at the
// total decoded; strict decoding throws at the first of them instead.
//
// Seeking. Output sample 0 is the first sample of the first frame decoded
// from the start; its time stamp is the origin. A jump (the demuxer's
// seek, or reading packets without decoding them) lands somewhat before
// the sample asked for; the first frame's time stamp then says which
// input sample it holds. Decoding starts again at an input sample that
// falls on a whole output sample (a multiple of rate / gcd(rate, 44100)),
// so that a fresh resampler computes what a decode from the start does,
// and what lies before the sample asked for is dropped. Jumps start a
// second before it, enough for the decoder's state (overlap, bit
// reservoir, pre-roll) to be that of a decode from the start.
#include "host/media/Decoder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include "host/media/StereoConverter.h"

namespace glimmerdot::host {

namespace {

// Tolerance of the length check: MP3 and AAC streams end up to a frame or
// two away from what the container says.
constexpr double truncationSlackSeconds = 0.25;

// The highest input rate converted, the top of real recordings: the
// resampler's filter grows with the ratio to 44.1 kHz, so a damaged
// header stating a gigahertz would take gigabytes and minutes.
constexpr int maxInputRate = 768000;

// How far before the sample asked for a jump lands.
constexpr int64_t prerollSamples = sampleRate;
// A sample this close ahead is reached by decoding on.
constexpr int64_t decodeOnSamples = 4 * sampleRate;
// A stream of which this many packets in a row fail, before any decoded,
// holds no audio to speak of.
constexpr int64_t hopelessPackets = 200;

// Formats whose seek lands where their time stamps say, sample for sample.
bool seeksExactly(const char* format) {
    for (const char* name : {"wav", "w64", "aiff", "flac", "ogg", "mov,mp4,m4a,3gp,3g2,mj2"}) {
        if (std::strcmp(format, name) == 0) {
            return true;
        }
    }
    return false;
}

// Formats whose packets, read in order, carry time stamps counted in
// samples: a skip can read them without decoding.
bool countsPackets(const char* format) {
    for (const char* name : {"mp3", "aac"}) {
        if (std::strcmp(format, name) == 0) {
            return true;
        }
    }
    return false;
}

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
// the chunk's stated size tells. Reads the RIFF chunks of the first 64 KiB;
// true when the data chunk runs past the end, with where it starts and
// the size it states.
bool waveDataMissing(const std::string& path, int64_t fileSize, int64_t& dataStart, int64_t& statedSize) {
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
            dataStart = int64_t(at + 8);
            statedSize = int64_t(size);
            return size != 0 && size != 0xFFFFFFFFu && dataStart + statedSize > fileSize;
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

std::string secondsAt(int64_t samples, int rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", double(samples) / rate);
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
    AVIOContext* input = nullptr;  // closed after the demuxer that reads it
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int stream = -1;
    AVRational timeBase{1, sampleRate};
    // What the resampler was set up for.
    int inRate = 0;
    int inFormat = -1;
    AVChannelLayout inLayout{};
    bool mono = false;
    std::vector<int16_t> converted;
    std::vector<const uint8_t*> planes;

    ~Streams() {
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        avio_closep(&input);
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_channel_layout_uninit(&inLayout);
    }
};

FileDecoder::FileDecoder(const std::string& path, bool strict)
    : path_(path), name_(path == "-" ? "standard input" : path), strict_(strict), streams_(std::make_unique<Streams>()) {
    const bool standardInput = path == "-";
    bool regular = false;
    int64_t fileSize = -1;
    if (standardInput) {
        if (::isatty(STDIN_FILENO) != 0) {
            throw HostError(name_, "is a terminal; pipe the audio into it");
        }
    } else {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            throw HostError(name_, errno == ENOENT ? "no such file" : std::strerror(errno));
        }
        if (S_ISDIR(info.st_mode)) {
            throw HostError(name_, "is a directory, not an audio file");
        }
        if (::access(path.c_str(), R_OK) != 0) {
            throw HostError(name_, "cannot be read: permission denied");
        }
        // Pipes, FIFOs and devices have no size to judge by.
        regular = S_ISREG(info.st_mode);
        if (regular && info.st_size == 0) {
            throw HostError(name_, "is empty");
        }
        fileSize = regular ? int64_t(info.st_size) : -1;
    }

    Streams& s = *streams_;
    if (s.packet == nullptr || s.frame == nullptr) {
        throw HostError(name_, "out of memory");
    }
    // A local name is a file whatever it looks like ("AC-DC:Live.flac",
    // "pipe:x.flac"), and neither it nor a playlist inside it may reach
    // any other of FFmpeg's protocols. The input is opened here, not by
    // the demuxer, to tell an empty pipe from one holding something else.
    const char* protocols = standardInput ? "pipe" : "file";
    const std::string url = standardInput ? std::string("pipe:0") : "file:" + path;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", protocols, 0);
    int error = avio_open2(&s.input, url.c_str(), AVIO_FLAG_READ, nullptr, &options);
    av_dict_free(&options);
    if (error < 0) {
        throw HostError(name_, "cannot be opened: " + ffmpegReason(error));
    }
    s.format = avformat_alloc_context();
    if (s.format == nullptr) {
        throw HostError(name_, "out of memory");
    }
    s.format->pb = s.input;
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    av_dict_set(&options, "protocol_whitelist", protocols, 0);
    error = avformat_open_input(&s.format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (error < 0) {
        if (s.input->bytes_read == 0) {
            throw HostError(name_, "is empty");
        }
        // Missing and unreadable files were caught above; anything else
        // the demuxers refuse (their codes vary) is not a file they know.
        throw HostError(name_, error == AVERROR(ENOMEM) ? ffmpegReason(error) : "not a media file FFmpeg can read");
    }
    seekable_ = regular && s.format->pb != nullptr && (s.format->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0;
    error = avformat_find_stream_info(s.format, nullptr);
    if (error < 0) {
        throw HostError(name_, "cannot read the streams: " + ffmpegReason(error));
    }
    const AVCodec* codec = nullptr;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (s.stream == AVERROR_STREAM_NOT_FOUND) {
        throw HostError(name_, "has no audio stream");
    }
    if (s.stream < 0 || codec == nullptr) {
        throw HostError(name_, "has no audio stream FFmpeg can decode");
    }
    AVStream* stream = s.format->streams[s.stream];
    s.timeBase = stream->time_base;
    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
        if (int(i) != s.stream) {
            s.format->streams[i]->discard = AVDISCARD_ALL;  // skip video and the rest
        }
    }
    s.codec = avcodec_alloc_context3(codec);
    if (s.codec == nullptr || avcodec_parameters_to_context(s.codec, stream->codecpar) < 0) {
        throw HostError(name_, "cannot set up the audio decoder");
    }
    s.codec->pkt_timebase = stream->time_base;
    error = avcodec_open2(s.codec, codec, nullptr);
    if (error < 0) {
        throw HostError(name_, "cannot open the " + std::string(codec->name) + " decoder: " + ffmpegReason(error));
    }
    if (s.codec->sample_rate <= 0 || s.codec->ch_layout.nb_channels <= 0) {
        throw HostError(name_, "has an audio stream without sample rate or channels");
    }
    if (s.codec->sample_rate > maxInputRate) {
        throw HostError(name_, "has an audio stream at " + std::to_string(s.codec->sample_rate) +
                                   " Hz; rates above 768000 Hz are not converted");
    }

    int64_t dataStart = 0;
    int64_t statedSize = 0;
    if (regular && std::strcmp(s.format->iformat->name, "wav") == 0 &&
        waveDataMissing(path, fileSize, dataStart, statedSize)) {
        // What is there plays, as in other players.
        const int align = stream->codecpar->block_align;
        const int rate = stream->codecpar->sample_rate;
        std::string text = "truncated: the file is shorter than its WAV header says";
        if (align > 0 && rate > 0) {
            text = "truncated: the file ends at " + secondsAt((fileSize - dataStart) / align, rate) +
                   ", its WAV header says " + secondsAt(statedSize / align, rate);
        }
        if (strict_) {
            throw HostError(name_, text);
        }
        waveShortfall_ = text;
    }

    tags_.artist = tagValue(s.format->metadata, stream->metadata, "artist");
    if (tags_.artist.empty()) {
        tags_.artist = tagValue(s.format->metadata, stream->metadata, "album_artist");
    }
    tags_.title = tagValue(s.format->metadata, stream->metadata, "title");
    tags_.album = tagValue(s.format->metadata, stream->metadata, "album");
    tags_.date = tagValue(s.format->metadata, stream->metadata, "date");
    tags_.track = tagValue(s.format->metadata, stream->metadata, "track");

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

int64_t FileDecoder::packetTimeToSamples(int64_t ts) const {
    return av_rescale_q(ts - originTs_, streams_->timeBase, AVRational{1, sampleRate});
}

int64_t FileDecoder::samplesToStreamTime(int64_t samples) const {
    return originTs_ + av_rescale_q(samples, AVRational{1, sampleRate}, streams_->timeBase);
}

const AVStream* FileDecoder::audioStream() const { return streams_->format->streams[streams_->stream]; }

const AVCodecContext* FileDecoder::audioCodec() const { return streams_->codec; }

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
    s.resampler = openStereoResampler(s.inLayout, s.inFormat, s.inRate, s.mono);
    if (s.resampler == nullptr) {
        throw HostError(name_, "cannot convert its audio to 44.1 kHz stereo");
    }
}

// After a jump: where the frame lies, from its time stamp. Returns the
// first input sample of the frame to keep, or -1 when the whole frame lies
// before the point decoding starts again.
int FileDecoder::place() {
    Streams& s = *streams_;
    const AVFrame* f = s.frame;
    int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (ts == AV_NOPTS_VALUE) {
        if (!fromStart_) {
            overshot_ = true;  // cannot tell where it is; the caller starts over from the start
            return -1;
        }
        ts = originTs_;
    }
    const int rate = f->sample_rate;
    const int64_t inPosition = av_rescale_q(ts - originTs_, s.timeBase, AVRational{1, rate});
    const int64_t common = std::gcd(int64_t(rate), int64_t(sampleRate));
    const int64_t unit = rate / common;  // input samples per whole number of output samples
    int64_t restart = std::max<int64_t>(inPosition, 0);
    restart = (restart + unit - 1) / unit * unit;
    const int64_t skip = restart - inPosition;
    if (skip >= f->nb_samples) {
        return -1;
    }
    const int64_t outStart = restart / unit * (sampleRate / common);
    locating_ = false;
    if (outStart > locateTarget_) {
        overshot_ = true;
        return -1;
    }
    pending_.clear();
    position_ = outStart;
    return int(skip);
}

void FileDecoder::appendFrame() {
    Streams& s = *streams_;
    const bool flushing = s.frame->nb_samples == 0;
    int offset = 0;
    if (!flushing) {
        if (s.frame->sample_rate <= 0 || s.frame->sample_rate > maxInputRate || s.frame->format < 0) {
            noteDamagedPacket(AVERROR_INVALIDDATA);
            return;
        }
        if (!firstFrameSeen_) {
            firstFrameSeen_ = true;
            const int64_t ts =
                s.frame->best_effort_timestamp != AV_NOPTS_VALUE ? s.frame->best_effort_timestamp : s.frame->pts;
            if (ts != AV_NOPTS_VALUE) {
                originTs_ = ts;
            }
        }
        if (locating_) {
            offset = place();
            if (offset < 0) {
                return;
            }
            // Where the frame begins on the timeline, as placed.
            sinkSeconds_ = double(position_) / sampleRate - double(offset) / s.frame->sample_rate;
        }
        configureResampler();
        if (sink_ != nullptr) {
            sink_->audioFrame(*s.frame, sinkSeconds_);
        }
        sinkSeconds_ += double(s.frame->nb_samples) / s.frame->sample_rate;
    } else if (locating_) {
        return;
    }
    if (s.resampler == nullptr) {
        return;
    }
    const int inCount = flushing ? 0 : s.frame->nb_samples - offset;
    const uint8_t* const* in = nullptr;
    if (!flushing) {
        const AVSampleFormat format = AVSampleFormat(s.frame->format);
        const bool planar = av_sample_fmt_is_planar(format) != 0;
        const int count = planar ? s.frame->ch_layout.nb_channels : 1;
        const int step = av_get_bytes_per_sample(format) * (planar ? 1 : s.frame->ch_layout.nb_channels);
        s.planes.resize(size_t(std::max(count, 1)));
        for (int p = 0; p < count; ++p) {
            s.planes[size_t(p)] = s.frame->extended_data[p] + ptrdiff_t(offset) * step;
        }
        in = s.planes.data();
    }
    const size_t before = pending_.size();
    convertToStereo(s.resampler, s.mono, in, inCount, s.converted, pending_);
    const int64_t made = int64_t((pending_.size() - before) / 2);
    decodedSamples_ += made;
}

void FileDecoder::noteDamagedPacket(int error) {
    if (prerolling_) {
        return;  // a decoder just after a jump may miss what came before
    }
    ++damagedPackets_;
    const int64_t decodedEnd = position_ + int64_t(pending_.size() / channels);
    const int64_t at = lastPacketTs_ != INT64_MIN && originTs_ != INT64_MIN
                           ? std::max<int64_t>(packetTimeToSamples(lastPacketTs_), 0)
                           : decodedEnd;
    if (firstDamageSample_ < 0) {
        firstDamageSample_ = at;
    }
    if (strict_) {
        throw HostError(name_, "damaged audio stream: the packet at " + seconds(at) + " cannot be decoded (" +
                                   (error == AVERROR_INVALIDDATA ? std::string("invalid data") : ffmpegReason(error)) +
                                   ")");
    }
    if (decodedSamples_ == 0 && damagedPackets_ >= hopelessPackets) {
        throw HostError(name_, "corrupt audio stream: none of its first " + std::to_string(damagedPackets_) +
                                   " packets can be decoded");
    }
}

void FileDecoder::endOfStream() {
    ended_ = true;
    if (decodedSamples_ == 0 && !seekable_ && packets_ == 0 &&
        std::strcmp(streams_->format->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0) {
        // The index came after the samples, which a pipe cannot go back to.
        throw HostError(name_, "cannot be read from a pipe: its index is at the end of the file (give the file "
                               "itself, or move the index to the front with ffmpeg -movflags +faststart)");
    }
    if (decodedSamples_ == 0) {
        throw HostError(name_, "contains no audio samples");
    }
    if (!truncation_.empty() || !lengthTrusted_ || lengthSamples_ <= 0 || locating_) {
        return;
    }
    // Where the stream ends: its last packet's end when time stamps say,
    // so that packets skipped as damaged do not count as missing.
    int64_t end = position_ + int64_t(pending_.size() / channels);
    if (streamEndTs_ != INT64_MIN && originTs_ != INT64_MIN) {
        end = std::max(end, packetTimeToSamples(streamEndTs_));
    }
    const double missing = double(lengthSamples_ - end);
    if (missing > std::max(truncationSlackSeconds * sampleRate, 0.01 * double(lengthSamples_))) {
        const std::string text =
            "damaged or truncated: the audio stops at " + seconds(end) + " of " + seconds(lengthSamples_);
        if (strict_) {
            throw HostError(name_, text);
        }
        truncation_ = text;
    }
}

// One step of decoding: a decoded frame, a packet read, or the end.
bool FileDecoder::pull() {
    Streams& s = *streams_;
    const int received = avcodec_receive_frame(s.codec, s.frame);
    if (received == 0) {
        appendFrame();
        av_frame_unref(s.frame);
        return true;
    }
    if (received == AVERROR_EOF) {
        // Whatever the resampler still holds, then the checks of the end.
        av_frame_unref(s.frame);
        appendFrame();
        endOfStream();
        return false;
    }
    if (received != AVERROR(EAGAIN)) {
        noteDamagedPacket(received);
        return true;
    }
    if (inputEnded_) {
        endOfStream();  // a decoder that neither drains nor ends
        return false;
    }
    const int read = av_read_frame(s.format, s.packet);
    if (read == AVERROR_EOF) {
        inputEnded_ = true;
        avcodec_send_packet(s.codec, nullptr);
        return true;
    }
    if (read < 0) {
        const int64_t here = position_ + int64_t(pending_.size() / channels);
        const std::string text = "corrupt or truncated stream: it cannot be read past " + seconds(here) + " (" +
                                 ffmpegReason(read) + ")";
        if (strict_ || (read != AVERROR_INVALIDDATA && read != AVERROR(EIO))) {
            throw HostError(name_, strict_ ? text : "read error: " + ffmpegReason(read));
        }
        readFailure_ = text;
        inputEnded_ = true;
        avcodec_send_packet(s.codec, nullptr);
        return true;
    }
    if (s.packet->stream_index == s.stream) {
        const int64_t ts = s.packet->pts != AV_NOPTS_VALUE ? s.packet->pts : s.packet->dts;
        if (ts != AV_NOPTS_VALUE) {
            const int64_t end = ts + std::max<int64_t>(s.packet->duration, 0);
            streamEndTs_ = std::max(streamEndTs_, end);
            if (skipPacketsBefore_ != INT64_MIN && end < skipPacketsBefore_) {
                av_packet_unref(s.packet);
                return true;  // skipped without decoding
            }
            lastPacketTs_ = ts;
        }
        skipPacketsBefore_ = INT64_MIN;
        ++packets_;
        if (sink_ != nullptr) {
            sink_->audioPacket(*s.packet);
        }
        const int sent = avcodec_send_packet(s.codec, s.packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            noteDamagedPacket(sent);
        }
    }
    av_packet_unref(s.packet);
    return true;
}

bool FileDecoder::read(std::vector<int16_t>& samples, int64_t wanted) {
    const size_t goal = size_t(std::max<int64_t>(wanted, 1)) * channels;
    while (!ended_ && pending_.size() < goal) {
        if (!pull()) {
            break;
        }
    }
    const int64_t count = int64_t(pending_.size() / channels);
    samples.insert(samples.end(), pending_.begin(), pending_.end());
    pending_.clear();
    position_ += count;
    return count > 0 || !ended_;
}

void FileDecoder::resetDecoding() {
    Streams& s = *streams_;
    avcodec_flush_buffers(s.codec);
    swr_free(&s.resampler);
    pending_.clear();
    inputEnded_ = false;
    ended_ = false;
    overshot_ = false;
    fromStart_ = false;
    skipPacketsBefore_ = INT64_MIN;
    lastPacketTs_ = INT64_MIN;
    streamEndTs_ = INT64_MIN;
}

// The demuxer's seek to output sample `from` (at most the target), with
// the timeline placed again by the first frame.
bool FileDecoder::jump(int64_t target, int64_t from) {
    Streams& s = *streams_;
    from = std::clamp<int64_t>(from, 0, target);
    if (av_seek_frame(s.format, s.stream, samplesToStreamTime(from), AVSEEK_FLAG_BACKWARD) < 0) {
        return false;  // nothing moved
    }
    resetDecoding();
    fromStart_ = from == 0;
    locating_ = true;
    prerolling_ = true;
    locateTarget_ = target;
    return true;
}

// Reads on without decoding up to output sample `from`.
void FileDecoder::skipPackets(int64_t target, int64_t from) {
    resetDecoding();
    skipPacketsBefore_ = samplesToStreamTime(std::clamp<int64_t>(from, 0, target));
    locating_ = true;
    prerolling_ = true;
    locateTarget_ = target;
}

// Decodes on until sample `target` is the next one.
SeekResult FileDecoder::settle(int64_t target, const std::atomic<bool>* interrupted) {
    for (;;) {
        if (interrupted != nullptr && interrupted->load()) {
            return SeekResult::Interrupted;
        }
        if (overshot_) {
            return SeekResult::Unsupported;
        }
        if (!locating_) {
            const int64_t have = int64_t(pending_.size() / channels);
            if (position_ + have > target) {
                const int64_t drop = std::max<int64_t>(target - position_, 0);
                pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(drop * channels));
                position_ += drop;
                prerolling_ = false;
                return SeekResult::Reached;
            }
            position_ += have;
            pending_.clear();
        }
        if (ended_ || !pull()) {
            if (locating_) {
                // Nothing decoded since the jump: the end is the last packet's.
                position_ = streamEndTs_ != INT64_MIN ? std::max<int64_t>(packetTimeToSamples(streamEndTs_), 0) : -1;
            } else {
                position_ += int64_t(pending_.size() / channels);
                pending_.clear();
            }
            locating_ = false;
            prerolling_ = false;
            return SeekResult::PastEnd;
        }
    }
}

SeekResult FileDecoder::seek(int64_t target, const std::atomic<bool>* interrupted) {
    if (target < 0) {
        return SeekResult::Unsupported;
    }
    // The origin: the first frame from the start.
    while (!firstFrameSeen_ && !ended_ && position_ == 0) {
        if (interrupted != nullptr && interrupted->load()) {
            return SeekResult::Interrupted;
        }
        pull();
    }
    const int64_t decodedEnd = position_ + int64_t(pending_.size() / channels);
    if (target >= position_ && target <= decodedEnd) {
        return settle(target, interrupted);  // already there, or the end
    }
    const char* format = streams_->format->iformat->name;
    const bool placeable = originTs_ != INT64_MIN;
    const bool forward = target > decodedEnd;
    if (forward && (ended_ || target - decodedEnd < decodeOnSamples)) {
        return settle(target, interrupted);
    }
    if (placeable && seekable_ && seeksExactly(format)) {
        for (int64_t preroll = prerollSamples; target - preroll > 0; preroll *= 16) {
            if (!jump(target, target - preroll)) {
                break;
            }
            const SeekResult result = settle(target, interrupted);
            if (overshot_) {
                continue;  // landed after the target: from further back
            }
            if (result == SeekResult::PastEnd && position_ < 0 && lengthSamples_ > 0 && lengthSamples_ < target &&
                jump(lengthSamples_, lengthSamples_ - prerollSamples)) {
                // Past the end a seek finds nothing; the end is found from
                // just before the length the header states.
                settle(INT64_MAX, interrupted);
                return SeekResult::PastEnd;
            }
            return result;
        }
    } else if (placeable && forward && countsPackets(format)) {
        skipPackets(target, target - prerollSamples);
        const SeekResult result = settle(target, interrupted);
        if (!overshot_) {
            return result;
        }
    } else if (forward) {
        return settle(target, interrupted);
    }
    // From the very start again: back where the format has no exact seek,
    // or after a seek that failed; what lies between is read again, without
    // decoding where the format allows.
    if (!seekable_ || !placeable || !jump(target, 0)) {
        return SeekResult::Unsupported;
    }
    if (countsPackets(format) && target > prerollSamples) {
        skipPacketsBefore_ = samplesToStreamTime(target - prerollSamples);
        fromStart_ = false;
    }
    const SeekResult result = settle(target, interrupted);
    return overshot_ ? SeekResult::Unsupported : result;
}

std::string FileDecoder::damage() const {
    std::string text = waveShortfall_;
    auto add = [&](const std::string& part) {
        if (!part.empty()) {
            text += (text.empty() ? "" : "; ") + part;
        }
    };
    if (damagedPackets_ > 0) {
        add("damaged audio at " + seconds(firstDamageSample_) + ": " +
            (damagedPackets_ == 1 ? std::string("1 packet") : std::to_string(damagedPackets_) + " packets") +
            " could not be decoded and " + (damagedPackets_ == 1 ? "was" : "were") + " skipped");
    }
    add(readFailure_);
    add(truncation_);
    return text;
}

}  // namespace glimmerdot::host
