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

// The same music as 16-bit, 32-bit integer and float samples: a player
// that hands over float (VLC) and a file decoded to integers (render)
// give the same 16-bit samples, whether the audio is resampled, mixed
// down or neither.
TEST(StereoConverter, IntegersAndTheirFloatsGiveTheSameSamples) {
    struct Case {
        const char* name;
        int rate;
        int channels;
        uint64_t mask;
        int shift;  // the samples' bits below the 32nd: 16 for 16-bit, 8 for 24-bit
    };
    const Case cases[] = {
        {"16-bit stereo at 44.1 kHz", 44100, 2, AV_CH_LAYOUT_STEREO, 16},
        {"24-bit stereo at 44.1 kHz", 44100, 2, AV_CH_LAYOUT_STEREO, 8},
        {"24-bit mono at 44.1 kHz", 44100, 1, AV_CH_LAYOUT_MONO, 8},
        {"16-bit stereo at 48 kHz", 48000, 2, AV_CH_LAYOUT_STEREO, 16},
        {"24-bit 5.1 at 96 kHz", 96000, 6, AV_CH_LAYOUT_5POINT1_BACK, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = 4000;
        std::vector<int32_t> wide(size_t(count) * size_t(c.channels));
        uint32_t seed = 12345;
        for (int32_t& v : wide) {
            seed = seed * 1664525u + 1013904223u;
            v = int32_t(seed) >> c.shift << c.shift;  // whole samples of the width
        }
        std::vector<float> floats(wide.size());
        for (size_t i = 0; i < wide.size(); ++i) {
            floats[i] = float(wide[i]) / 2147483648.0f;  // exact: at most 24 significant bits
        }
        const std::vector<int16_t> fromIntegers =
            convertAll({AV_SAMPLE_FMT_S32, c.rate, c.channels, c.mask}, wide.data(), count);
        ASSERT_FALSE(fromIntegers.empty());
        EXPECT_EQ(convertAll({AV_SAMPLE_FMT_FLT, c.rate, c.channels, c.mask}, floats.data(), count), fromIntegers);
        if (c.shift == 16) {
            std::vector<int16_t> narrow(wide.size());
            for (size_t i = 0; i < wide.size(); ++i) {
                narrow[i] = int16_t(wide[i] >> 16);
            }
            EXPECT_EQ(convertAll({AV_SAMPLE_FMT_S16, c.rate, c.channels, c.mask}, narrow.data(), count),
                      fromIntegers);
        }
    }
}

// 24 bits at 44.1 kHz stereo come out rounded to the nearest 16-bit
// value, as after resampling, never cut off.
TEST(StereoConverter, WideSamplesRoundToTheNearest) {
    const std::vector<int32_t> wide = {0x12348000 + 0x100, 0x12347f00, -0x00008100, 0x7fffff00};
    EXPECT_EQ(convertAll({AV_SAMPLE_FMT_S32, 44100, 2, AV_CH_LAYOUT_STEREO}, wide.data(), 2),
              (std::vector<int16_t>{0x1235, 0x1234, -1, 32767}));
}

// A player's channels in an order other than FFmpeg's are put in place
// first: front centre, left, right given as left, right, centre.
TEST(StereoConverter, PlayersOrderIsPutIntoFfmpegsOrder) {
    const std::vector<int16_t> ffmpegOrder = {1000, -2000, 3000, 400, 500, -600};  // FL FR FC
    const std::vector<int16_t> playerOrder = {3000, 1000, -2000, -600, 400, 500};  // FC FL FR
    SampleFormat reordered{AV_SAMPLE_FMT_S16, 44100, 3, AV_CH_LAYOUT_SURROUND};
    reordered.order = {1, 2, 0};
    EXPECT_EQ(convertAll(reordered, playerOrder.data(), 2),
              convertAll({AV_SAMPLE_FMT_S16, 44100, 3, AV_CH_LAYOUT_SURROUND}, ffmpegOrder.data(), 2));
    // An order that names a channel that is not there is refused.
    StereoConverter converter;
    reordered.order = {0, 1, 3};
    EXPECT_FALSE(converter.configure(reordered));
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
