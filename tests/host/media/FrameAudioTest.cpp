// Frame n shows the music at t = n / F: its first sample, its time stamp,
// and the window of samples the plug-in receives.
#include <gtest/gtest.h>

#include <vector>

#include "host/media/FrameAudio.h"
#include "host/media/SampleStream.h"

namespace glimmerdot::host {
namespace {

// A track of `length` samples: left i mod 30000, right -(i mod 30000).
class Ramp final : public AudioSource {
public:
    explicit Ramp(int64_t length) : length_(length) {}
    const std::string& name() const override { return name_; }
    const TrackTags& tags() const override { return tags_; }
    int64_t lengthSamples() const override { return length_; }
    bool read(std::vector<int16_t>& samples, int64_t wanted) override {
        if (next_ >= length_) {
            return false;
        }
        // Odd chunk sizes, so that windows straddle reads.
        const int64_t count = std::min<int64_t>({wanted, 777, length_ - next_});
        for (int64_t i = 0; i < count; ++i, ++next_) {
            samples.push_back(int16_t(next_ % 30000));
            samples.push_back(int16_t(-(next_ % 30000)));
        }
        return true;
    }

private:
    std::string name_ = "ramp";
    TrackTags tags_;
    int64_t length_;
    int64_t next_ = 0;
};

TEST(FrameAudio, FirstSampleAndTimeStampRoundHalfUp) {
    struct Case {
        int64_t n;
        int32_t fps;
        int64_t sample;  // round(n * 44100 / fps)
        int32_t stamp;   // 100000 + round((n + 1) * 1000 / fps)
    };
    const Case cases[] = {
        {0, 30, 0, 100033},          {1, 30, 1470, 100067},       {2, 30, 2940, 100100},
        {1, 24, 1838, 100083},       {3, 24, 5513, 100167},       {0, 25, 0, 100040},
        {1, 25, 1764, 100080},       {7, 60, 5145, 100133},       {1, 8, 5513, 100250},
        {1000000, 30, 1470000000, 100000 + 33333367},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frameStartSample(c.n, c.fps), c.sample) << c.n << " at " << c.fps;
        EXPECT_EQ(frameTimeStamp(c.n, c.fps), c.stamp) << c.n << " at " << c.fps;
    }
}

TEST(FrameAudio, WaveformIsThe256SamplesFromTheFramesStart) {
    Ramp ramp(100000);
    SampleStream samples(ramp, 0);
    SpectrumAnalyser spectrum;
    AudioFrame frame{};
    fillAudioFrame(frame, 1, 30, samples, spectrum);
    EXPECT_EQ(frame.timeStamp, 100067);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(frame.waveform[0][i], 1470 + i);
        ASSERT_EQ(frame.waveform[1][i], -(1470 + i));
    }
}

// The window a host is handed: the waveform is its first 256 frames, the
// spectrum that of all 512; the time stamp is the host's own.
TEST(FrameAudio, AWindowGivesTheWaveformAndSpectrumButNoTimeStamp) {
    int16_t window[spectrumWindow * channels];
    for (int i = 0; i < spectrumWindow; ++i) {
        window[2 * i] = int16_t(7 * i);
        window[2 * i + 1] = int16_t(-3 * i);
    }
    SpectrumAnalyser spectrum;
    SpectrumAnalyser reference;
    AudioFrame frame{};
    frame.timeStamp = 4242;
    fillWindowAudio(frame, window, spectrum);
    EXPECT_EQ(frame.timeStamp, 4242);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(frame.waveform[0][i], 7 * i);
        ASSERT_EQ(frame.waveform[1][i], -3 * i);
    }
    uint8_t left[256];
    uint8_t right[256];
    reference.analyse(window, left, right);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(frame.spectrum[0][i], left[i]) << i;
        ASSERT_EQ(frame.spectrum[1][i], right[i]) << i;
    }
}

TEST(FrameAudio, StartSkipsSamplesAndTheEndIsSilence) {
    Ramp ramp(3000);
    SampleStream samples(ramp, 2900);  // 100 samples remain
    int16_t out[2 * 120];
    samples.copy(0, 120, out);
    for (int i = 0; i < 120; ++i) {
        const int16_t expected = i < 100 ? int16_t(2900 + i) : int16_t(0);
        ASSERT_EQ(out[2 * i], expected) << i;
        ASSERT_EQ(out[2 * i + 1], int16_t(-expected)) << i;
    }
    EXPECT_TRUE(samples.ended());
    EXPECT_EQ(samples.decoded(), 100);
}

TEST(FrameAudio, AStartAfterTheEndIsAnError) {
    Ramp past(3000);
    EXPECT_THROW(SampleStream(past, 3001), HostError);
    Ramp atEnd(3000);
    SampleStream empty(atEnd, 3000);  // an empty range: the render reports it
    empty.fill(1);
    EXPECT_TRUE(empty.ended());
    EXPECT_EQ(empty.decoded(), 0);
}

TEST(FrameAudio, ReleasedSamplesAreGoneAndLaterOnesStay) {
    Ramp ramp(200000);
    SampleStream samples(ramp, 0);
    samples.fill(150000);
    samples.release(100000);
    int16_t out[4];
    samples.copy(100000, 2, out);
    EXPECT_EQ(out[0], int16_t(100000 % 30000));
    EXPECT_EQ(out[2], int16_t(100001 % 30000));
    samples.copy(0, 1, out);
    EXPECT_EQ(out[0], 0);  // released: silence, never stale data
}

}  // namespace
}  // namespace glimmerdot::host
