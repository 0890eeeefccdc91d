// Decoding an audio file with the FFmpeg libraries: every format they
// read, including the audio track of a video file, resampled to 44.1 kHz
// stereo 16-bit (mono is duplicated into both channels). The input is a
// local path (opened as a file whatever characters its name holds, a
// pipe or FIFO included) or "-" for standard input.
#pragma once

#include <memory>
#include <string>

#include "host/media/AudioSource.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace glimmerdot::host {

// Sees the source's own audio as it is read, before any conversion: what
// render's output audio is made from.
class DecodedAudioSink {
public:
    virtual ~DecodedAudioSink() = default;
    // A decoded frame; startSeconds: where it begins in the track.
    virtual void audioFrame(const AVFrame& frame, double startSeconds) = 0;
    // A packet of the audio stream as the demuxer read it.
    virtual void audioPacket(const AVPacket& packet) = 0;
};

class FileDecoder final : public AudioSource {
public:
    // Opens the file and its best audio stream; throws HostError naming
    // the file when it is missing, unreadable, not a media file or has no
    // audio. A damaged or cut-off stream decodes as far as it can and
    // says so in damage(); with `strict` the damage throws HostError
    // instead, as soon as it is found.
    explicit FileDecoder(const std::string& path, bool strict = false);
    ~FileDecoder() override;

    const std::string& name() const override { return name_; }
    const TrackTags& tags() const override { return tags_; }
    int64_t lengthSamples() const override { return lengthSamples_; }
    bool read(std::vector<int16_t>& samples, int64_t wanted) override;
    bool lengthIsEstimate() const override { return lengthSamples_ > 0 && !lengthTrusted_; }
    int64_t position() const override { return position_; }
    SeekResult seek(int64_t sample, const std::atomic<bool>* interrupted) override;
    std::string damage() const override;

    // The container's name for the format, for messages.
    std::string formatName() const;

    // The audio stream and its decoder, as opened.
    const AVStream* audioStream() const;
    const AVCodecContext* audioCodec() const;
    // Receives every decoded frame and every packet read from here on.
    void setAudioSink(DecodedAudioSink* sink) { sink_ = sink; }

private:
    struct Streams;
    bool pull();
    void appendFrame();
    int place();
    void configureResampler();
    void noteDamagedPacket(int error);
    void endOfStream();
    void resetDecoding();
    bool jump(int64_t target, int64_t from);
    void skipPackets(int64_t target, int64_t from);
    SeekResult settle(int64_t target, const std::atomic<bool>* interrupted);
    int64_t packetTimeToSamples(int64_t ts) const;
    int64_t samplesToStreamTime(int64_t samples) const;

    std::string path_;
    std::string name_;
    bool strict_ = false;
    bool seekable_ = false;
    TrackTags tags_;
    int64_t lengthSamples_ = -1;
    bool lengthTrusted_ = false;  // false when estimated from the bit rate

    // The output timeline: sample position_ is pending_[0], the next one
    // a read hands out.
    std::vector<int16_t> pending_;
    int64_t position_ = 0;
    int64_t decodedSamples_ = 0;
    // The stream's time stamp of output sample 0, from the first frame
    // decoded from the start; where a jump lands follows from it.
    int64_t originTs_ = INT64_MIN;
    bool firstFrameSeen_ = false;
    bool locating_ = false;       // after a jump: the next frame's time stamp places the timeline
    bool overshot_ = false;       // a jump landed after the sample it was for
    bool fromStart_ = false;      // the jump went back to the start: a frame without time stamp is the first
    bool prerolling_ = false;     // between a jump and its sample: decoder errors are the jump's, not damage
    int64_t locateTarget_ = 0;
    int64_t skipPacketsBefore_ = INT64_MIN;  // stream time: packets ending before it are dropped undecoded
    int64_t lastPacketTs_ = INT64_MIN;
    int64_t streamEndTs_ = INT64_MIN;  // the end of the last packet read

    // Damage found so far.
    int64_t packets_ = 0;
    int64_t damagedPackets_ = 0;
    int64_t firstDamageSample_ = -1;
    std::string readFailure_;      // why reading stopped early, with where
    std::string truncation_;       // the stream ends before its header says
    std::string waveShortfall_;    // a WAV file shorter than its header

    bool inputEnded_ = false;
    bool ended_ = false;
    DecodedAudioSink* sink_ = nullptr;
    double sinkSeconds_ = 0.0;  // where the next frame for the sink begins
    std::unique_ptr<Streams> streams_;
};

// The byte for an FFmpeg error code as a short lower-case reason.
std::string ffmpegReason(int error);

}  // namespace glimmerdot::host
