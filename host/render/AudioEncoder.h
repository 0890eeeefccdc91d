// The audio side of the output: the source's own samples encoded with the
// container's codec at the source's rate and channel layout where the
// codec takes them (Opus runs at 48 kHz; AAC at up to 96 kHz), or the
// source's stream copied as it is. Either way the output's sound lasts
// exactly as long as the range's audio, which grows frame by frame.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "host/render/Muxer.h"
#include "host/render/SourceAudio.h"

struct AVAudioFifo;
struct AVCodecContext;
struct SwrContext;

namespace glimmerdot::host {

class AudioEncoder {
public:
    AudioEncoder(OutputKind kind, const OutputAudioSource& source, Muxer& muxer);
    ~AudioEncoder();
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;

    // Takes the chunk and writes what lies before `end`, the range's
    // audio so far in 44.1 kHz samples; keeps the rest.
    void add(AudioChunk chunk, int64_t end);
    // Writes the rest up to `end` exactly, silence past the source's end,
    // and flushes the encoder.
    void finish(int64_t end);

    // The output's rate and channels, for tests and messages.
    int outputRate() const { return outRate_; }

private:
    void convert(const SourceFrame& frame);
    void configureResampler(const AVFrame& frame);
    void reserve(int room);
    void drainResampler();
    void encodeUpTo(int64_t limit, bool atEnd);
    void send(AVFrame* frame);
    void writeCopies(int64_t end, bool atEnd);

    struct FifoFree {
        void operator()(AVAudioFifo* fifo) const;
    };
    struct ResamplerFree {
        void operator()(SwrContext* resampler) const;
    };
    struct SamplesFree {
        void operator()(uint8_t** samples) const;
    };

    Muxer& muxer_;
    AudioMode mode_;
    AVStream* stream_ = nullptr;
    // Freed by their owners however the constructor ends.
    PacketPtr packet_;
    // Encoding.
    CodecContextPtr codec_;
    std::unique_ptr<SwrContext, ResamplerFree> resampler_;
    int inRate_ = 0;
    int inFormat_ = -1;
    uint64_t inMask_ = 0;
    int inChannels_ = 0;
    std::unique_ptr<AVAudioFifo, FifoFree> fifo_;
    FramePtr sound_;
    std::unique_ptr<uint8_t*, SamplesFree> resampled_;
    int resampledRoom_ = 0;
    int frameSize_ = 1024;
    bool shortLastFrame_ = false;
    int outRate_ = 44100;
    int64_t pts_ = 0;  // samples sent to the encoder
    // Copying: packets not yet known to lie inside the range.
    std::deque<PacketPtr> copies_;
    int timeBaseNum_ = 1;
    int timeBaseDen_ = 44100;
};

// What becomes of the source's channels in the container's codec: "" when
// it takes them all, else the warning to give ("9 channels: FLAC takes at
// most 8; the sound is mixed down to 7.1"). Throws HostError naming
// `input` when they cannot be mixed down (channels without positions).
std::string audioMixdown(OutputKind kind, const OutputAudioSource& source, const std::string& input);

// Refuses --audio copy when the container cannot hold the source's codec,
// naming the outputs that can. Throws HostError.
void checkAudioCopy(OutputKind kind, const AVCodecParameters& parameters, const std::string& input);

}  // namespace glimmerdot::host
