// The FFmpeg side of the render: muxer, video and audio encoders, and the
// encoder thread.
//
// Pixels arrive as 0x00RRGGBB words. A converter thread turns them
// (ColourConvert) into limited-range BT.709 yuv420p for the video codecs,
// tagged so, or into RGB24 for PNG, while the video thread feeds the
// previous pictures to the encoder: at 1080p the conversion costs a third
// of what x264 needs per frame, and on the encoder's thread it would slow
// the whole render by as much.
//
// Audio arrives frame by frame as 44.1 kHz stereo 16-bit samples, goes
// through a resampler into the codec's sample format (and to 48 kHz for
// Opus), and collects in a FIFO from which whole codec frames are cut. The
// last, shorter frame is sent short where the codec allows it and padded
// with silence otherwise. Audio has a thread of its own: FFmpeg's AAC
// encoder alone would cost the video thread a fifth of its time. The two
// threads share the muxer under a lock.
#include "host/render/Encoder.h"

#include <algorithm>
#include <cstring>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
}

#include "host/media/AudioSource.h"
#include "host/render/ColourConvert.h"
#include "host/media/Decoder.h"
#include "host/media/Interrupt.h"
#include "host/render/FrameQueue.h"

namespace glimmerdot::host {

namespace {

constexpr int64_t aacBitRate = 192000;
constexpr int64_t opusBitRate = 160000;
// Frames the render thread may run ahead of the encoder; the pool also
// holds the one being rendered and the one being converted.
constexpr size_t maxPoolFrames = 8;
constexpr size_t poolBytes = size_t(384) << 20;

const char* muxerName(OutputKind kind) {
    switch (kind) {
    case OutputKind::Mp4: return "mp4";
    case OutputKind::Mov: return "mov";
    case OutputKind::Mkv: return "matroska";
    case OutputKind::Webm: return "webm";
    case OutputKind::PngSequence: return "image2";
    case OutputKind::Y4mStream: return "yuv4mpegpipe";
    }
    return "";
}

const char* videoCodecName(OutputKind kind) {
    switch (kind) {
    case OutputKind::Webm: return "libvpx-vp9";
    case OutputKind::PngSequence: return "png";
    case OutputKind::Y4mStream: return "wrapped_avframe";
    default: return "libx264";
    }
}

const char* audioCodecName(OutputKind kind) {
    switch (kind) {
    case OutputKind::Mkv: return "flac";
    case OutputKind::Webm: return "libopus";
    default: return "aac";
    }
}

// VP9's speed for an x264 preset name: libvpx's cpu-used, 0 slowest.
int vp9Speed(const std::string& preset) {
    const std::vector<std::string>& names = presetNames();
    const auto found = std::find(names.begin(), names.end(), preset);
    const int index = found == names.end() ? 2 : int(found - names.begin());
    return std::max(0, 8 - index);
}

int interruptCallback(void* flag) {
    return flag != nullptr && static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

std::string writeReason(int error) {
    if (error == AVERROR(EPIPE)) {
        return "the reading end of the pipe was closed";
    }
    if (error == AVERROR_EXIT) {
        return "interrupted";
    }
    return ffmpegReason(error);
}

struct Job {
    uint32_t* pixels = nullptr;  // nullptr: the end of the frames
};

struct SoundJob {
    std::vector<int16_t> samples;
    bool last = false;
};

}  // namespace

const std::vector<std::string>& presetNames() {
    static const std::vector<std::string> names = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                                   "medium",    "slow",      "slower",   "veryslow"};
    return names;
}

struct Encoder::State {
    EncoderSettings settings;
    std::string target;
    const std::atomic<bool>* interrupted = nullptr;

    AVFormatContext* muxer = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    std::vector<AVFrame*> pictures;  // converted frames, a pool
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    AVPacket* soundPacket = nullptr;
    uint8_t** resampled = nullptr;  // resampler output, codec layout
    int resampledRoom = 0;
    int audioFrameSize = 1024;
    bool shortLastFrame = false;
    int64_t audioPts = 0;
    int64_t videoPts = 0;
    bool headerWritten = false;

    std::vector<std::unique_ptr<uint32_t[]>> pool;
    std::unique_ptr<FrameQueue<uint32_t*>> free;
    std::unique_ptr<FrameQueue<Job>> jobs;
    std::unique_ptr<FrameQueue<AVFrame*>> freePictures;
    std::unique_ptr<FrameQueue<AVFrame*>> converted;  // nullptr: the end
    std::unique_ptr<FrameQueue<SoundJob>> soundJobs;
    std::thread converter;
    std::thread worker;
    std::thread soundWorker;
    std::mutex muxerMutex;
    bool soundFinished = false;
    std::mutex failureMutex;
    std::string failure;
    std::atomic<bool> failed{false};
    std::atomic<int64_t> written{0};
    bool finished = false;

    ~State() {
        if (resampled != nullptr) {
            av_freep(&resampled[0]);
            av_freep(&resampled);
        }
        av_audio_fifo_free(fifo);
        swr_free(&resampler);
        for (AVFrame*& p : pictures) {
            av_frame_free(&p);
        }
        av_frame_free(&sound);
        av_packet_free(&packet);
        av_packet_free(&soundPacket);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (muxer != nullptr) {
            if (!(muxer->oformat->flags & AVFMT_NOFILE)) {
                avio_closep(&muxer->pb);
            }
            avformat_free_context(muxer);
        }
    }

    [[noreturn]] void fail(const std::string& what, int error) { throw HostError(target, what + ": " + writeReason(error)); }

    void openVideo() {
        const char* name = videoCodecName(settings.kind);
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (codec == nullptr) {
            throw HostError(target, std::string("the ") + name + " encoder is not available in this FFmpeg");
        }
        video = avcodec_alloc_context3(codec);
        video->width = settings.width;
        video->height = settings.height;
        video->time_base = AVRational{1, settings.fps};
        video->framerate = AVRational{settings.fps, 1};
        video->sample_aspect_ratio = AVRational{1, 1};
        video->thread_count = 0;
        const bool rgb = settings.kind == OutputKind::PngSequence;
        video->pix_fmt = rgb ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUV420P;
        if (!rgb) {
            video->colorspace = AVCOL_SPC_BT709;
            video->color_primaries = AVCOL_PRI_BT709;
            video->color_trc = AVCOL_TRC_BT709;
            video->color_range = AVCOL_RANGE_MPEG;
            video->chroma_sample_location = AVCHROMA_LOC_CENTER;
        }
        if (muxer->oformat->flags & AVFMT_GLOBALHEADER) {
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        AVDictionary* options = nullptr;
        if (settings.kind == OutputKind::Webm) {
            const int crf = settings.crf >= 0 ? settings.crf : defaultVp9Crf;
            video->bit_rate = 0;
            av_dict_set_int(&options, "crf", crf, 0);
            av_dict_set(&options, "deadline", "good", 0);
            av_dict_set_int(&options, "cpu-used", vp9Speed(settings.preset), 0);
            av_dict_set_int(&options, "row-mt", 1, 0);
            av_dict_set_int(&options, "tile-columns", settings.width >= 1920 ? 2 : 1, 0);
            video->thread_count = int(std::max(1u, std::thread::hardware_concurrency()));
        } else if (!rgb && settings.kind != OutputKind::Y4mStream) {
            const int crf = settings.crf >= 0 ? settings.crf : defaultX264Crf;
            av_dict_set(&options, "preset", settings.preset.c_str(), 0);
            av_dict_set_int(&options, "crf", crf, 0);
        }
        const int error = avcodec_open2(video, codec, &options);
        av_dict_free(&options);
        if (error < 0) {
            fail(std::string("cannot open the ") + name + " encoder", error);
        }
        videoStream = avformat_new_stream(muxer, nullptr);
        videoStream->time_base = video->time_base;
        videoStream->avg_frame_rate = video->framerate;
        avcodec_parameters_from_context(videoStream->codecpar, video);

    }

    void openAudio() {
        const char* name = audioCodecName(settings.kind);
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (codec == nullptr) {
            throw HostError(target, std::string("the ") + name + " encoder is not available in this FFmpeg");
        }
        audio = avcodec_alloc_context3(codec);
        audio->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        audio->sample_rate = settings.kind == OutputKind::Webm ? 48000 : sampleRate;
        av_channel_layout_default(&audio->ch_layout, channels);
        audio->time_base = AVRational{1, audio->sample_rate};
        if (settings.kind == OutputKind::Webm) {
            audio->bit_rate = opusBitRate;
        } else if (settings.kind != OutputKind::Mkv) {
            audio->bit_rate = aacBitRate;
        }
        if (muxer->oformat->flags & AVFMT_GLOBALHEADER) {
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        const int error = avcodec_open2(audio, codec, nullptr);
        if (error < 0) {
            fail(std::string("cannot open the ") + name + " encoder", error);
        }
        audioStream = avformat_new_stream(muxer, nullptr);
        audioStream->time_base = audio->time_base;
        avcodec_parameters_from_context(audioStream->codecpar, audio);

        const bool variable = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
        audioFrameSize = (variable || audio->frame_size <= 0) ? 1024 : audio->frame_size;
        shortLastFrame = variable || (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;

        AVChannelLayout stereo{};
        av_channel_layout_default(&stereo, channels);
        if (swr_alloc_set_opts2(&resampler, &audio->ch_layout, audio->sample_fmt, audio->sample_rate, &stereo,
                                AV_SAMPLE_FMT_S16, sampleRate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            throw HostError(target, "cannot set up the audio conversion");
        }
        fifo = av_audio_fifo_alloc(audio->sample_fmt, channels, audioFrameSize * 4);
        sound = av_frame_alloc();
        if (fifo == nullptr || sound == nullptr) {
            throw HostError(target, "out of memory for the audio");
        }
    }

    void open(const std::string& muxerPath) {
        int error = avformat_alloc_output_context2(&muxer, nullptr, muxerName(settings.kind), muxerPath.c_str());
        if (error < 0 || muxer == nullptr) {
            fail("cannot set up the output", error);
        }
        muxer->interrupt_callback.callback = interruptCallback;
        muxer->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(interrupted);
        packet = av_packet_alloc();
        soundPacket = av_packet_alloc();
        openVideo();
        if (hasAudio(settings.kind)) {
            openAudio();
        }
        if (!(muxer->oformat->flags & AVFMT_NOFILE)) {
            error = avio_open2(&muxer->pb, muxerPath.c_str(), AVIO_FLAG_WRITE, &muxer->interrupt_callback, nullptr);
            if (error < 0) {
                fail("cannot be written", error);
            }
        }
        AVDictionary* options = nullptr;
        if (settings.kind == OutputKind::Mp4 || settings.kind == OutputKind::Mov) {
            av_dict_set(&options, "movflags", "+faststart", 0);
        }
        error = avformat_write_header(muxer, &options);
        av_dict_free(&options);
        if (error < 0) {
            fail("cannot write the header", error);
        }
        headerWritten = true;
    }

    void drain(AVCodecContext* codec, AVStream* stream, AVPacket* packet) {
        while (true) {
            const int received = avcodec_receive_packet(codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return;
            }
            if (received < 0) {
                fail("encoding failed", received);
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            int error = 0;
            {
                std::lock_guard<std::mutex> lock(muxerMutex);
                error = av_interleaved_write_frame(muxer, packet);
            }
            if (error < 0) {
                fail("cannot be written", error);
            }
        }
    }

    void send(AVCodecContext* codec, AVStream* stream, AVFrame* frame, AVPacket* packet) {
        const int error = avcodec_send_frame(codec, frame);
        if (error < 0 && error != AVERROR_EOF) {
            fail("encoding failed", error);
        }
        drain(codec, stream, packet);
    }

    void allocatePictures(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            AVFrame* p = av_frame_alloc();
            if (p == nullptr) {
                throw HostError(target, "out of memory for the pictures");
            }
            pictures.push_back(p);
            p->format = video->pix_fmt;
            p->width = video->width;
            p->height = video->height;
            if (av_frame_get_buffer(p, 0) < 0) {
                throw HostError(target, "out of memory for the pictures");
            }
            freePictures->push(p);
        }
    }

    void convert(const uint32_t* pixels, AVFrame* p) {
        // The encoder may still hold a reference (the Y4M wrapper does).
        if (av_frame_make_writable(p) < 0) {
            throw HostError(target, "out of memory for the picture");
        }
        if (settings.kind == OutputKind::PngSequence) {
            convertToRgb24(pixels, settings.width, 0, settings.height, p->data[0], p->linesize[0]);
        } else {
            const PlanarPicture planes{p->data[0], p->data[1], p->data[2], p->linesize[0], p->linesize[1], p->linesize[2]};
            convertToYuv420(pixels, settings.width, 0, settings.height / 2, planes);
        }
    }

    void encodePicture(AVFrame* p) {
        p->pts = videoPts++;
        send(video, videoStream, p, packet);
        written.store(videoPts);
    }

    // Cuts codec frames from the FIFO while a whole one is there, or, at
    // the end, the rest.
    void encodeSound(bool atEnd) {
        while (av_audio_fifo_size(fifo) >= audioFrameSize || (atEnd && av_audio_fifo_size(fifo) > 0)) {
            const int available = av_audio_fifo_size(fifo);
            const int count = std::min(available, audioFrameSize);
            av_frame_unref(sound);
            sound->nb_samples = (count < audioFrameSize && !shortLastFrame) ? audioFrameSize : count;
            sound->format = audio->sample_fmt;
            sound->sample_rate = audio->sample_rate;
            av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
            if (av_frame_get_buffer(sound, 0) < 0) {
                throw HostError(target, "out of memory for the audio");
            }
            av_samples_set_silence(sound->extended_data, 0, sound->nb_samples, channels, audio->sample_fmt);
            av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->extended_data), count);
            sound->pts = audioPts;
            audioPts += sound->nb_samples;
            send(audio, audioStream, sound, soundPacket);
        }
    }

    void addSamples(const int16_t* samples, int count) {
        const int room = swr_get_out_samples(resampler, count) + 32;
        if (room > resampledRoom) {
            if (resampled != nullptr) {
                av_freep(&resampled[0]);
                av_freep(&resampled);
            }
            if (av_samples_alloc_array_and_samples(&resampled, nullptr, channels, room, audio->sample_fmt, 0) < 0) {
                throw HostError(target, "out of memory for the audio");
            }
            resampledRoom = room;
        }
        const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(samples)};
        const int made = swr_convert(resampler, resampled, resampledRoom, count > 0 ? source : nullptr, count);
        if (made > 0 && av_audio_fifo_write(fifo, reinterpret_cast<void**>(resampled), made) < made) {
            throw HostError(target, "out of memory for the audio");
        }
        encodeSound(false);
    }

    void flushSound() {
        addSamples(nullptr, 0);  // what the resampler holds
        encodeSound(true);
        send(audio, audioStream, nullptr, soundPacket);
    }

    // After both threads have ended.
    void finishFile() {
        const int error = av_write_trailer(muxer);
        if (error < 0) {
            fail("cannot finish the file", error);
        }
        if (!(muxer->oformat->flags & AVFMT_NOFILE)) {
            const int closed = avio_closep(&muxer->pb);
            if (closed < 0) {
                fail("cannot be written", closed);
            }
        }
    }

    void record(const HostError& error) {
        std::lock_guard<std::mutex> lock(failureMutex);
        if (failure.empty()) {
            failure = error.what();
        }
        failed.store(true);
    }

    // Wakes every thread whatever it waits for.
    void stopAll() {
        jobs->close();
        free->close();
        freePictures->close();
        converted->close();
        soundJobs->close();
    }

    void runConverter() {
        try {
            while (std::optional<Job> job = jobs->pop()) {
                if (job->pixels == nullptr) {
                    converted->push(nullptr);
                    return;
                }
                std::optional<AVFrame*> p = freePictures->pop();
                if (!p) {
                    break;
                }
                convert(job->pixels, *p);
                free->push(job->pixels);
                if (!converted->push(*p)) {
                    break;
                }
            }
        } catch (const HostError& error) {
            record(error);
        }
        stopAll();
    }

    void run() {
        const InterruptibleThread wake;  // a signal breaks off a write that blocks
        try {
            while (std::optional<AVFrame*> p = converted->pop()) {
                if (*p == nullptr) {
                    send(video, videoStream, nullptr, packet);
                    finished = true;
                    return;
                }
                encodePicture(*p);
                freePictures->push(*p);
            }
        } catch (const HostError& error) {
            record(error);
        }
        stopAll();
    }

    void runSound() {
        const InterruptibleThread wake;
        try {
            while (std::optional<SoundJob> job = soundJobs->pop()) {
                if (audio != nullptr && !job->samples.empty()) {
                    addSamples(job->samples.data(), int(job->samples.size() / channels));
                }
                if (job->last) {
                    if (audio != nullptr) {
                        flushSound();
                    }
                    soundFinished = true;
                    return;
                }
            }
        } catch (const HostError& error) {
            record(error);
        }
        stopAll();
    }

    [[noreturn]] void rethrow() {
        std::lock_guard<std::mutex> lock(failureMutex);
        throw HostError(target, failure.empty() ? "encoding stopped" : failure);
    }
};

Encoder::Encoder(const EncoderSettings& settings, const std::string& muxerPath, const std::string& target,
                 const std::atomic<bool>* interrupted)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.settings = settings;
    s.target = target;
    s.interrupted = interrupted;
    s.open(muxerPath);

    const size_t frameBytes = size_t(settings.width) * size_t(settings.height) * 4;
    const size_t count = std::clamp<size_t>(poolBytes / std::max<size_t>(frameBytes, 1), 3, maxPoolFrames);
    s.free = std::make_unique<FrameQueue<uint32_t*>>(count, Order::Newest);
    s.jobs = std::make_unique<FrameQueue<Job>>(count);
    s.freePictures = std::make_unique<FrameQueue<AVFrame*>>(count, Order::Newest);
    s.converted = std::make_unique<FrameQueue<AVFrame*>>(count + 1);
    s.allocatePictures(count);
    // Audio may run a few seconds ahead; the muxer's interleaving holds
    // its packets until the video catches up.
    s.soundJobs = std::make_unique<FrameQueue<SoundJob>>(size_t(settings.fps) * 4);
    for (size_t i = 0; i < count; ++i) {
        s.pool.push_back(std::make_unique<uint32_t[]>(size_t(settings.width) * size_t(settings.height)));
        s.free->push(s.pool.back().get());
    }
    s.converter = std::thread([&s] { s.runConverter(); });
    s.worker = std::thread([&s] { s.run(); });
    s.soundWorker = std::thread([&s] { s.runSound(); });
}

Encoder::~Encoder() { abandon(); }

uint32_t* Encoder::acquireFrame() {
    State& s = *state_;
    if (s.failed.load()) {
        s.rethrow();
    }
    std::optional<uint32_t*> pixels = s.free->pop();
    if (!pixels || s.failed.load()) {
        s.rethrow();
    }
    return *pixels;
}

void Encoder::submitFrame(uint32_t* pixels, std::vector<int16_t> audio) {
    State& s = *state_;
    if (!s.jobs->push(Job{pixels}) || !s.soundJobs->push(SoundJob{std::move(audio), false}) || s.failed.load()) {
        s.rethrow();
    }
}

void Encoder::finish() {
    State& s = *state_;
    if (!s.jobs->push(Job{}) || !s.soundJobs->push(SoundJob{{}, true})) {
        s.rethrow();
    }
    s.converter.join();
    s.worker.join();
    s.soundWorker.join();
    if (s.failed.load() || !s.finished || !s.soundFinished) {
        s.rethrow();
    }
    try {
        s.finishFile();
    } catch (const HostError& error) {
        s.record(error);
        s.rethrow();
    }
}

void Encoder::abandon() {
    State& s = *state_;
    if (s.converter.joinable() || s.worker.joinable() || s.soundWorker.joinable()) {
        s.stopAll();
        for (std::thread* t : {&s.converter, &s.worker, &s.soundWorker}) {
            if (t->joinable()) {
                t->join();
            }
        }
    }
}

int64_t Encoder::framesWritten() const { return state_->written.load(); }

}  // namespace glimmerdot::host
