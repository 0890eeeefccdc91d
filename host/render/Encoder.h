// Encoding the rendered frames and the music into the output, with the
// FFmpeg libraries, on a thread of its own: the render thread hands over
// each finished frame and the samples of its interval and goes on with
// the next while this one converts, encodes and writes (the video
// encoders run their own threads behind it).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/render/OutputTarget.h"

namespace glimmerdot::host {

struct EncoderSettings {
    OutputKind kind = OutputKind::Mp4;
    int32_t width = 1280;
    int32_t height = 720;
    int32_t fps = 30;
    int crf = -1;                      // -1: the codec's default below
    std::string preset = "veryfast";  // x264 preset name; mapped for VP9
};

constexpr int defaultX264Crf = 20;
constexpr int defaultVp9Crf = 32;

// The x264 preset names, fastest first.
const std::vector<std::string>& presetNames();

class Encoder {
public:
    // Opens the muxer on `muxerPath` and sets up the encoders; `target` is
    // the name used in errors. A write is abandoned as soon as
    // *interrupted becomes true. Throws HostError.
    Encoder(const EncoderSettings& settings, const std::string& muxerPath, const std::string& target,
            const std::atomic<bool>* interrupted);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // A free frame buffer of width x height 0x00RRGGBB words (pitch =
    // width); waits while every buffer is in the encoder's hands. Throws
    // HostError when encoding has failed.
    uint32_t* acquireFrame();
    // Hands a buffer from acquireFrame back with the frame's audio: its
    // interleaved 44.1 kHz stereo samples.
    void submitFrame(uint32_t* pixels, std::vector<int16_t> audio);
    // Flushes the encoders and writes the end of the file. Throws
    // HostError.
    void finish();
    // Stops the encoder thread without finishing the file.
    void abandon();

    int64_t framesWritten() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace glimmerdot::host
