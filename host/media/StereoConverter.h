// Audio handed over by a player, in any sample format, rate and channel
// layout, converted as the file decoder converts it: libswresample to
// 44.1 kHz stereo 16-bit, mono duplicated into both channels at full
// level.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace glimmerdot::host {

// The incoming audio: interleaved samples of an FFmpeg packed sample
// format, and the channels as an FFmpeg channel mask in FFmpeg's order
// (0 for "the usual layout of `channels` channels").
struct SampleFormat {
    int sampleFormat = 1;  // AV_SAMPLE_FMT_S16
    int32_t rate = 44100;
    int32_t channels = 2;
    uint64_t channelMask = 0;
};

bool operator==(const SampleFormat& a, const SampleFormat& b);

class StereoConverter {
public:
    StereoConverter();
    ~StereoConverter();
    StereoConverter(const StereoConverter&) = delete;
    StereoConverter& operator=(const StereoConverter&) = delete;

    // Sets up the conversion from `format`; false when libswresample
    // refuses it. Forgets what an earlier format left in the resampler.
    bool configure(const SampleFormat& format);

    // Converts `count` interleaved input samples and appends the
    // interleaved stereo result to `out`. The resampler holds back a few
    // samples of its filter; drain gives them at the end of the stream.
    void convert(const void* interleaved, int count, std::vector<int16_t>& out);
    void drain(std::vector<int16_t>& out);
    // Drops what the resampler holds (after a seek).
    void reset();

private:
    struct Resampler;
    std::unique_ptr<Resampler> resampler_;
};

}  // namespace glimmerdot::host
