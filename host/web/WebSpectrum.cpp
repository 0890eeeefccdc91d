// The spectrum analyser of the web build: the same Hann window, scale and
// bins as the native hosts' (which use libavutil's transform, not built for
// the browser), from a plain double-precision radix-2 FFT of its own.
//
// The magnitudes agree with libavutil's to the last few bits; a byte can
// differ only where a magnitude lies within that of a rounding step of the
// decibel scale.
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "host/media/Spectrum.h"

namespace glimmerdot::host {

struct SpectrumAnalyser::Transform {
    std::vector<double> window;
    std::vector<std::complex<double>> twiddles;  // e^(-2 pi i k / N), k < N/2
    std::vector<int> reversed;                   // bit-reversed indices
    std::vector<std::complex<double>> data;

    Transform() : window(spectrumWindow), twiddles(spectrumWindow / 2), reversed(spectrumWindow), data(spectrumWindow) {
        int bits = 0;
        while ((1 << bits) < spectrumWindow) {
            ++bits;
        }
        for (int i = 0; i < spectrumWindow; ++i) {
            // Periodic Hann: w[i] = 0.5 - 0.5 cos(2 pi i / N).
            window[size_t(i)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / spectrumWindow);
            int r = 0;
            for (int b = 0; b < bits; ++b) {
                r |= ((i >> b) & 1) << (bits - 1 - b);
            }
            reversed[size_t(i)] = r;
        }
        for (int k = 0; k < spectrumWindow / 2; ++k) {
            const double angle = -2.0 * std::numbers::pi * k / spectrumWindow;
            twiddles[size_t(k)] = {std::cos(angle), std::sin(angle)};
        }
    }

    void channel(const int16_t* interleaved, int offset, uint8_t* bytes) {
        for (int i = 0; i < spectrumWindow; ++i) {
            data[size_t(reversed[size_t(i)])] = {window[size_t(i)] * (interleaved[2 * i + offset] / 32768.0), 0.0};
        }
        // Iterative decimation in time: butterflies of span 2, 4, .. N.
        for (int span = 2; span <= spectrumWindow; span *= 2) {
            const int half = span / 2;
            const int step = spectrumWindow / span;
            for (int start = 0; start < spectrumWindow; start += span) {
                for (int j = 0; j < half; ++j) {
                    const std::complex<double> t = twiddles[size_t(j * step)] * data[size_t(start + j + half)];
                    const std::complex<double> u = data[size_t(start + j)];
                    data[size_t(start + j)] = u + t;
                    data[size_t(start + j + half)] = u - t;
                }
            }
        }
        for (int k = 0; k < spectrumBytes; ++k) {
            bytes[k] = spectrumByte(std::hypot(data[size_t(k)].real(), data[size_t(k)].imag()));
        }
    }
};

SpectrumAnalyser::SpectrumAnalyser() : transform_(std::make_unique<Transform>()) {}
SpectrumAnalyser::~SpectrumAnalyser() = default;

void SpectrumAnalyser::analyse(const int16_t* interleaved, uint8_t* left, uint8_t* right) {
    transform_->channel(interleaved, 0, left);
    transform_->channel(interleaved, 1, right);
}

}  // namespace glimmerdot::host
