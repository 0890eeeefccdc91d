// What the page's frame worker calls: plain C functions over the one web
// host of this module instance. The worker hands over decoded samples and
// the heard position; the module cuts the frame audio, runs the plug-in
// through its descriptor and gives back RGBA pixels for the canvas.
//
// Pointers returned point into the module's memory and stay valid until
// the next call of the same function (memory can grow on any call).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/media/DemoSong.h"
#include "host/media/FrameAudio.h"
#include "host/media/SampleStream.h"
#include "host/media/Settings.h"
#include "host/media/TrackQuery.h"
#include "host/media/ColourConvert.h"
#include "host/web/WebLive.h"
#include "host/web/WebModule.h"
#include "host/web/WebPixels.h"
#include "host/web/WebSettings.h"
#include "host/web/WebTrack.h"
#include "plugin/LinkedState.h"

using namespace glimmerdot;

namespace {

struct WebHost {
    web::WebModule module;
    std::unique_ptr<web::WebTrack> track;
    std::unique_ptr<web::WebTrack> previous;  // kept until the plug-in has the new query
    std::unique_ptr<web::LiveRing> live;      // present while live input is shown
    double liveStartMs = 0.0;
    int64_t exportStartMs = 0;      // of the export's range, while exporting
    int64_t exportStartSample = 0;  // and its first sample
    host::SpectrumAnalyser analyser;
    AudioFrame frame;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> rgba;
    std::vector<uint8_t> yuv;  // the last export frame as render's encoders get it
    std::vector<float> input;  // the worker's staging area for float samples
    std::vector<char> text;    // and for a UTF-8 string
    std::string display;       // gdDisplayString's answer
    std::vector<int16_t> piece;  // gdTrackPiece's converted samples
    int64_t pieceStart = 0;      // and the track frame of the first
};

WebHost& webHost() {
    static WebHost instance;
    return instance;
}

void useTrack(WebHost& h, std::unique_ptr<web::WebTrack> track) {
    h.live.reset();
    h.previous = std::move(h.track);
    h.track = std::move(track);
    web::handQuery(h.module, h.track->query.get());
    h.previous.reset();
}

// The decoded samples in the staging area (gdInput) as the planes of
// `channels` channels of `frames` samples each, one after the other.
std::vector<const float*> stagedPlanes(const WebHost& h, int32_t channels, int32_t frames) {
    std::vector<const float*> planes(static_cast<size_t>(channels));
    for (size_t c = 0; c < planes.size(); ++c) {
        planes[c] = h.input.data() + c * size_t(frames);
    }
    return planes;
}

bool stagedFits(const WebHost& h, int32_t channels, int32_t frames) {
    return channels > 0 && channels <= 64 && frames >= 0 && size_t(frames) * size_t(channels) <= h.input.size();
}

}  // namespace

extern "C" {

// Loads the module (QueryModule); 0 when it has no descriptor. The first
// initialise comes with gdApplySettings, as in render: an extra one would
// move the plug-in's random draws.
EMSCRIPTEN_KEEPALIVE int gdStart() { return web::loadModule(webHost().module) ? 1 : 0; }

// Room for `count` floats, for gdLoadTrack.
EMSCRIPTEN_KEEPALIVE float* gdInput(int32_t count) {
    WebHost& h = webHost();
    h.input.assign(size_t(std::max(count, 0)), 0.0f);
    return h.input.data();
}

// Room for a UTF-8 string of `bytes` bytes and its zero, for gdLoadTrack.
EMSCRIPTEN_KEEPALIVE char* gdText(int32_t bytes) {
    WebHost& h = webHost();
    h.text.assign(size_t(std::max(bytes, 0)) + 1, 0);
    return h.text.data();
}

// The display string render gives a file: "Artist / Title" from its tags,
// the file name without its extension for a blank title, transliterated,
// each line shortened (displayStringFor). The staging area (gdText) holds
// the artist, the title and the file's name, each ended by a zero.
EMSCRIPTEN_KEEPALIVE const char* gdDisplayString() {
    WebHost& h = webHost();
    std::string parts[3];
    size_t at = 0;
    for (std::string& part : parts) {
        const size_t end = std::find(h.text.begin() + std::ptrdiff_t(std::min(at, h.text.size())), h.text.end(), '\0') -
                           h.text.begin();
        if (at < end) {
            part.assign(h.text.data() + at, end - at);
        }
        at = end + 1;
    }
    h.display = host::displayStringFor(parts[0], parts[1], parts[2]);
    return h.display.c_str();
}


// The track from the staging area: `frames` samples of each of `channels`
// channels (planar, as the browser decodes them) at `rate`, converted to
// 44.1 kHz stereo as render converts a file's audio; `display` is "Artist
// / Title" or the file name, in UTF-8; positiveScale as the browser's
// decoder scales 16-bit samples (decoderToFfmpegScale). Returns the
// track's length in sample frames, -1 when the audio cannot be converted.
EMSCRIPTEN_KEEPALIVE double gdLoadTrack(int32_t frames, int32_t channels, int32_t rate, const char* display,
                                        double positiveScale) {
    WebHost& h = webHost();
    if (!stagedFits(h, channels, frames)) {
        return -1;
    }
    std::vector<int16_t> samples;
    const bool converted =
        web::convertWhole(rate, channels, stagedPlanes(h, channels, frames).data(), size_t(frames), positiveScale, samples);
    h.input = {};
    if (!converted) {
        return -1;
    }
    useTrack(h, web::makeTrack(std::move(samples), display != nullptr ? display : ""));
    return double(web::trackLength(*h.track));
}

// A streamed track of `lengthFrames` sample frames (at 44.1 kHz) whose
// pieces come in `channels` channels at `rate`, named `display` (UTF-8,
// from gdText); its samples come with gdTrackPiece. 0 when the audio
// cannot be converted.
EMSCRIPTEN_KEEPALIVE int gdStreamTrack(double lengthFrames, int32_t channels, int32_t rate, const char* display) {
    WebHost& h = webHost();
    if (!(lengthFrames >= 0.0) || lengthFrames > 9.0e15) {
        return 0;
    }
    auto track = web::makeStreamedTrack(int64_t(lengthFrames), display != nullptr ? display : "");
    if (!track->converter.configure(rate, channels)) {
        return 0;
    }
    useTrack(h, std::move(track));
    return 1;
}

// `frames` samples of each channel from the staging area (planar, as for
// gdLoadTrack) at the file's sample frame `start`, converted into the
// streamed track's window; `last` for the track's last piece (the
// resampler gives what it holds back). Returns the number of converted
// frames, which gdPieceSamples and gdPieceStart show; -1 on a bad call.
EMSCRIPTEN_KEEPALIVE int32_t gdTrackPiece(double start, int32_t frames, double positiveScale, int32_t last) {
    WebHost& h = webHost();
    if (h.track == nullptr || h.track->window == nullptr || !(start >= 0.0) || start > 9.0e15 ||
        !stagedFits(h, h.track->converter.channels(), frames)) {
        return -1;
    }
    web::PieceConverter& converter = h.track->converter;
    h.piece.clear();
    h.pieceStart = converter.put(int64_t(start), stagedPlanes(h, converter.channels(), frames).data(), size_t(frames),
                                 positiveScale, h.piece);
    if (last != 0) {
        converter.drain(h.piece);
    }
    const size_t count = h.piece.size() / 2;
    web::putWindow(*h.track->window, h.pieceStart, h.piece.data(), count);
    return int32_t(count);
}

// The last piece's converted samples (interleaved stereo) and the track
// frame of the first of them.
EMSCRIPTEN_KEEPALIVE const int16_t* gdPieceSamples() { return webHost().piece.data(); }
EMSCRIPTEN_KEEPALIVE double gdPieceStart() { return double(webHost().pieceStart); }

// The built-in demo song as the track ("Glimmerdot / Demo"); returns its
// length in sample frames.
EMSCRIPTEN_KEEPALIVE int32_t gdLoadDemo() {
    WebHost& h = webHost();
    useTrack(h, web::makeTrack(host::synthesiseDemoSong(), "Glimmerdot / Demo"));
    return int32_t(h.track->source->lengthSamples());
}

// Live input from now on, named `display` (UTF-8, from gdText) for the
// plug-in; the samples come with gdLivePush. The position counts from
// clockMs.
EMSCRIPTEN_KEEPALIVE int gdLiveStart(const char* display, double clockMs) {
    WebHost& h = webHost();
    // An empty track carries the name and the query; its length is unknown.
    useTrack(h, web::makeTrack({}, display != nullptr ? display : ""));
    h.live = std::make_unique<web::LiveRing>();
    h.liveStartMs = clockMs;
    return 1;
}

// `frames` live samples from the staging area (left, then right).
EMSCRIPTEN_KEEPALIVE int gdLivePush(int32_t frames) {
    WebHost& h = webHost();
    if (h.live == nullptr || frames < 0 || size_t(frames) * 2 > h.input.size()) {
        return 0;
    }
    web::pushLive(*h.live, h.input.data(), h.input.data() + frames, size_t(frames));
    return 1;
}

// The track's interleaved 16-bit samples (the page plays the demo from
// them) and their number of frames.
EMSCRIPTEN_KEEPALIVE const int16_t* gdTrackSamples() {
    WebHost& h = webHost();
    return h.track != nullptr ? h.track->source->samples().data() : nullptr;
}

// The display string the plug-in is given for the track ("" without one).
EMSCRIPTEN_KEEPALIVE const char* gdTrackDisplay() {
    WebHost& h = webHost();
    return h.track != nullptr ? h.track->query->details().displayString.c_str() : "";
}

// One picture at width x height: the audio of the grid frame heard at
// `seconds` (silence without a track, or when `silent`), `clockMs` the
// host's clock for the time stamp. Returns the RGBA pixels.
EMSCRIPTEN_KEEPALIVE const uint32_t* gdRender(int32_t width, int32_t height, double seconds, double clockMs,
                                              int32_t silent) {
    WebHost& h = webHost();
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        return nullptr;
    }
    const size_t count = size_t(width) * size_t(height);
    h.pixels.resize(count);
    h.rgba.resize(count);
    h.frame.timeStamp = int32_t(100000 + int64_t(std::max(clockMs, 0.0)));
    const int64_t n = web::gridFrame(seconds);
    if (h.live != nullptr) {
        web::fillLiveFrame(*h.live, h.analyser, h.frame);
        h.track->query->setPosition(int32_t(std::clamp(clockMs - h.liveStartMs, 0.0, double(INT32_MAX))));
    } else if (h.track != nullptr && silent == 0) {
        web::fillTrackFrame(*h.track, n, h.analyser, h.frame);
        h.track->query->setPosition(int32_t(std::min<int64_t>(n * 1000 / web::gridFps, INT32_MAX)));
    } else {
        std::memset(h.frame.waveform, 0, sizeof h.frame.waveform);
        std::memset(h.frame.spectrum, 0, sizeof h.frame.spectrum);
    }
    web::renderModule(h.module, h.pixels.data(), width, height, width, h.frame);
    web::toCanvasPixels(h.pixels.data(), h.rgba.data(), count);
    return h.rgba.data();
}

// The loudest sample of the last frame's waveform (0 .. 32768): what the
// plug-in heard, for the page's sync check.
EMSCRIPTEN_KEEPALIVE int32_t gdFrameLevel() {
    const AudioFrame& frame = webHost().frame;
    int32_t level = 0;
    for (const auto& channel : frame.waveform) {
        for (const int16_t s : channel) {
            level = std::max(level, s < 0 ? -int32_t(s) : int32_t(s));
        }
    }
    return level;
}

// Export (the export worker's own instance of the module): frames on the
// grid of `fps` from `startSeconds` into the track, as glimmerdot render
// cuts them. 0 when the start lies at or after the track's end.
EMSCRIPTEN_KEEPALIVE int gdExportBegin(double startSeconds) {
    WebHost& h = webHost();
    if (h.track == nullptr || !(startSeconds >= 0.0)) {
        return 0;
    }
    const auto startSample = int64_t(std::llround(startSeconds * host::sampleRate));
    if (startSample >= web::trackLength(*h.track)) {
        return 0;
    }
    if (h.track->window == nullptr) {
        h.track->source->rewind();
        h.track->stream = std::make_unique<host::SampleStream>(*h.track->source, startSample);
    }
    h.exportStartSample = startSample;
    h.exportStartMs = int64_t(std::llround(startSeconds * 1000.0));
    return 1;
}

// Why an export from `startSeconds` has nothing to make (gdExportBegin
// refused it), as render says it for a --start at or after the end.
EMSCRIPTEN_KEEPALIVE const char* gdExportStartProblem(double startSeconds) {
    WebHost& h = webHost();
    const int64_t end = h.track != nullptr ? web::trackLength(*h.track) : -1;
    h.display = host::startPastEndText(std::llround(std::max(startSeconds, 0.0) * host::sampleRate), end);
    return h.display.c_str();
}

// The first sample of frame n at `fps` (render's frame grid), counted from
// the export's start.
EMSCRIPTEN_KEEPALIVE double gdFrameStart(double n, int32_t fps) {
    return n >= 0.0 && fps > 0 ? double(host::frameStartSample(int64_t(n), fps)) : 0.0;
}

// The number of frames of an export from `startSeconds` for
// `durationSeconds` (below 0: to the end of the track) at `fps`, as render
// counts them: every frame whose first sample lies in the range. 0 when
// the range is empty.
EMSCRIPTEN_KEEPALIVE double gdExportFrames(double startSeconds, double durationSeconds, int32_t fps) {
    WebHost& h = webHost();
    if (h.track == nullptr || !(startSeconds >= 0.0) || fps <= 0) {
        return 0;
    }
    const auto startSample = int64_t(std::llround(startSeconds * host::sampleRate));
    int64_t length = web::trackLength(*h.track) - startSample;
    if (durationSeconds >= 0.0) {
        length = std::min(length, std::max<int64_t>(std::llround(durationSeconds * host::sampleRate), 1));
    }
    return double(std::max<int64_t>(host::framesFor(length, fps), 0));
}

// Export frame n at width x height: its audio frame, time stamp and track
// position as render gives them. Returns the plug-in's own pixels (in
// memory blue, green, red, zero: BGRX for a VideoFrame).
EMSCRIPTEN_KEEPALIVE const uint32_t* gdExportFrame(int32_t n, int32_t fps, int32_t width, int32_t height) {
    WebHost& h = webHost();
    if (h.track == nullptr || n < 0 || fps <= 0 || width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        return nullptr;
    }
    h.pixels.resize(size_t(width) * size_t(height));
    if (h.track->window != nullptr) {
        web::fillWindowFrame(*h.track->window, h.exportStartSample + host::frameStartSample(n, fps), h.analyser,
                             h.frame);
        h.frame.timeStamp = host::frameTimeStamp(n, fps);
    } else {
        host::fillAudioFrame(h.frame, n, fps, *h.track->stream, h.analyser);
    }
    h.track->query->setPosition(int32_t(std::min<int64_t>(h.exportStartMs + int64_t(n) * 1000 / fps, INT32_MAX)));
    web::renderModule(h.module, h.pixels.data(), width, height, width, h.frame);
    return h.pixels.data();
}

// The last export frame (of gdExportFrame, at width x height, both even)
// as render hands it to its video encoders: limited-range BT.709 4:2:0,
// the planes Y, Cb, Cr one after the other (I420).
EMSCRIPTEN_KEEPALIVE const uint8_t* gdExportYuv(int32_t width, int32_t height) {
    WebHost& h = webHost();
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0 ||
        h.pixels.size() != size_t(width) * size_t(height)) {
        return nullptr;
    }
    const size_t luma = size_t(width) * size_t(height);
    h.yuv.resize(luma + luma / 2);
    host::PlanarPicture picture;
    picture.y = h.yuv.data();
    picture.u = picture.y + luma;
    picture.v = picture.u + luma / 4;
    picture.yStride = width;
    picture.uStride = width / 2;
    picture.vStride = width / 2;
    host::convertToYuv420(h.pixels.data(), width, 0, height / 2, picture);
    return h.yuv.data();
}

// 1 while the plug-in shows its options panel (for the page's keys).
EMSCRIPTEN_KEEPALIVE int gdPanelOpen() { return linkedState().options.optionsVisible ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE int gdClick(int32_t x, int32_t y) { return web::clickModule(webHost().module, x, y); }

// The panel's settings as the plug-in holds them, packed (WebSettings.h).
EMSCRIPTEN_KEEPALIVE uint32_t gdSettings() { return web::packSettings(web::currentSettings()); }

// Takes the plug-in to packed settings by clicks in a pre-roll at width x
// height with frames of 1/fps s (as render applies its options), then
// starts the intro.
EMSCRIPTEN_KEEPALIVE int gdApplySettings(uint32_t packed, int32_t width, int32_t height, int32_t fps) {
    WebHost& h = webHost();
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || fps <= 0) {
        return 0;
    }
    h.pixels.resize(size_t(width) * size_t(height));
    host::applySettings(*h.module.descriptor, web::unpackSettings(packed), width, height, 1000.0 / fps, h.pixels);
    return 1;
}

}  // extern "C"
