// A player's float audio kept as frame windows: planar or interleaved
// blocks of any size, rate and channel count, and pushes that end inside a
// sample, give the windows glimmerdot render cuts from the same samples in
// a file; without audio every take is silence; formats it refuses; a burst
// is passed over; a full queue keeps the newest frames; the audio and
// drawing threads can push and take at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/media/AudioWindow.h"
#include "host/media/Decoder.h"
#include "host/media/SampleStream.h"
#include "tests/support/ScratchDirectory.h"

namespace glimmerdot::host {
namespace {

// Interleaved 16-bit samples of a tone that moves between the channels,
// with a click every 700 samples, so that a window cut at the wrong place
// differs from the right one.
std::vector<int16_t> testSignal(int64_t frames, int32_t channels, int32_t rate) {
    std::vector<int16_t> samples(size_t(frames * channels));
    for (int64_t i = 0; i < frames; ++i) {
        for (int32_t c = 0; c < channels; ++c) {
            const double t = double(i) / rate;
            double v = 9000.0 * std::sin(2 * M_PI * (220.0 + 110.0 * c) * t) * (1.0 + std::sin(t * 3.0 + c)) / 2.0;
            if (i % 700 == 0) {
                v += 12000.0;
            }
            samples[size_t(i * channels + c)] = int16_t(std::lrint(v));
        }
    }
    return samples;
}

void writeWav(const std::string& path, const std::vector<int16_t>& samples, int32_t channels, int32_t rate) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    std::fwrite(samples.data(), 2, samples.size(), f);
    std::fclose(f);
}

// The windows render cuts from the file: frame n's 512 samples from its
// first one on the grid, out of the decoded stream.
std::vector<int16_t> renderWindow(SampleStream& stream, int64_t n, FrameRate fps) {
    const int64_t first = frameStartSample(n, sampleRate, fps);
    stream.fill(first + windowSamples);
    std::vector<int16_t> window(2 * windowSamples);
    stream.copy(first, windowSamples, window.data());
    return window;
}

// How a test hands its blocks over: in planes or interleaved, `sizes` in
// samples; or as a run of floats, `sizes` in floats (a push may end inside
// a sample, as Kodi's do).
enum class Push { Planar, Interleaved, Values };

// Pushes the samples as floats s / 32768 in blocks whose sizes follow
// `sizes` round and round, taking frames as they come.
std::vector<WindowFrame> pushInBlocks(AudioWindow& window, const std::vector<int16_t>& samples, int32_t channels,
                                      const std::vector<int32_t>& sizes, Push push) {
    std::vector<WindowFrame> taken;
    WindowFrame frame;
    if (push == Push::Values) {
        std::vector<float> floats(samples.size());
        for (size_t k = 0; k < samples.size(); ++k) {
            floats[k] = float(samples[k]) / 32768.0f;
        }
        size_t block = 0;
        for (size_t at = 0; at < floats.size();) {
            const size_t count = std::min(size_t(sizes[block++ % sizes.size()]), floats.size() - at);
            window.pushValues(floats.data() + at, count);
            at += count;
            while (window.take(frame)) {
                taken.push_back(frame);
            }
        }
        return taken;
    }
    const int64_t frames = int64_t(samples.size()) / channels;
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels));
    std::vector<float> interleaved;
    size_t block = 0;
    for (int64_t at = 0; at < frames;) {
        const int32_t count = int32_t(std::min<int64_t>(sizes[block++ % sizes.size()], frames - at));
        if (push == Push::Planar) {
            std::vector<const float*> pointers;
            for (int32_t c = 0; c < channels; ++c) {
                planes[size_t(c)].resize(size_t(count));
                for (int32_t i = 0; i < count; ++i) {
                    planes[size_t(c)][size_t(i)] = float(samples[size_t((at + i) * channels + c)]) / 32768.0f;
                }
                pointers.push_back(planes[size_t(c)].data());
            }
            window.pushPlanar(pointers.data(), channels, count);
        } else {
            interleaved.resize(size_t(count * channels));
            for (size_t k = 0; k < interleaved.size(); ++k) {
                interleaved[k] = float(samples[size_t(at * channels) + k]) / 32768.0f;
            }
            window.pushInterleaved(interleaved.data(), channels, count);
        }
        at += count;
        while (window.take(frame)) {
            taken.push_back(frame);
        }
    }
    return taken;
}

TEST(AudioWindow, BlocksOfAnySizeGiveRendersWindowsForTheSameSamples) {
    struct Case {
        const char* name;
        int32_t rate;
        int32_t channels;
        FrameRate fps;
        Push push;
        std::vector<int32_t> blockSizes;
    };
    const Case cases[] = {
        {"44.1 kHz stereo, planar blocks of 1024", 44100, 2, {30, 1}, Push::Planar, {1024}},
        {"48 kHz stereo, planar blocks of uneven sizes", 48000, 2, {30, 1}, Push::Planar, {1, 480, 4095, 7, 1024, 2000}},
        {"48 kHz stereo at 29.97 fps", 48000, 2, {30000, 1001}, Push::Planar, {1024}},
        {"32 kHz mono, interleaved", 32000, 1, {25, 1}, Push::Interleaved, {333, 1}},
        {"48 kHz six channels at 60 fps", 48000, 6, {60, 1}, Push::Planar, {512, 3000}},
        {"44.1 kHz stereo, pushes that end inside a sample", 44100, 2, {30, 1}, Push::Values, {1, 3, 5, 7, 2, 4, 6, 8}},
        {"48 kHz six channels, pushes of uneven floats", 48000, 6, {60, 1}, Push::Values, {1, 4097, 5, 3001, 11}},
    };
    ScratchDirectory scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t length = int64_t(c.rate) * 3 / 2;
        const std::vector<int16_t> samples = testSignal(length, c.channels, c.rate);
        const std::string wav = scratch.path + "/signal.wav";
        writeWav(wav, samples, c.channels, c.rate);

        AudioWindow window;
        ASSERT_TRUE(window.follow({c.rate, c.channels, 0}, c.fps));
        const std::vector<WindowFrame> taken = pushInBlocks(window, samples, c.channels, c.blockSizes, c.push);
        // Every frame whose window and half-way point the music reaches,
        // but for one the resampler may still hold back at the end.
        const int64_t converted = length * sampleRate / c.rate;
        int64_t expected = 0;
        while (std::max(frameHalfwaySample(expected, sampleRate, c.fps),
                        frameStartSample(expected, sampleRate, c.fps) + windowSamples) <= converted) {
            ++expected;
        }
        ASSERT_GE(int64_t(taken.size()), expected - 1);
        ASSERT_LE(int64_t(taken.size()), expected);

        FileDecoder decoder(wav);
        SampleStream stream(decoder, 0);
        for (size_t n = 0; n < taken.size(); ++n) {
            const WindowFrame& f = taken[n];
            ASSERT_EQ(f.window.number, int64_t(n));
            ASSERT_FALSE(f.silent);
            EXPECT_EQ(f.window.offsetNs, frameOffsetNs(int64_t(n), c.fps));
            EXPECT_EQ(f.runningEndNs, frameOffsetNs(int64_t(n) + 1, c.fps));
            const std::vector<int16_t> want = renderWindow(stream, int64_t(n), c.fps);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), f.window.samples.begin())) << "frame " << n;
        }
    }
}

TEST(AudioWindow, WithoutAudioEveryTakeIsSilenceOnARunningClock) {
    AudioWindow window;  // a new window follows nothing
    EXPECT_FALSE(window.following());
    const float loud[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    window.pushInterleaved(loud, 2, 2);  // ignored: nothing is followed
    window.pushValues(loud, 4);
    EXPECT_EQ(window.queued(), 0u);
    WindowFrame frame;
    for (int64_t n = 0; n < 5; ++n) {
        ASSERT_TRUE(window.take(frame));
        EXPECT_TRUE(frame.silent);
        EXPECT_EQ(frame.window.number, n);
        EXPECT_EQ(frame.runningEndNs, frameOffsetNs(n + 1, {30, 1}));
        for (const int16_t s : frame.window.samples) {
            ASSERT_EQ(s, 0);
        }
    }
    const uint64_t fiveFrames = frame.runningEndNs;

    // Following a source: nothing until its audio comes; its frames then
    // go on from where the silence ended.
    ASSERT_TRUE(window.follow({44100, 2, 0}, {30, 1}));
    EXPECT_FALSE(window.take(frame));
    const std::vector<int16_t> tone = testSignal(44100, 2, 44100);
    std::vector<float> floats(tone.begin(), tone.end());
    for (float& f : floats) {
        f /= 32768.0f;
    }
    window.pushInterleaved(floats.data(), 2, 44100);
    EXPECT_GT(window.queued(), 0u);
    ASSERT_TRUE(window.take(frame));
    EXPECT_FALSE(frame.silent);
    EXPECT_EQ(frame.runningEndNs, fiveFrames + frameOffsetNs(1, {30, 1}));

    // A block of another layout than the one followed is left out.
    WindowFrame last = frame;
    while (window.take(last)) {
    }
    window.pushInterleaved(floats.data(), 1, 44100);
    WindowFrame next;
    EXPECT_FALSE(window.take(next)) << "the mono block was taken for stereo";
    window.pushInterleaved(floats.data(), 2, 1470);  // one frame more
    ASSERT_TRUE(window.take(next));
    EXPECT_EQ(next.window.number, last.window.number + 1);

    // The source goes (removed, renamed, none chosen): silence again, the
    // held frames forgotten, the clock running on.
    window.pushInterleaved(floats.data(), 2, 44100);
    ASSERT_GT(window.queued(), 0u);
    window.silence({30, 1});
    EXPECT_EQ(window.queued(), 0u);
    ASSERT_TRUE(window.take(frame));
    EXPECT_TRUE(frame.silent);
    EXPECT_EQ(frame.window.samples[100], 0);
    EXPECT_EQ(frame.runningEndNs, next.runningEndNs + frameOffsetNs(1, {30, 1}));
    window.pushInterleaved(floats.data(), 2, 44100);
    window.pushValues(floats.data(), floats.size());
    EXPECT_EQ(window.queued(), 0u);
    ASSERT_TRUE(window.take(frame));
    EXPECT_TRUE(frame.silent);

    // Audio that cannot be converted gives silence too.
    EXPECT_FALSE(window.follow({0, 2, 0}, {30, 1}));
    EXPECT_FALSE(window.following());
    ASSERT_TRUE(window.take(frame));
    EXPECT_TRUE(frame.silent);
}

// What the converter refuses, and frame rates that are none: silence,
// pushes ignored; without a frame rate, on the grid the window had.
TEST(AudioWindow, RefusesWhatItCannotConvert) {
    struct Case {
        const char* name;
        FloatAudioFormat format;
        FrameRate fps;
        FrameRate silenceFps;
    };
    const Case cases[] = {
        {"no rate", {0, 2, 0}, {30, 1}, {30, 1}},
        {"no channels", {44100, 0, 0}, {30, 1}, {30, 1}},
        {"no frames a second", {44100, 2, 0}, {0, 1}, {25, 1}},
        {"a frame rate over 0", {44100, 2, 0}, {30, 0}, {25, 1}},
    };
    const std::vector<float> audio(4410 * 2, 0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioWindow window;
        ASSERT_TRUE(window.follow({44100, 2, 0}, {25, 1}));
        EXPECT_FALSE(window.follow(c.format, c.fps));
        EXPECT_FALSE(window.following());
        window.pushValues(audio.data(), audio.size());
        window.pushInterleaved(audio.data(), 2, 4410);
        EXPECT_EQ(window.queued(), 0u);
        WindowFrame frame;
        ASSERT_TRUE(window.take(frame));
        EXPECT_TRUE(frame.silent);
        EXPECT_EQ(frame.window.endNs, frameOffsetNs(1, c.silenceFps));
        EXPECT_TRUE(window.follow({96000, 6, 0}, {30, 1}));
    }
}

TEST(AudioWindow, ABurstIsPassedOverToTheNewestFrames) {
    AudioWindow window;
    ASSERT_TRUE(window.follow({44100, 1, 0}, {30, 1}));
    // One second at once: its 30 frames are due. Taking with a backlog of
    // 2 passes over the 27 oldest.
    std::vector<float> second(44100, 0.25f);
    window.pushInterleaved(second.data(), 1, 44100);
    WindowFrame frame;
    ASSERT_TRUE(window.take(frame, 2));
    const int64_t first = frame.window.number;
    ASSERT_TRUE(window.take(frame, 2));
    EXPECT_EQ(frame.window.number, first + 1);
    ASSERT_TRUE(window.take(frame, 2));
    EXPECT_EQ(frame.window.number, first + 2);
    EXPECT_FALSE(window.take(frame, 2));
    EXPECT_EQ(window.stats().passedOver, first);
    EXPECT_EQ(window.stats().taken, 3);
    EXPECT_EQ(first, 27);

    // Nobody taking: the queue keeps the newest frames only.
    std::vector<float> minute(44100 * 10, 0.25f);
    window.pushInterleaved(minute.data(), 1, int32_t(minute.size()));
    int64_t left = 0;
    while (window.take(frame)) {
        ++left;
    }
    EXPECT_EQ(left, int64_t(audioWindowQueueLimit));
}

// A drawing thread that stops taking: the queue keeps the newest frames,
// as many as the window was made for.
TEST(AudioWindow, AFullQueueKeepsTheNewestFrames) {
    struct Case {
        const char* name;
        size_t limit;
        FrameRate fps;
    };
    const Case cases[] = {
        {"the usual limit at 30 fps", audioWindowQueueLimit, {30, 1}},
        {"240 frames at 60 fps", 240, {60, 1}},
        {"one frame", 1, {30, 1}},
    };
    std::vector<float> audio;  // 10 s of a stereo ramp, left i, right -i
    for (int i = 0; i < 44100 * 10; ++i) {
        audio.push_back(float(i % 20000) / 32768.0f);
        audio.push_back(-float(i % 20000) / 32768.0f);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioWindow window(c.limit);
        ASSERT_TRUE(window.follow({44100, 2, 0}, c.fps));
        window.pushValues(audio.data(), audio.size());
        EXPECT_EQ(window.queued(), c.limit);
        std::vector<WindowFrame> frames;
        WindowFrame frame;
        while (window.take(frame)) {
            frames.push_back(frame);
        }
        ASSERT_EQ(frames.size(), c.limit);
        const int64_t cut = frames.back().window.number + 1;
        EXPECT_GE(cut, 10 * c.fps.numerator - 1);
        EXPECT_EQ(window.dropped(), cut - int64_t(c.limit));
        EXPECT_EQ(frames.front().window.number, window.dropped());
        EXPECT_EQ(window.stats().passedOver, window.dropped());
        // A new follow counts from zero.
        ASSERT_TRUE(window.follow({44100, 2, 0}, c.fps));
        EXPECT_EQ(window.dropped(), 0);
        EXPECT_EQ(window.received(), 0);
    }
}

// Other rates are cut at 44.1 kHz, as everything the plug-in gets.
TEST(AudioWindow, CountsAtTheConvertedRate) {
    const std::vector<float> audio(48000 * 2, 0.1f);
    AudioWindow window;
    ASSERT_TRUE(window.follow({48000, 2, 0}, {30, 1}));
    window.pushValues(audio.data(), audio.size());
    EXPECT_NEAR(double(window.received()), 44100.0, 64.0);
}

TEST(AudioWindow, FloatSamplesRoundBackToTheir16Bits) {
    struct Case {
        float in;
        int16_t out;
    };
    const Case cases[] = {
        {0.0f, 0},           {1.0f / 32768, 1},   {-1.0f / 32768, -1}, {0.49f / 32768, 0},
        {0.4f / 32768, 0},   {0.6f / 32768, 1},   {-0.6f / 32768, -1}, {0.5f, 16384},
        {1.0f, 32767},       {-1.0f, -32768},     {2.0f, 32767},       {-2.0f, -32768},
        {7.5f, 32767},       {-1e30f, -32768},    {NAN, 0},            {INFINITY, 32767},
        {-INFINITY, -32768}, {12345.0f / 32768, 12345},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sample16(c.in), c.out) << c.in;
    }
    // 16-bit samples as players hand them over come back as they were.
    for (int v = -32768; v <= 32767; ++v) {
        ASSERT_EQ(sample16(float(v) / 32768.0f), v);
    }
}

// The audio thread pushes while the drawing thread takes (under the
// sanitizers, a race shows): every frame comes once, in order, with its
// own samples, whole samples or floats split inside a sample.
TEST(AudioWindow, PushesAndTakesFromTwoThreads) {
    AudioWindow window;
    ASSERT_TRUE(window.follow({44100, 2, 0}, {30, 1}));
    // 2 s: fewer frames than the queue holds, so none is passed over
    // however far the audio thread runs ahead.
    constexpr int32_t blocks = 200;
    constexpr int32_t block = 441;
    std::thread audio([&window] {
        std::vector<float> samples(2 * block);
        for (int32_t b = 0; b < blocks; ++b) {
            for (int32_t i = 0; i < block; ++i) {
                // Left counts the samples, so each window tells where it
                // was cut.
                const int32_t n = b * block + i;
                samples[size_t(2 * i)] = float(n % 30000) / 32768.0f;
                samples[size_t(2 * i + 1)] = 0.0f;
            }
            if (b % 2 == 0) {
                window.pushInterleaved(samples.data(), 2, block);
            } else {
                window.pushValues(samples.data(), 301);
                window.pushValues(samples.data() + 301, samples.size() - 301);
            }
        }
    });
    std::vector<WindowFrame> taken;
    WindowFrame frame;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (taken.size() < 60 && std::chrono::steady_clock::now() < limit) {
        if (window.take(frame)) {
            taken.push_back(frame);
        } else {
            std::this_thread::yield();
        }
    }
    audio.join();
    ASSERT_EQ(taken.size(), 60u) << "the frames of 2 s did not all come";
    EXPECT_EQ(window.dropped(), 0);
    for (size_t n = 0; n < taken.size(); ++n) {
        ASSERT_EQ(taken[n].window.number, int64_t(n));
        const int64_t first = frameStartSample(int64_t(n), 44100, {30, 1});
        ASSERT_EQ(taken[n].window.samples[0], int16_t(first % 30000)) << n;
        ASSERT_EQ(taken[n].window.samples[2 * 511], int16_t((first + 511) % 30000)) << n;
    }
}

}  // namespace
}  // namespace glimmerdot::host
