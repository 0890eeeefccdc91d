// Decoding an audio file with the FFmpeg libraries: every format they
// read, including the audio track of a video file, resampled to 44.1 kHz
// stereo 16-bit (mono is duplicated into both channels).
#pragma once

#include <memory>
#include <string>

#include "host/media/AudioSource.h"

namespace glimmerdot::host {

class FileDecoder final : public AudioSource {
public:
    // Opens the file and its best audio stream; throws HostError naming
    // the file when it is missing, unreadable, not a media file or has no
    // audio.
    explicit FileDecoder(const std::string& path);
    ~FileDecoder() override;

    const std::string& name() const override { return path_; }
    const TrackTags& tags() const override { return tags_; }
    int64_t lengthSamples() const override { return lengthSamples_; }
    bool read(std::vector<int16_t>& samples, int64_t wanted) override;

    // The container's name for the format, for messages.
    std::string formatName() const;

private:
    struct Streams;
    bool pull(std::vector<int16_t>& samples);
    void appendFrame(std::vector<int16_t>& samples);
    void configureResampler();
    void checkDamage(bool atEnd) const;

    std::string path_;
    TrackTags tags_;
    int64_t lengthSamples_ = -1;
    bool lengthTrusted_ = false;  // false when estimated from the bit rate
    int64_t decodedSamples_ = 0;
    int64_t packets_ = 0;
    int64_t damagedPackets_ = 0;
    bool inputEnded_ = false;
    bool ended_ = false;
    std::unique_ptr<Streams> streams_;
};

// The byte for an FFmpeg error code as a short lower-case reason.
std::string ffmpegReason(int error);

}  // namespace glimmerdot::host
