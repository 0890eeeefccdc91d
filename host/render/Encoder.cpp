// The threads of the encoder and what passes between them.
//
// The converter thread turns pixels into pictures while the video thread
// feeds the previous pictures to the encoder: at 1080p the conversion
// costs a third of what x264 needs per frame, and on the encoder's thread
// it would slow the whole render by as much. Audio has a thread of its
// own: FFmpeg's AAC encoder alone would cost the video thread a fifth of
// its time. The two share the muxer, which locks its writes.
//
// The first failure of any thread is kept and every queue closed, so that
// each thread wakes and ends; the render thread then rethrows it.
#include "host/render/Encoder.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "host/media/Interrupt.h"
#include "host/render/AudioEncoder.h"
#include "host/render/FrameQueue.h"
#include "host/render/Muxer.h"

namespace glimmerdot::host {

namespace {

// Frames the render thread may run ahead of the encoder; the pool also
// holds the one being rendered and the one being converted.
constexpr size_t maxPoolFrames = 8;
constexpr size_t poolBytes = size_t(384) << 20;

struct Job {
    uint32_t* pixels = nullptr;  // nullptr: the end of the frames
};

struct SoundJob {
    AudioChunk audio;
    int64_t end = 0;
    bool last = false;
};

// The first failure of any thread.
class Failure {
public:
    void record(const HostError& error) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) {
            error_ = error;
        }
        failed_.store(true);
    }
    bool failed() const { return failed_.load(); }
    [[noreturn]] void rethrow(const std::string& target) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (error_) {
            throw *error_;
        }
        throw HostError(target, "encoding stopped");
    }

private:
    std::mutex mutex_;
    std::optional<HostError> error_;
    std::atomic<bool> failed_{false};
};

// The frame buffers the render thread draws into and the pictures the
// encoder takes, with the queues that pass them round.
struct Buffers {
    std::vector<std::unique_ptr<uint32_t[]>> pixels;
    std::vector<AVFrame*> pictures;
    FrameQueue<uint32_t*> free;
    FrameQueue<Job> jobs;
    FrameQueue<AVFrame*> freePictures;
    FrameQueue<AVFrame*> converted;  // nullptr: the end
    FrameQueue<SoundJob> sound;

    Buffers(size_t count, size_t frameWords, size_t soundCapacity)
        : free(count, Order::Newest), jobs(count), freePictures(count, Order::Newest), converted(count + 1),
          sound(soundCapacity) {
        for (size_t i = 0; i < count; ++i) {
            pixels.push_back(std::make_unique<uint32_t[]>(frameWords));
            free.push(pixels.back().get());
        }
    }
    ~Buffers() {
        for (AVFrame*& p : pictures) {
            av_frame_free(&p);
        }
    }
    // Wakes every thread whatever it waits for.
    void closeAll() {
        jobs.close();
        free.close();
        freePictures.close();
        converted.close();
        sound.close();
    }
};

size_t poolFrames(const VideoSettings& video) {
    const size_t frameBytes = size_t(video.width) * size_t(video.height) * 4;
    return std::clamp<size_t>(poolBytes / std::max<size_t>(frameBytes, 1), 3, maxPoolFrames);
}

}  // namespace

struct Encoder::Pipeline {
    std::string target;
    Muxer muxer;
    VideoEncoder video;
    std::unique_ptr<AudioEncoder> audio;
    Buffers buffers;
    Failure failure;
    std::thread converter;
    std::thread videoWorker;
    std::thread soundWorker;
    bool videoFinished = false;
    bool soundFinished = false;
    int64_t audioEnd = 0;  // the render thread's
    // Where the video ends: set before the end goes into the queues,
    // which order it before the video thread takes the end.
    int64_t videoEnd = 0;
    std::atomic<int64_t> written{0};

    Pipeline(const EncoderSettings& settings, const std::string& muxerPath, const std::string& name,
             const std::atomic<bool>* interrupted)
        : target(name),
          muxer(settings.video.kind, muxerPath, name, interrupted),
          video(settings.video, muxer),
          audio(hasAudio(settings.video.kind) ? std::make_unique<AudioEncoder>(settings.video.kind, settings.audio, muxer)
                                              : nullptr),
          // Audio may run a few seconds ahead; the muxer's interleaving
          // holds its packets until the video catches up.
          buffers(poolFrames(settings.video), size_t(settings.video.width) * size_t(settings.video.height),
                  size_t(settings.video.fps) * 4) {
        for (size_t i = 0; i < poolFrames(settings.video); ++i) {
            buffers.pictures.push_back(video.newPicture());
            buffers.freePictures.push(buffers.pictures.back());
        }
        muxer.start(settings.tags);
    }

    // Runs a thread's loop; a failure stops every thread.
    template <typename Loop>
    void guarded(Loop loop) {
        try {
            if (loop()) {
                return;
            }
        } catch (const HostError& error) {
            failure.record(error);
        }
        buffers.closeAll();
    }

    // True once the end was reached.
    bool convertFrames() {
        while (std::optional<Job> job = buffers.jobs.pop()) {
            if (job->pixels == nullptr) {
                buffers.converted.push(nullptr);
                return true;
            }
            std::optional<AVFrame*> p = buffers.freePictures.pop();
            if (!p) {
                return false;
            }
            video.convert(job->pixels, *p);
            buffers.free.push(job->pixels);
            if (!buffers.converted.push(*p)) {
                return false;
            }
        }
        return false;
    }

    bool encodePictures() {
        while (std::optional<AVFrame*> p = buffers.converted.pop()) {
            if (*p == nullptr) {
                video.flush(videoEnd);
                videoFinished = true;
                return true;
            }
            video.encode(*p);
            written.store(video.picturesEncoded());
            buffers.freePictures.push(*p);
        }
        return false;
    }

    bool encodeSound() {
        while (std::optional<SoundJob> job = buffers.sound.pop()) {
            if (audio != nullptr) {
                audio->add(std::move(job->audio), job->end);
                if (job->last) {
                    audio->finish(job->end);
                }
            }
            if (job->last) {
                soundFinished = true;
                return true;
            }
        }
        return false;
    }

    void start() {
        converter = std::thread([this] { guarded([this] { return convertFrames(); }); });
        // A signal breaks off a write that blocks (a stalled pipe).
        videoWorker = std::thread([this] {
            const InterruptibleThread wake;
            guarded([this] { return encodePictures(); });
        });
        soundWorker = std::thread([this] {
            const InterruptibleThread wake;
            guarded([this] { return encodeSound(); });
        });
    }

    void join() {
        for (std::thread* t : {&converter, &videoWorker, &soundWorker}) {
            if (t->joinable()) {
                t->join();
            }
        }
    }

    [[noreturn]] void rethrow() { failure.rethrow(target); }
};

Encoder::Encoder(const EncoderSettings& settings, const std::string& muxerPath, const std::string& target,
                 const std::atomic<bool>* interrupted)
    : pipeline_(std::make_unique<Pipeline>(settings, muxerPath, target, interrupted)) {
    pipeline_->start();
}

Encoder::~Encoder() { abandon(); }

uint32_t* Encoder::acquireFrame() {
    Pipeline& p = *pipeline_;
    if (p.failure.failed()) {
        p.rethrow();
    }
    std::optional<uint32_t*> pixels = p.buffers.free.pop();
    if (!pixels || p.failure.failed()) {
        p.rethrow();
    }
    return *pixels;
}

void Encoder::submitFrame(uint32_t* pixels, AudioChunk audio, int64_t audioEnd) {
    Pipeline& p = *pipeline_;
    p.audioEnd = std::max(p.audioEnd, audioEnd);
    if (!p.buffers.jobs.push(Job{pixels}) || !p.buffers.sound.push(SoundJob{std::move(audio), p.audioEnd, false}) ||
        p.failure.failed()) {
        p.rethrow();
    }
}

void Encoder::finish() {
    Pipeline& p = *pipeline_;
    p.videoEnd = p.audioEnd;
    if (!p.buffers.jobs.push(Job{}) || !p.buffers.sound.push(SoundJob{{}, p.audioEnd, true})) {
        p.rethrow();
    }
    p.join();
    if (p.failure.failed() || !p.videoFinished || !p.soundFinished) {
        p.rethrow();
    }
    try {
        p.muxer.finish();
    } catch (const HostError& error) {
        p.failure.record(error);
        p.rethrow();
    }
}

void Encoder::abandon() {
    Pipeline& p = *pipeline_;
    if (p.converter.joinable() || p.videoWorker.joinable() || p.soundWorker.joinable()) {
        p.buffers.closeAll();
        p.join();
    }
}

int64_t Encoder::framesWritten() const { return pipeline_->written.load(); }

}  // namespace glimmerdot::host
