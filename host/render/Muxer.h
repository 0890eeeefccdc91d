// The output file of a render as FFmpeg's muxer writes it: set up for an
// output kind, streams added by the encoders, packets written under a
// lock (the video and audio threads share it), the source's tags copied
// into the container's metadata.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "host/media/AudioSource.h"
#include "host/render/OutputTarget.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace glimmerdot::host {

class Muxer {
public:
    // Sets up the muxer for `kind` writing to `path`; `target` is the
    // name errors carry. Writing stops as soon as *interrupted is true.
    // Throws HostError.
    Muxer(OutputKind kind, const std::string& path, const std::string& target, const std::atomic<bool>* interrupted);
    ~Muxer();
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    AVStream* addStream();
    // Whether the encoders must put their headers in the stream's
    // parameters instead of in the packets.
    bool globalHeader() const;
    const std::string& target() const { return target_; }

    // Opens the file and writes the header with the title, artist,
    // album, date and track.
    void start(const TrackTags& tags);
    // Writes a packet of `stream` whose times are in the stream's time
    // base; thread-safe.
    void write(AVPacket* packet);
    // Writes the end of the file and closes it.
    void finish();

private:
    OutputKind kind_;
    std::string path_;
    std::string target_;
    AVFormatContext* context_ = nullptr;
    std::mutex mutex_;
};

// Sends a frame (nullptr: the end) to an encoder and writes every packet
// it gives back into `stream`; `what` names the failure.
void encodeAndWrite(Muxer& muxer, AVCodecContext* codec, AVStream* stream, AVPacket* packet, AVFrame* frame,
                    const char* what);

// FFmpeg's muxer for an output kind.
const char* muxerName(OutputKind kind);

// A failed FFmpeg call as a HostError for `target`: "WHAT: REASON".
[[noreturn]] void throwWriteError(const std::string& target, const std::string& what, int error);

}  // namespace glimmerdot::host
