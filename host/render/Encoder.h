// Encoding the rendered frames and the music into the output, with the
// FFmpeg libraries, on threads of their own: the render thread hands over
// each finished frame and the audio of its interval and goes on with the
// next while a converter thread turns the pixels into the codec's
// pictures, a video thread feeds them to the encoder and an audio thread
// encodes (or copies) the sound. The video encoders run their own
// threads behind it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "host/media/AudioSource.h"
#include "host/render/SourceAudio.h"
#include "host/render/VideoEncoder.h"

namespace glimmerdot::host {

struct EncoderSettings {
    VideoSettings video;
    OutputAudioSource audio;  // unused without sound (PNG, Y4M)
    TrackTags tags;           // copied into the container
};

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
    // Hands a buffer from acquireFrame back with the source audio that
    // arrived meanwhile; `audioEnd` is where the video's sound reaches
    // now, in 44.1 kHz samples from the range's start.
    void submitFrame(uint32_t* pixels, AudioChunk audio, int64_t audioEnd);
    // Flushes the encoders, the sound cut at the last audioEnd and the
    // last frame lasting to it, and writes the end of the file. Throws
    // HostError.
    void finish();
    // Stops the encoder threads without finishing the file.
    void abandon();

    int64_t framesWritten() const;

private:
    struct Pipeline;
    std::unique_ptr<Pipeline> pipeline_;
};

}  // namespace glimmerdot::host
