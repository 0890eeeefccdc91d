// The browser's decoded audio through render's conversion: the decoder's
// scale put back, 44.1 kHz stereo through unchanged, a centre channel
// mixed down into both sides, and a resampled stream in pieces (and after
// a seek) equal to the whole track converted at once.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/web/WebConvert.h"

namespace glimmerdot::web {
namespace {

TEST(WebConvert, DecoderScaleBackToFfmpegs) {
    // Chromium's 16-bit samples: positive v as v / 32767, negative as v / 32768.
    for (int32_t v = -32768; v <= 32767; v += 3) {
        const float decoded = v > 0 ? float(v / 32767.0) : float(v / 32768.0);
        ASSERT_EQ(decoderToFfmpegScale(decoded, 32767.0), float(v / 32768.0)) << v;
        ASSERT_EQ(decoderToFfmpegScale(float(v / 32768.0), 32768.0), float(v / 32768.0)) << v;
    }
    // Values between the 16-bit steps (a 24-bit or a lossy source) stay.
    for (const float x : {0.3f, 0.123456f, 1.0f / 65536.0f + 1.0f / 262144.0f}) {
        EXPECT_EQ(decoderToFfmpegScale(x, 32767.0), x);
    }
}

// `frames` samples of `channels` planes: channel c's sample i is f(c, i).
template <typename F>
std::vector<std::vector<float>> planesOf(int channels, size_t frames, F f) {
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(frames));
    for (size_t c = 0; c < planes.size(); ++c) {
        for (size_t i = 0; i < frames; ++i) {
            planes[c][i] = f(int(c), i);
        }
    }
    return planes;
}

std::vector<const float*> pointers(const std::vector<std::vector<float>>& planes, size_t from = 0) {
    std::vector<const float*> p;
    for (const auto& plane : planes) {
        p.push_back(plane.data() + from);
    }
    return p;
}

TEST(WebConvert, StereoAt44100ComesThroughSampleForSample) {
    const auto planes = planesOf(2, 5000, [](int c, size_t i) {
        return float(int16_t((i * 7919 + size_t(c) * 31) % 65536 - 32768)) / 32768.0f;
    });
    std::vector<int16_t> out;
    ASSERT_TRUE(convertWhole(44100, 2, pointers(planes).data(), 5000, 32768.0, out));
    ASSERT_EQ(out.size(), size_t(10000));
    for (size_t i = 0; i < 5000; ++i) {
        ASSERT_EQ(out[2 * i], int16_t(std::lround(planes[0][i] * 32768.0f))) << i;
        ASSERT_EQ(out[2 * i + 1], int16_t(std::lround(planes[1][i] * 32768.0f))) << i;
    }
    // Mono on both sides at full level.
    std::vector<int16_t> mono;
    ASSERT_TRUE(convertWhole(44100, 1, pointers(planes).data(), 5000, 32768.0, mono));
    ASSERT_EQ(mono.size(), size_t(10000));
    EXPECT_EQ(mono[200], mono[201]);
    EXPECT_EQ(mono[200], int16_t(std::lround(planes[0][100] * 32768.0f)));
}

TEST(WebConvert, FiveOneCentreGoesToBothSides) {
    // 5.1 with sound in the centre only: FFmpeg's downmix takes it at
    // -3 dB into each side, the matrix scaled so that no side can clip
    // (front 1, centre and surround 1/sqrt(2) each).
    const auto planes = planesOf(6, 4410, [](int c, size_t i) {
        return c == 2 ? float(std::sin(double(i) * 0.05) * 0.5) : 0.0f;
    });
    std::vector<int16_t> out;
    ASSERT_TRUE(convertWhole(44100, 6, pointers(planes).data(), 4410, 32768.0, out));
    ASSERT_EQ(out.size(), size_t(2 * 4410));
    const double centre = std::sqrt(0.5) / (1.0 + 2.0 * std::sqrt(0.5));
    for (size_t i = 0; i < 4410; i += 37) {
        EXPECT_EQ(out[2 * i], out[2 * i + 1]) << i;
        EXPECT_NEAR(out[2 * i], planes[2][i] * centre * 32768.0, 1.0) << i;
    }
}

TEST(WebConvert, ResampledPiecesAndSeeksEqualTheWholeConversion) {
    constexpr size_t frames = 48000 * 3;
    const auto planes = planesOf(2, frames, [](int c, size_t i) {
        return float(std::sin(double(i) * (c == 0 ? 0.031 : 0.047)) * 0.7);
    });
    std::vector<int16_t> whole;
    ASSERT_TRUE(convertWhole(48000, 2, pointers(planes).data(), frames, 32768.0, whole));
    // 147 output samples for every 160 input samples, the last ones drained.
    EXPECT_EQ(whole.size(), size_t(frames / 160 * 147 * 2));

    // In uneven pieces, then drained.
    PieceConverter converter;
    ASSERT_TRUE(converter.configure(48000, 2));
    std::vector<int16_t> pieces;
    for (size_t at = 0; at < frames;) {
        const size_t n = std::min<size_t>(frames - at, 12007);
        const auto before = int64_t(pieces.size() / 2);
        ASSERT_EQ(converter.put(int64_t(at), pointers(planes, at).data(), n, 32768.0, pieces), before) << at;
        at += n;
    }
    converter.drain(pieces);
    EXPECT_EQ(pieces, whole);

    // A seek: decoding starts again at input frame 70001, a second before
    // the sample wanted (output 88200 = input 96000). It restarts on the
    // next whole output sample (input 70080, output 64386) with a fresh
    // resampler, and from the sample wanted on the output is the whole
    // conversion's.
    std::vector<int16_t> after;
    const int64_t first = converter.put(70001, pointers(planes, 70001).data(), frames - 70001, 32768.0, after);
    converter.drain(after);
    EXPECT_EQ(first, 64386);
    ASSERT_EQ(int64_t(after.size() / 2), int64_t(whole.size() / 2) - first);
    for (size_t i = size_t(88200 - first); i < after.size() / 2; ++i) {
        ASSERT_EQ(after[2 * i], whole[2 * (size_t(first) + i)]) << i;
        ASSERT_EQ(after[2 * i + 1], whole[2 * (size_t(first) + i) + 1]) << i;
    }
}

TEST(WebConvert, RefusedFormats) {
    PieceConverter converter;
    EXPECT_FALSE(converter.configure(0, 2));
    EXPECT_FALSE(converter.configure(44100, 0));
    EXPECT_FALSE(converter.configure(44100, 65));
    std::vector<int16_t> out;
    const float* none[1] = {nullptr};
    EXPECT_FALSE(convertWhole(-1, 1, none, 0, 32768.0, out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace glimmerdot::web
