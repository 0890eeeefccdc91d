// The player's 8-bit visualization data mapped to the plug-in's audio
// frame (see VisAudio.h for what is assumed of the player's data).
#include "host/winamp/VisAudio.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/media/Spectrum.h"

namespace glimmerdot::winamp {

namespace {

// The player's bands: 576 of them from 0 Hz up to half the rate.
constexpr double playerBandsPerRate = 2.0 * visSamples;
// Samples per channel of the plug-in's frame.
constexpr int32_t frameSamples = int32_t(sizeof(AudioFrame::waveform[0]) / sizeof(int16_t));
// A full-scale sine under render's Hann window peaks at N / 4 on its bin
// (the 0 dB of spectrumByte).
constexpr double fullScaleMagnitude = host::spectrumWindow / 4.0;

int32_t usableRate(int32_t sampleRate) {
    // Rates outside what any player plays are taken as unknown.
    return sampleRate >= 1000 && sampleRate <= 768000 ? sampleRate : fallbackSampleRate;
}

int32_t signedSample(unsigned char byte) { return byte < 128 ? int32_t(byte) : int32_t(byte) - 256; }

// sample(i) = s[k] + (s[k + 1] - s[k]) * frac, at t = i * step, k = floor(t),
// then * 256 and rounded to the nearest integer.
void mapWaveform(const unsigned char* in, int16_t* out, double step) {
    for (int32_t i = 0; i < frameSamples; ++i) {
        const double t = i * step;
        const int32_t k = std::min(int32_t(t), visSamples - 1);
        const int32_t next = std::min(k + 1, visSamples - 1);
        const double frac = t - k;
        const double value = signedSample(in[k]) + (signedSample(in[next]) - signedSample(in[k])) * frac;
        out[i] = int16_t(std::clamp(std::lround(value * 256.0), -32768L, 32767L));
    }
}

// The response of a Hann window at d bins from a component, relative to
// its peak, on the main lobe's inner half: sinc(d) / (1 - d^2).
double hannResponse(double d) {
    d = std::fabs(d);
    if (d < 1e-12) {
        return 1.0;
    }
    if (std::fabs(1.0 - d) < 1e-9) {
        return 0.5;  // the limit at d = 1
    }
    const double x = std::numbers::pi * d;
    return std::sin(x) / x / (1.0 - d * d);
}

// Plug-in byte j's share of the player's bands: the first band within
// reach and the weight of each from there on.
struct BandWeights {
    int32_t first = 0;
    std::vector<double> weights;
};

std::vector<BandWeights> bandWeightsFor(int32_t rate) {
    const double renderBinHz = double(renderSampleRate) / host::spectrumWindow;
    const double playerBandHz = rate / playerBandsPerRate;
    std::vector<BandWeights> bytes(host::spectrumBytes);
    for (int32_t j = 0; j < host::spectrumBytes; ++j) {
        const double centre = j * renderBinHz;
        // The player's bands within one render bin of j's frequency. Band
        // 0 is left out: it holds the offset of the player's 8-bit
        // samples, which render's 16-bit ones do not have.
        const int32_t first = std::max(1, int32_t(std::ceil((centre - renderBinHz) / playerBandHz - 1e-9)));
        const int32_t last = std::min(visSamples - 1, int32_t(std::floor((centre + renderBinHz) / playerBandHz + 1e-9)));
        bytes[size_t(j)].first = first;
        for (int32_t k = first; k <= last; ++k) {
            bytes[size_t(j)].weights.push_back(hannResponse((k * playerBandHz - centre) / renderBinHz));
        }
    }
    return bytes;
}

// The weights depend on the rate alone; they are worked out again only
// when it changes. One thread at a time, as the player calls the module.
// (Not thread_local: a DLL with thread-local objects to destroy stays
// pinned in the process until its threads end, and would not unload.)
const std::vector<BandWeights>& bandWeights(int32_t rate) {
    static int32_t cachedRate = 0;
    static std::vector<BandWeights> cached;
    if (rate != cachedRate) {
        cached = bandWeightsFor(rate);
        cachedRate = rate;
    }
    return cached;
}

void mapSpectrum(const unsigned char* in, uint8_t* out, const std::vector<BandWeights>& bands) {
    for (int32_t j = 0; j < host::spectrumBytes; ++j) {
        const BandWeights& band = bands[size_t(j)];
        double strongest = 0.0;
        for (size_t i = 0; i < band.weights.size(); ++i) {
            strongest = std::max(strongest, in[size_t(band.first) + i] * band.weights[i]);
        }
        out[j] = host::spectrumByte(strongest / 255.0 * fullScaleMagnitude);
    }
}

}  // namespace

void mapVisAudio(const unsigned char (&waveform)[2][visSamples], const unsigned char (&spectrum)[2][visSamples],
                 int32_t channels, int32_t sampleRate, AudioFrame& frame) {
    const int32_t rate = usableRate(sampleRate);
    // Player samples per plug-in sample, at most what keeps the 256th
    // sample within the 576.
    const double step = std::min(double(rate) / renderSampleRate,
                                 double(visSamples - 1) / double(frameSamples - 1));
    const int32_t second = channels == 1 ? 0 : 1;
    mapWaveform(waveform[0], frame.waveform[0], step);
    mapWaveform(waveform[second], frame.waveform[1], step);
    const std::vector<BandWeights>& bands = bandWeights(rate);
    mapSpectrum(spectrum[0], frame.spectrum[0], bands);
    mapSpectrum(spectrum[second], frame.spectrum[1], bands);
}

}  // namespace glimmerdot::winamp
