// Where a host's music comes from: a decoded file or the built-in demo
// song, always as 44.1 kHz stereo 16-bit samples.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerdot::host {

constexpr int sampleRate = 44100;
constexpr int channels = 2;

// A failure to report to the user in one line: the file it concerns and
// the reason.
struct HostError : std::runtime_error {
    std::string subject;
    HostError(std::string subjectName, const std::string& reason)
        : std::runtime_error(reason), subject(std::move(subjectName)) {}
};

// How a seek ended.
enum class SeekResult {
    Reached,      // the next read starts with the sample asked for
    PastEnd,      // the track ends before it; position() is its end, -1 when unknown
    Interrupted,  // the interrupt flag rose on the way
    Unsupported,  // the source cannot go there; nothing moved
};

struct TrackTags {
    std::string artist;
    std::string title;
    // Copied into a render's output; members with initializers, so that
    // the hosts' {artist, title} records stay as they are.
    std::string album{};
    std::string date{};
    std::string track{};
};

class AudioSource {
public:
    virtual ~AudioSource() = default;

    // The name errors and the display string use: the path, or "demo".
    virtual const std::string& name() const = 0;
    virtual const TrackTags& tags() const = 0;
    // The track's length in samples as its container states it; -1 when
    // unknown (the end is then found by decoding to it).
    virtual int64_t lengthSamples() const = 0;

    // Appends up to about `wanted` more interleaved stereo frames to
    // `samples`; returns false once the track has ended and nothing was
    // appended. Throws HostError on a damaged stream.
    virtual bool read(std::vector<int16_t>& samples, int64_t wanted) = 0;

    // True when lengthSamples() is a guess (from the bit rate) that the
    // track may well overrun or fall short of.
    virtual bool lengthIsEstimate() const { return false; }
    // The sample the next read starts with; -1 when the source does not
    // keep count.
    virtual int64_t position() const { return -1; }
    // Moves so that the next read starts with sample `sample` of the
    // track exactly; watches *interrupted (when given) on the way.
    virtual SeekResult seek(int64_t /*sample*/, const std::atomic<bool>* /*interrupted*/) {
        return SeekResult::Unsupported;
    }
    // What was found wrong with the input so far (the damage and where it
    // lies), for one warning line; empty while nothing was.
    virtual std::string damage() const { return {}; }
};

}  // namespace glimmerdot::host
