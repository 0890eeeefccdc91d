// The render loop.
//
// One thread renders: it decodes as far as the next frame needs, builds
// the frame's audio, runs the plug-in straight into a buffer of the
// encoder's pool and hands the buffer over. Which frames belong to the
// video follows from the range's length L in samples: frame n is rendered
// while its first sample, round(n * 44100 / F), lies inside the range.
// The audio track is the whole range, exactly L samples: the last frame's
// share of it may be shorter than the others', and the picture lasts to
// its end, so that the video is as long as its sound.
#include "host/render/RenderCommand.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>

#include "host/media/Decoder.h"
#include "host/media/DemoSong.h"
#include "host/render/AudioEncoder.h"
#include "host/render/Encoder.h"
#include "host/media/FrameAudio.h"
#include "host/media/Interrupt.h"
#include "host/render/OutputTarget.h"
#include "host/render/Progress.h"
#include "host/render/SourceAudio.h"
#include "host/render/VideoCodec.h"
#include "host/media/SettingRows.h"
#include "host/media/SharedInfoWriter.h"
#include "host/media/Spectrum.h"
#include "host/media/TrackQuery.h"
#include "plugin/RenderThreads.h"

namespace glimmerdot::host {

namespace {

constexpr int32_t minimumSide = 16;
constexpr int32_t maximumSide = 8192;

std::string sizeText(int32_t width, int32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

int64_t secondsToSamples(double seconds) { return int64_t(std::llround(seconds * sampleRate)); }

// First and second line of the shared block: the display string split as
// the plug-in splits the query's, at the first " / ".
std::pair<std::string, std::string> splitDisplay(const std::string& display) {
    const size_t at = display.find(" / ");
    if (at == std::string::npos) {
        return {display, ""};
    }
    return {display.substr(0, at), display.substr(at + 3)};
}

// What an interrupted render leaves behind, filled in as it goes.
struct Outcome {
    int64_t streamFrames = 0;  // frames of a Y4M stream written whole
};

// The one line an interrupted render ends with: nothing of a file output
// is left, a stream keeps what went out.
void reportInterruption(const RenderOptions& o, const Outcome& outcome) {
    std::string reason = "interrupted; nothing was written";
    if (outputKindFor(o.output) == OutputKind::Y4mStream) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "interrupted after %lld whole frames (%.2f s) of the Y4M stream; it may end with part of the next",
                      static_cast<long long>(outcome.streamFrames), double(outcome.streamFrames) / o.fps);
        reason = text;
    }
    std::fprintf(stderr, "glimmerdot: %s: %s\n", o.output == "-" ? "standard output" : o.output.c_str(),
                 reason.c_str());
}

int render(const RenderOptions& o, const ModuleDescriptor& module, Outcome& outcome);

bool takesCodec(OutputKind kind) { return kind != OutputKind::PngSequence && !isY4m(kind); }

// The video codec of the render: the one asked for or the container's.
VideoCodec renderCodec(const RenderOptions& o) {
    const OutputKind kind = outputKindFor(o.output);
    std::optional<VideoCodec> asked;
    if (!o.codec.empty()) {
        asked = parseVideoCodec(o.codec);
        if (!asked) {
            throw HostError("--codec " + o.codec, "must be one of h264, hevc, vp9, av1");
        }
        if (!takesCodec(kind)) {
            throw HostError("--codec " + o.codec, std::string(describe(kind)) + " output takes no --codec");
        }
    }
    return takesCodec(kind) ? chooseVideoCodec(kind, asked) : VideoCodec::H264;
}

}  // namespace

void checkRenderOptions(const RenderOptions& o) {
    const OutputKind kind = outputKindFor(o.output);
    const VideoCodec codec = renderCodec(o);
    if (o.width < minimumSide || o.height < minimumSide || o.width > maximumSide || o.height > maximumSide) {
        throw HostError("--size " + sizeText(o.width, o.height), "width and height must lie between " +
                                                                     std::to_string(minimumSide) + " and " +
                                                                     std::to_string(maximumSide));
    }
    if (isYuv420(kind) && (o.width % 2 != 0 || o.height % 2 != 0)) {
        const std::string video = takesCodec(kind) ? std::string(codecInfo(codec).label) + " in " + describe(kind)
                                                   : std::string(describe(kind)) + " output";
        throw HostError("--size " + sizeText(o.width, o.height),
                        "width and height must be even for " + video + " (yuv420p)");
    }
    if (o.fps < 1 || o.fps > 240) {
        throw HostError("--fps " + std::to_string(o.fps), "must lie between 1 and 240");
    }
    if (!(o.start >= startLimits.low) || o.start > startLimits.high) {
        throw HostError("--start", "must be a number of seconds " + describeLimits(startLimits));
    }
    if (o.duration && (!(*o.duration > durationLimits.low) || *o.duration > durationLimits.high)) {
        throw HostError("--duration", "must be a number of seconds " + describeLimits(durationLimits));
    }
    if (takesCodec(kind)) {
        checkPictureLimit(codec, o.width, o.height);
    }
    if (o.crf) {
        const CodecInfo& info = codecInfo(codec);
        if (*o.crf < 0 || *o.crf > info.crfMax) {
            throw HostError("--crf " + std::to_string(*o.crf), std::string("must lie between 0 and ") +
                                                                  std::to_string(info.crfMax) + " for " + info.label);
        }
    }
    if (findPreset(o.preset) == nullptr) {
        std::string names;
        for (const PresetRow& row : presetTable()) {
            names += std::string(names.empty() ? "" : ", ") + row.name;
        }
        throw HostError("--preset " + o.preset, "must be one of " + names);
    }
    if (o.audio != "encode" && o.audio != "copy") {
        throw HostError("--audio " + o.audio, "must be encode or copy");
    }
    if (o.audio == "copy" && o.demo) {
        throw HostError("--audio copy", "the demo song has no stream to copy; leave out --audio copy");
    }
    if (o.audio == "copy" && !hasAudio(kind)) {
        throw HostError("--audio copy", std::string(describe(kind)) + " output carries no sound");
    }
    if (o.encoderThreads < threadLimits.low || o.encoderThreads > threadLimits.high) {
        throw HostError("--threads " + std::to_string(o.encoderThreads),
                        "must be a whole number " + describeLimits(threadLimits) + " (0: as many as the machine has)");
    }
    if (o.pictureThreads < 0 || o.pictureThreads > maxPictureThreads) {
        throw HostError("--picture-threads " + std::to_string(o.pictureThreads),
                        "must be a whole number between 0 and " + std::to_string(maxPictureThreads));
    }
    if (!(o.panel.zoomSpeed >= 0.0 && o.panel.zoomSpeed <= 1.0)) {
        throw HostError("--zoom-speed", "must lie between 0 and 1");
    }
}

int runRender(const RenderOptions& o, const ModuleDescriptor& module) {
    // A signal breaks off whatever this thread blocks in, so that it sees
    // the flag.
    const InterruptibleThread wake;
    Outcome outcome;
    try {
        const int status = render(o, module, outcome);
        if (status != 0) {
            reportInterruption(o, outcome);
        }
        return status;
    } catch (const HostError&) {
        // A failure that the interrupt caused (a write broken off) is the
        // interrupt.
        if (!interruptRequested().load()) {
            throw;
        }
        reportInterruption(o, outcome);
        return 128 + interruptSignal();
    }
}

namespace {

int render(const RenderOptions& o, const ModuleDescriptor& module, Outcome& outcome) {
    checkRenderOptions(o);
    const OutputKind kind = outputKindFor(o.output);
    if (kind == OutputKind::Y4mStream && ::isatty(STDOUT_FILENO)) {
        throw HostError("-", "standard output is a terminal; pipe the Y4M stream into another program");
    }
    // Warnings come before the render: they concern the whole of it.
    std::vector<std::string> warnings;
    if (const std::string memory = memoryWarning(renderCodec(o), takesCodec(kind), o.width, o.height, availableMemory());
        !memory.empty()) {
        warnings.push_back("--size " + sizeText(o.width, o.height) + ": " + memory);
    }
    if (!o.demo) {
        checkOutputIsNotInput(o.output, kind, o.input);
    }
    const std::atomic<bool>& interrupted = interruptRequested();
    const auto began = std::chrono::steady_clock::now();

    const VideoCodec codec = renderCodec(o);
    const AudioMode audioMode = o.audio == "copy" ? AudioMode::Copy : AudioMode::Encode;
    std::unique_ptr<AudioSource> source;
    FileDecoder* file = nullptr;
    if (o.demo) {
        source = std::make_unique<DemoSong>();
    } else {
        auto decoder = std::make_unique<FileDecoder>(o.input, o.strict);
        file = decoder.get();
        source = std::move(decoder);
        if (audioMode == AudioMode::Copy) {
            checkAudioCopy(kind, *describeSourceAudio(*file, audioMode).copyParameters, o.input);
        } else if (hasAudio(kind)) {
            if (const std::string mixdown = audioMixdown(kind, describeSourceAudio(*file, audioMode), o.input);
                !mixdown.empty()) {
                warnings.push_back(o.input + ": " + mixdown);
            }
        }
    }
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "glimmerdot: warning: %s\n", warning.c_str());
    }
    // The length a header states may be a guess: a start after it is
    // refused only once decoding finds the end before the start.
    const int64_t startSample = secondsToSamples(o.start);
    // The output's sound is made from the source's own samples (or
    // packets), which the decoder hands to the tap as it reads them.
    SourceAudioTap tap(startSample, audioMode, file != nullptr ? file->audioStream() : nullptr);
    if (file != nullptr && hasAudio(kind)) {
        file->setAudioSink(&tap);
    }
    const int64_t trackLength = source->lengthSamples();
    const int64_t wanted = o.duration ? std::max<int64_t>(secondsToSamples(*o.duration), 1) : -1;
    int64_t expected = trackLength > startSample ? trackLength - startSample : -1;
    const bool estimated = expected > 0 && source->lengthIsEstimate() && (wanted < 0 || expected < wanted);
    if (wanted > 0) {
        expected = expected > 0 ? std::min(expected, wanted) : wanted;
    }
    const int64_t expectedFrames = framesFor(expected, o.fps);

    OutputFiles files(o.output, kind, o.overwrite, expectedFrames);
    SampleStream samples(*source, startSample, &interrupted);
    if (samples.interrupted()) {
        files.discard();
        return 128 + interruptSignal();
    }

    TrackDetails details;
    details.displayString = displayStringFor(source->tags().artist, source->tags().title, source->name());
    details.lengthMs = trackLength > 0 ? int32_t(std::min<int64_t>(trackLength * 1000 / sampleRate, INT32_MAX)) : 0;
    TrackQuery query(details);
    // The plug-in keeps the query pointer and, with Track Info on, a view
    // of this run's own shared block: the pointer is taken back and the
    // block's names removed when the run ends.
    const OwnSharedInfoNames ownNames;
    struct Release {
        const ModuleDescriptor& module;
        ~Release() { module.receiveQuery(nullptr); }
    } release{module};
    std::optional<SharedInfoWriter> shared;
    const auto [firstLine, secondLine] = splitDisplay(details.displayString);
    if (o.sharedInfo) {
        shared.emplace(ownNames.names());
        shared->write(firstLine, secondLine, uint32_t(details.lengthMs), 0);
    } else {
        module.receiveQuery(&query);
    }

    // The encoder sets up (x264 starts its threads) while the settings
    // pre-roll runs, at the video's size, so that the video starts with
    // the intro.
    EncoderSettings encoding;
    encoding.video.kind = kind;
    encoding.video.codec = codec;
    encoding.video.width = o.width;
    encoding.video.height = o.height;
    encoding.video.fps = o.fps;
    encoding.video.crf = o.crf.value_or(-1);
    encoding.video.preset = o.preset;
    encoding.video.threads = o.encoderThreads;
    encoding.audio = file != nullptr ? describeSourceAudio(*file, audioMode) : demoSourceAudio();
    encoding.tags = source->tags();
    std::future<std::unique_ptr<Encoder>> opening = std::async(std::launch::async, [&] {
        return std::make_unique<Encoder>(encoding, files.muxerPath(), o.output, &interrupted);
    });
    // This thread draws every picture, the pre-roll's too.
    setRenderThreads(o.pictureThreads);
    {
        std::vector<uint32_t> scratch(size_t(o.width) * size_t(o.height));
        applySettings(module, o.panel, o.width, o.height, 1000.0 / o.fps, scratch);
    }
    const std::unique_ptr<Encoder> opened = opening.get();
    Encoder& encoder = *opened;
    // However the render ends, what reached a stream is known once the
    // encoder's threads have stopped.
    struct Count {
        Outcome& outcome;
        Encoder& encoder;
        ~Count() {
            encoder.abandon();
            outcome.streamFrames = encoder.framesWritten();
        }
    } count{outcome, encoder};
    if (interrupted.load()) {
        encoder.abandon();
        files.discard();
        return 128 + interruptSignal();
    }
    Progress progress(stderr, o.quiet, expectedFrames);
    progress.setTotal(expectedFrames, estimated);
    bool totalKnown = false;
    SpectrumAnalyser spectrum;
    AudioFrame frame{};
    const int64_t startMs = startSample * 1000 / sampleRate;

    int64_t n = 0;
    int64_t soundEnd = 0;  // where the range's sound reaches, in samples
    for (;; ++n) {
        if (interrupted.load()) {
            progress.interrupt();
            encoder.abandon();
            files.discard();
            return 128 + interruptSignal();
        }
        // Frame n belongs to the video while its first sample lies inside
        // the range.
        const int64_t first = frameStartSample(n, o.fps);
        if (n > 0 && wanted > 0 && first >= wanted) {
            break;
        }
        samples.fill(first + spectrumWindow);
        if (samples.ended() && samples.decoded() <= first) {
            if (n == 0 && startSample > 0) {
                char text[96];
                std::snprintf(text, sizeof text, "the start, %.2f s, is the end of the track; nothing is left to render",
                              o.start);
                throw HostError(source->name(), text);
            }
            if (n == 0) {
                throw HostError(source->name(), "has no audio in the rendered range");
            }
            break;
        }
        // The frame's sound, up to the end of the range where it ends
        // inside the frame.
        const int64_t next = frameStartSample(n + 1, o.fps);
        samples.fill(next);
        int64_t end = wanted > 0 ? std::min(next, wanted) : next;
        if (samples.ended()) {
            end = std::min(end, samples.decoded());
            if (!totalKnown) {
                // The end is known now: the total is no longer a guess.
                const int64_t length = wanted > 0 ? std::min(wanted, samples.decoded()) : samples.decoded();
                progress.setTotal(framesFor(length, o.fps), false);
                totalKnown = true;
            }
        }

        fillAudioFrame(frame, n, o.fps, samples, spectrum);
        if (file == nullptr && hasAudio(kind)) {
            // The demo song's samples are its own.
            std::vector<int16_t> chunk(size_t(end - first) * channels);
            samples.copy(first, end - first, chunk.data());
            tap.addSamples(chunk.data(), end - first);
        }
        const int32_t positionMs = int32_t(std::min<int64_t>(startMs + n * 1000 / o.fps, INT32_MAX));
        query.setPosition(positionMs);
        if (shared) {
            shared->write(firstLine, secondLine, uint32_t(details.lengthMs), uint32_t(positionMs));
        }

        uint32_t* pixels = encoder.acquireFrame();
        module.render(pixels, o.width, o.height, o.width, &frame);
        encoder.submitFrame(pixels, tap.take(), end);
        soundEnd = end;
        samples.release(first);
        progress.update(n + 1);
    }

    encoder.finish();
    files.commit(n);
    // A damaged input renders as far as it decodes; the user hears of it
    // even with --quiet.
    if (const std::string damage = source->damage(); !damage.empty()) {
        progress.interrupt();
        std::fprintf(stderr, "glimmerdot: warning: %s: %s; the video has what decodes\n", source->name().c_str(),
                     damage.c_str());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // A video with sound lasts as long as its sound; frames alone, whole
    // frames.
    const double videoSeconds = hasAudio(kind) ? double(soundEnd) / sampleRate : double(n) / o.fps;
    char figures[160];
    std::snprintf(figures, sizeof figures, ": %s (%.2f s) at %s, %d fps, in %.1f s (%.1fx real time)",
                  countOf(n, "frame").c_str(), videoSeconds, sizeText(o.width, o.height).c_str(), o.fps, seconds,
                  seconds > 0.0 ? videoSeconds / seconds : 0.0);
    progress.finish(n, "wrote " + (o.output == "-" ? std::string("standard output") : o.output) + figures);
    return 0;
}

}  // namespace

}  // namespace glimmerdot::host
