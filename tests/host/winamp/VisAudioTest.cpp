// The player's data mapped to the plug-in's frame gives the plug-in what
// render's analysis gives it for the same sound: the levels of the
// waveform, and the spectrum's peaks (where they are, how strong, and the
// spectrum hits the plug-in finds in them).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/Spectrum.h"
#include "audio/Waveform.h"
#include "host/media/FrameAudio.h"
#include "host/winamp/VisAudio.h"
#include "host/winamp/test/PlayerVis.h"

namespace glimmerdot::winamp {
namespace {

// Render's analysis bin width at 44100 Hz.
constexpr double renderBinHz = 44100.0 / 512.0;

struct Sound {
    double hz = 0.0;         // 0: silence
    double amplitude = 0.0;  // of full scale
};

// `frames` interleaved stereo frames of the sound at `rate`, from sample
// `first`; the right channel at half the left's amplitude.
std::vector<int16_t> samplesOf(const Sound& sound, int32_t rate, int64_t first, int32_t frames) {
    std::vector<int16_t> out(size_t(frames) * 2);
    for (int32_t i = 0; i < frames; ++i) {
        const double t = double(first + i) / rate;
        const double v = sound.amplitude * std::sin(2.0 * std::numbers::pi * sound.hz * t);
        out[size_t(i) * 2] = int16_t(std::lround(v * 32767.0));
        out[size_t(i) * 2 + 1] = int16_t(std::lround(v * 0.5 * 32767.0));
    }
    return out;
}

// Frame n of a sound as render makes it: 44100 Hz, 25 frames a second.
AudioFrame renderFrame(const Sound& sound, int64_t n) {
    host::SpectrumAnalyser analyser;
    const std::vector<int16_t> window = samplesOf(sound, 44100, n * 1764, host::spectrumWindow);
    AudioFrame frame{};
    host::fillWindowAudio(frame, window.data(), analyser);
    return frame;
}

// The same moment as a player at `rate` hands it to the module, mapped.
AudioFrame mappedFrame(const Sound& sound, int64_t n, int32_t rate) {
    const PlayerVisAnalyser player;
    const std::vector<int16_t> window = samplesOf(sound, rate, n * rate / 25, playerWindow);
    unsigned char waveform[2][visSamples];
    unsigned char spectrum[2][visSamples];
    player.fill(window.data(), waveform, spectrum);
    AudioFrame frame{};
    mapVisAudio(waveform, spectrum, 2, rate, frame);
    return frame;
}

// The plug-in's levels of one frame, with the sample before it taken as
// equal to its first (no step into the frame).
WaveLevels levelsOf(const AudioFrame& frame) {
    WaveformHistory history;
    history.prevA = unitSample(frame.waveform[0][0]);
    history.prevB = unitSample(frame.waveform[1][0]);
    return analyseWaveform(history, frame.waveform[0], frame.waveform[1]);
}

int32_t peakBin(const uint8_t* spectrum) {
    int32_t best = 1;
    for (int32_t j = 1; j < 60; ++j) {  // the bytes the plug-in reads
        if (spectrum[j] > spectrum[best]) {
            best = j;
        }
    }
    return best;
}

struct Case {
    const char* name;
    Sound sound;
    int32_t rate;
    // How far the peak byte may lie from render's: 4 bytes (1.25 dB) where
    // the sine sits on the middle of a player's band; 8 where it falls
    // between bands, whose window loses up to 1.4 dB more.
    int peakBytes = 4;
};

const Case cases[] = {
    {"sine on render's bin 20, 44.1 kHz", {20 * renderBinHz, 0.5}, 44100},
    {"sine on render's bin 8, full scale, 44.1 kHz", {8 * renderBinHz, 1.0}, 44100},
    {"1 kHz sine between bins, 44.1 kHz", {1000.0, 0.5}, 44100, 8},
    {"sine on render's bin 20, 48 kHz", {20 * renderBinHz, 0.5}, 48000},
    // Quieter or lower, the steps from sample to sample shrink toward one
    // of the eight bits, and the levels come out too high (by 14 % for
    // this tone at a tenth of full scale).
    {"440 Hz sine, 48 kHz", {440.0, 0.5}, 48000, 8},
    {"sine on render's bin 30, 22.05 kHz", {30 * renderBinHz, 0.5}, 22050},
};

TEST(VisAudio, SineGivesRendersLevelsAndSpectrumPeak) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioFrame rendered = renderFrame(c.sound, 3);
        const AudioFrame mapped = mappedFrame(c.sound, 3, c.rate);
        const WaveLevels a = levelsOf(rendered);
        const WaveLevels b = levelsOf(mapped);
        ASSERT_GT(a.levelA, 0.0);
        // Eight bits and a resampled waveform: within 3 %.
        EXPECT_NEAR(b.levelA / a.levelA, 1.0, 0.03);
        EXPECT_NEAR(b.levelB / a.levelB, 1.0, 0.03);
        for (int32_t ch = 0; ch < 2; ++ch) {
            const int32_t peak = peakBin(rendered.spectrum[ch]);
            EXPECT_EQ(peakBin(mapped.spectrum[ch]), peak) << "channel " << ch;
            // A decibel scale of 80 dB over 255: 4 bytes are 1.25 dB.
            EXPECT_NEAR(int(mapped.spectrum[ch][peak]), int(rendered.spectrum[ch][peak]), c.peakBytes) << "channel " << ch;
        }
    }
}

TEST(VisAudio, SineOnABinLightsTheSameThreeBins) {
    const Sound sound{20 * renderBinHz, 0.5};
    const AudioFrame rendered = renderFrame(sound, 0);
    const AudioFrame mapped = mappedFrame(sound, 0, 44100);
    for (int32_t j = 1; j < 60; ++j) {
        SCOPED_TRACE(j);
        if (j >= 19 && j <= 21) {
            EXPECT_NEAR(int(mapped.spectrum[0][j]), int(rendered.spectrum[0][j]), 4);
        } else {
            EXPECT_EQ(int(rendered.spectrum[0][j]), 0);
            EXPECT_EQ(int(mapped.spectrum[0][j]), 0);
        }
    }
}

TEST(VisAudio, SilenceIsSilence) {
    for (const int32_t rate : {44100, 48000, 0}) {
        const AudioFrame mapped = mappedFrame(Sound{}, 0, rate == 0 ? 44100 : rate);
        const AudioFrame rendered = renderFrame(Sound{}, 0);
        const WaveLevels levels = levelsOf(mapped);
        EXPECT_EQ(levels.levelA, 0.0);
        EXPECT_EQ(levels.levelB, 0.0);
        for (int32_t ch = 0; ch < 2; ++ch) {
            for (int32_t i = 0; i < 256; ++i) {
                ASSERT_EQ(mapped.waveform[ch][i], rendered.waveform[ch][i]);
                ASSERT_EQ(mapped.spectrum[ch][i], 0) << "byte " << i;
            }
        }
    }
}

// Silence, a sine, silence, the same sine again 0.4 s later: the plug-in's
// spectrum pass finds its hits and beats in the same frames either way.
TEST(VisAudio, SpectrumHitsAndBeatsInRendersFrames) {
    const Sound sine{12 * renderBinHz, 0.5};
    const auto soundAt = [&](int64_t n) { return (n >= 5 && n < 15) || (n >= 25 && n < 30) ? sine : Sound{}; };
    SpectrumHistory renderHistory(spectrumBins, spectrumFrames);
    SpectrumHistory mappedHistory(spectrumBins, spectrumFrames);
    SpectrumPeaks renderPeaks;
    SpectrumPeaks mappedPeaks;
    int32_t renderBeats = 0;
    int32_t mappedBeats = 0;
    int32_t hits = 0;
    for (int64_t n = 0; n < 40; ++n) {
        SCOPED_TRACE(n);
        const double elapsed = 0.04 * double(n + 1);
        const AudioFrame rendered = renderFrame(soundAt(n), n);
        const AudioFrame mapped = mappedFrame(soundAt(n), n, 44100);
        const SpectrumFlags a =
            analyseSpectrum(renderHistory, renderPeaks, rendered.spectrum[0], 0.04, elapsed, renderBeats);
        const SpectrumFlags b =
            analyseSpectrum(mappedHistory, mappedPeaks, mapped.spectrum[0], 0.04, elapsed, mappedBeats);
        EXPECT_EQ(b.spectrumHit, a.spectrumHit);
        EXPECT_EQ(b.spectrumBeat, a.spectrumBeat);
        hits += a.spectrumHit ? 1 : 0;
    }
    EXPECT_GT(hits, 0);
    EXPECT_EQ(mappedBeats, renderBeats);
    EXPECT_EQ(renderBeats, 2);
}

TEST(VisAudio, MonoFillsBothChannelsFromTheFirst) {
    unsigned char waveform[2][visSamples] = {};
    unsigned char spectrum[2][visSamples] = {};
    for (int32_t i = 0; i < visSamples; ++i) {
        waveform[0][i] = static_cast<unsigned char>(i % 7 == 0 ? 0x80 : 0x7F);  // -128 and 127
        spectrum[0][i] = 200;
    }
    AudioFrame frame{};
    mapVisAudio(waveform, spectrum, 1, 44100, frame);
    for (int32_t i = 0; i < 256; ++i) {
        ASSERT_EQ(frame.waveform[0][i], i % 7 == 0 ? -32768 : 32512) << i;
        ASSERT_EQ(frame.waveform[1][i], frame.waveform[0][i]) << i;
        ASSERT_EQ(frame.spectrum[1][i], frame.spectrum[0][i]) << i;
    }
}

// Rates beyond 99435 Hz spread the 576 samples over the frame; no rate,
// however odd, reads past them.
TEST(VisAudio, HighAndOddRatesStayWithinTheSamples) {
    unsigned char waveform[2][visSamples] = {};
    unsigned char spectrum[2][visSamples] = {};
    for (int32_t i = 0; i < visSamples; ++i) {
        waveform[0][i] = waveform[1][i] = static_cast<unsigned char>(i * 100 / visSamples);
    }
    for (const int32_t rate : {192000, 768000, 1, -5, 0, 2000000000}) {
        SCOPED_TRACE(rate);
        AudioFrame frame{};
        mapVisAudio(waveform, spectrum, 2, rate, frame);
        EXPECT_EQ(frame.waveform[0][0], 0);
        EXPECT_LE(frame.waveform[0][255], 99 * 256);
    }
    AudioFrame frame{};
    mapVisAudio(waveform, spectrum, 2, 192000, frame);
    EXPECT_EQ(frame.waveform[0][255], 99 * 256);  // the last sample, exactly
}

}  // namespace
}  // namespace glimmerdot::winamp
