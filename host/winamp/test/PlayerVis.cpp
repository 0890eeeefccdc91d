// A player's visualization data, made with a plain discrete Fourier
// transform (576 bands of 1152 samples: fast enough for a test).
#include "host/winamp/test/PlayerVis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glimmerdot::winamp {

PlayerVisAnalyser::PlayerVisAnalyser()
    : window_(playerWindow), cosine_(playerWindow), sine_(playerWindow) {
    for (int32_t n = 0; n < playerWindow; ++n) {
        const double angle = 2.0 * std::numbers::pi * n / playerWindow;
        window_[size_t(n)] = 0.5 - 0.5 * std::cos(angle);  // periodic Hann
        cosine_[size_t(n)] = std::cos(angle);
        sine_[size_t(n)] = std::sin(angle);
    }
}

void PlayerVisAnalyser::fill(const int16_t* interleaved, unsigned char (&waveform)[2][visSamples],
                             unsigned char (&spectrum)[2][visSamples]) const {
    // A full-scale sine under the Hann window peaks at N / 4 on its band.
    const double fullScale = playerWindow / 4.0;
    std::vector<double> x(playerWindow);
    for (int32_t c = 0; c < 2; ++c) {
        for (int32_t i = 0; i < visSamples; ++i) {
            // The high byte, two's complement: an arithmetic shift by 8.
            waveform[c][i] = static_cast<unsigned char>(uint16_t(interleaved[2 * i + c]) >> 8);
        }
        for (int32_t n = 0; n < playerWindow; ++n) {
            x[size_t(n)] = window_[size_t(n)] * (interleaved[2 * n + c] / 32768.0);
        }
        for (int32_t k = 0; k < visSamples; ++k) {
            double re = 0.0;
            double im = 0.0;
            int32_t phase = 0;  // k n mod N
            for (int32_t n = 0; n < playerWindow; ++n) {
                re += x[size_t(n)] * cosine_[size_t(phase)];
                im -= x[size_t(n)] * sine_[size_t(phase)];
                phase += k;
                if (phase >= playerWindow) {
                    phase -= playerWindow;
                }
            }
            const double byte = std::round(255.0 * std::hypot(re, im) / fullScale);
            spectrum[c][k] = static_cast<unsigned char>(std::min(byte, 255.0));
        }
    }
}

}  // namespace glimmerdot::winamp
