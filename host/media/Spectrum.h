// The spectrum bytes of an AudioFrame: a Hann-windowed 512-point FFT of
// each channel, magnitudes on a decibel scale.
#pragma once

#include <cstdint>
#include <memory>

namespace glimmerdot::host {

constexpr int spectrumWindow = 512;  // samples per channel
constexpr int spectrumBytes = 256;   // bins 0 .. 255 of the 257

// The byte scale: 0 dB is a full-scale sine on its bin, and the bytes
// span spectrumRangeDb below it. A strong note of mastered music lands
// around 200 to 240, so loud passages move without pinning at 255.
constexpr double spectrumRangeDb = 80.0;

class SpectrumAnalyser {
public:
    SpectrumAnalyser();
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    // Reads 512 interleaved stereo frames (1024 values) and writes the
    // bytes of the left channel to left and of the right one to right.
    void analyse(const int16_t* interleaved, uint8_t* left, uint8_t* right);

private:
    struct Transform;
    std::unique_ptr<Transform> transform_;
};

// One magnitude (of a transform of samples scaled to -1 .. 1, Hann window
// applied) as a byte on the scale above.
uint8_t spectrumByte(double magnitude);

}  // namespace glimmerdot::host
