// Players' samples converted as the file decoder converts them.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <vector>

#include "host/media/StereoConverter.h"

namespace glimmerdot::host {
namespace {

std::vector<int16_t> convertAll(const SampleFormat& format, const void* samples, int count) {
    StereoConverter converter;
    EXPECT_TRUE(converter.configure(format));
    std::vector<int16_t> out;
    converter.convert(samples, count, out);
    converter.drain(out);
    return out;
}

TEST(StereoConverter, StereoAt44kPassesMonoDoublesAndFloatRoundsBack) {
    const std::vector<int16_t> stereo = {1, -1, 32767, -32768, 1000, -2000};
    EXPECT_EQ(convertAll({AV_SAMPLE_FMT_S16, 44100, 2, AV_CH_LAYOUT_STEREO}, stereo.data(), 3), stereo);

    // Mono at full level in both channels, not lowered by 3 dB.
    const std::vector<int16_t> mono = {100, -30000, 7};
    EXPECT_EQ(convertAll({AV_SAMPLE_FMT_S16, 44100, 1, AV_CH_LAYOUT_MONO}, mono.data(), 3),
              (std::vector<int16_t>{100, 100, -30000, -30000, 7, 7}));

    // 32-bit float s / 32768 comes back as s.
    const std::vector<float> floats = {1.0f / 32768, -0.5f, 0.25f, -1.0f};
    EXPECT_EQ(convertAll({AV_SAMPLE_FMT_FLT, 44100, 2, 0}, floats.data(), 2),
              (std::vector<int16_t>{1, -16384, 8192, -32768}));
}

TEST(StereoConverter, OtherRatesComeOutAt44kWhole) {
    // One second at 48 kHz: 44100 samples once the resampler is drained.
    std::vector<int16_t> second(48000 * 2, 1000);
    const std::vector<int16_t> out =
        convertAll({AV_SAMPLE_FMT_S16, 48000, 2, AV_CH_LAYOUT_STEREO}, second.data(), 48000);
    EXPECT_NEAR(double(out.size()) / 2.0, 44100.0, 2.0);
    EXPECT_EQ(out[out.size() / 2], 1000);  // a steady level stays as it was
}

TEST(StereoConverter, RefusesWhatCannotBeConverted) {
    StereoConverter converter;
    EXPECT_FALSE(converter.configure({AV_SAMPLE_FMT_S16, 0, 2, 0}));
    EXPECT_FALSE(converter.configure({AV_SAMPLE_FMT_S16, 44100, 0, 0}));
    std::vector<int16_t> out;
    const int16_t samples[2] = {1, 2};
    converter.convert(samples, 1, out);  // nothing set up: nothing comes
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace glimmerdot::host
