// The video side of the output: the encoder chosen for the output kind
// and codec, set up with the preset, quality and threads, its stream in
// the muxer, and the pictures it takes (yuv420p, or RGB24 for PNG).
//
// In the four containers the last frame lasts to the end of the sound,
// which may fall inside the frame's interval: the stream's time base is
// fine enough to hold both the frames' times and the sound's end (MP4 and
// MOV take it; Matroska and WebM count milliseconds), and the packets of
// the last frame sent are held until the end is known.
#pragma once

#include <cstdint>
#include <vector>

#include "host/render/Muxer.h"
#include "host/render/SourceAudio.h"
#include "host/render/VideoCodec.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace glimmerdot::host {

struct VideoSettings {
    OutputKind kind = OutputKind::Mp4;
    VideoCodec codec = VideoCodec::H264;  // for the four containers
    int32_t width = 1280;
    int32_t height = 720;
    int32_t fps = 30;
    int crf = -1;                      // -1: the codec's default
    std::string preset = defaultPreset;
    int threads = 0;                   // 0: as many as the machine has
};

// The encoder's threads for a setting of 0.
int machineThreads();

class VideoEncoder {
public:
    VideoEncoder(const VideoSettings& settings, Muxer& muxer);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // A picture of the encoder's size and format.
    AVFrame* newPicture() const;
    // Converts 0x00RRGGBB words (pitch = width) into the picture.
    void convert(const uint32_t* pixels, AVFrame* picture) const;
    // Encodes the next picture and writes what comes out.
    void encode(AVFrame* picture);
    // Sends the end and writes the rest; in a container the last frame
    // lasts to `endSample`, the end of the sound in 44.1 kHz samples
    // from the range's start (when that lies after the frame's start).
    void flush(int64_t endSample);
    int64_t picturesEncoded() const { return pts_; }

private:
    void send(AVFrame* picture);
    void writeHeld();
    void lastFrameLastsTo(int64_t endSample);

    VideoSettings settings_;
    Muxer& muxer_;
    // Freed by their owners however the constructor ends.
    CodecContextPtr codec_;
    AVStream* stream_ = nullptr;
    PacketPtr packet_;
    int64_t pts_ = 0;
    bool flushed_ = false;
    bool holdsLast_ = false;         // a container: the last frame's packets wait for the end
    std::vector<PacketPtr> held_;    // in the stream's time base, in decoding order
};

// The ticks a second of a container's video stream at `fps`: the fewest
// that count both whole frames and 44.1 kHz samples, lcm(fps, 44100).
int32_t videoTimeScale(int32_t fps);

}  // namespace glimmerdot::host
