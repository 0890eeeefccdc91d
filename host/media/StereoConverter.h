// Audio handed over by a player, in any sample format, rate and channel
// layout, converted as the file decoder converts it: libswresample to
// 44.1 kHz stereo 16-bit, mono duplicated into both channels at full
// level.
//
// The resampler works in 32-bit float whatever comes in: 8-, 16- and
// 24-bit integer samples are exact in float, so the decoder's integers
// and a player's float samples of the same music (VLC's, after its time
// stretch) give the same 16-bit samples.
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
    // The player's interleaving when it is not FFmpeg's order of the
    // mask: channel c in FFmpeg's order is the player's channel order[c].
    // Empty when the player interleaves in FFmpeg's order.
    std::vector<uint8_t> order = {};
};

bool operator==(const SampleFormat& a, const SampleFormat& b);
}  // namespace glimmerdot::host

struct SwrContext;
struct AVChannelLayout;

namespace glimmerdot::host {

// The one conversion every host's audio goes through, the file decoder's
// and a player's alike, so that the same samples give the same pictures.
// Mono goes out as one channel (`mono` is set) and is duplicated at full
// level by convertToStereo; the resampler's own upmix would lower it by
// 3 dB. Returns nullptr when libswresample refuses the input.
SwrContext* openStereoResampler(const AVChannelLayout& in, int sampleFormat, int rate, bool& mono);
// Converts `count` input samples (nullptr and 0 drain the resampler) and
// appends the interleaved stereo result to `out`; `scratch` is the
// resampler's output buffer, kept between calls.
void convertToStereo(SwrContext* context, bool mono, const uint8_t* const* in, int count,
                     std::vector<int16_t>& scratch, std::vector<int16_t>& out);

class StereoConverter {
public:
    StereoConverter();
    ~StereoConverter();
    StereoConverter(const StereoConverter&) = delete;
    StereoConverter& operator=(const StereoConverter&) = delete;

    // Sets up the conversion from `format`; false when libswresample
    // refuses it. Forgets what an earlier format left in the resampler.
    bool configure(const SampleFormat& format);

    // Converts `count` interleaved input samples (put into FFmpeg's
    // channel order first when the format says so) and appends the
    // interleaved stereo result to `out`. The resampler holds back a few
    // samples of its filter; drain gives them at the end of the stream.
    void convert(const void* interleaved, int count, std::vector<int16_t>& out);
    void drain(std::vector<int16_t>& out);
    // Drops what the resampler holds (after a seek).
    void reset();

private:
    struct Resampler;
    std::unique_ptr<Resampler> resampler_;
    std::vector<uint8_t> reordered_;
};

}  // namespace glimmerdot::host
