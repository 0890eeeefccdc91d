// The decibel scale of the spectrum bytes, shared by every transform.
#include <cmath>

#include "host/media/Spectrum.h"

namespace glimmerdot::host {

namespace {

// A full-scale sine under a Hann window peaks at N/4 on its bin.
constexpr double fullScaleMagnitude = spectrumWindow / 4.0;

}  // namespace

// byte = 255 (dB + range) / range, dB = 20 log10(magnitude / fullScale),
// rounded and clamped to 0 .. 255.
uint8_t spectrumByte(double magnitude) {
    if (!(magnitude > 0.0)) {
        return 0;
    }
    const double db = 20.0 * std::log10(magnitude / fullScaleMagnitude);
    const double scaled = std::round(255.0 * (db + spectrumRangeDb) / spectrumRangeDb);
    if (scaled <= 0.0) {
        return 0;
    }
    return scaled >= 255.0 ? uint8_t(255) : uint8_t(scaled);
}

}  // namespace glimmerdot::host
