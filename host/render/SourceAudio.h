// The source's own audio on its way to the output: the decoder hands
// every frame and packet it reads to a SourceAudioTap, which keeps what
// lies inside the rendered range (from its start on; the end is cut by
// the audio encoder, which learns it frame by frame) until the render
// loop passes it to the encoder with the frame's picture.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/media/Decoder.h"

struct AVCodecParameters;

namespace glimmerdot::host {

struct FrameFree {
    void operator()(AVFrame* frame) const;
};
struct PacketFree {
    void operator()(AVPacket* packet) const;
};
struct CodecContextFree {
    void operator()(AVCodecContext* codec) const;
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;

// A decoded frame whose first `skip` samples lie before the range.
struct SourceFrame {
    FramePtr frame;
    int skip = 0;
};

// Audio for the encoder: decoded frames to encode, or packets to copy,
// whose times are counted from the range's start in the stream's own
// time base.
struct AudioChunk {
    std::vector<SourceFrame> frames;
    std::vector<PacketPtr> packets;
};

// --audio: encode the source's samples with the container's codec, or
// copy the source's stream as it is.
enum class AudioMode { Encode, Copy };

// The source's audio as the encoder sets up for it.
struct OutputAudioSource {
    AudioMode mode = AudioMode::Encode;
    // The decoder's output: rate, channels (a native channel mask, or 0
    // for the default order of that many), FFmpeg sample format, bits.
    int sampleRate = 44100;
    int channels = 2;
    uint64_t channelMask = 0;
    int sampleFormat = 1;  // AV_SAMPLE_FMT_S16
    int bits = 16;
    // With AudioMode::Copy: the stream's parameters and time base.
    const AVCodecParameters* copyParameters = nullptr;
    int timeBaseNum = 1;
    int timeBaseDen = 44100;
};

// The description of a decoder's stream; and of the demo song: 44.1 kHz
// stereo 16-bit.
OutputAudioSource describeSourceAudio(const FileDecoder& decoder, AudioMode mode);
OutputAudioSource demoSourceAudio();

class SourceAudioTap final : public DecodedAudioSink {
public:
    // `startSample`: the range's start in 44.1 kHz samples. `stream`: the
    // stream whose packets arrive (for copying); nullptr for the demo.
    SourceAudioTap(int64_t startSample, AudioMode mode, const AVStream* stream);

    void audioFrame(const AVFrame& frame, double startSeconds) override;
    void audioPacket(const AVPacket& packet) override;
    // The demo song's samples: interleaved 44.1 kHz stereo, from the
    // range's start on.
    void addSamples(const int16_t* samples, int64_t count);

    // What arrived since the last call.
    AudioChunk take();

private:
    double startSeconds_;
    AudioMode mode_;
    const AVStream* stream_;
    int64_t shift_ = -1;  // subtracted from the packets' times; -1: not yet known
    AudioChunk pending_;
};

}  // namespace glimmerdot::host
