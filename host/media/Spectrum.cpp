// Spectrum analysis with libavutil's av_tx (the byte scale is in
// SpectrumScale.cpp).
//
// The double-precision real transform is used on purpose: the float one
// picks SIMD code by CPU at run time, and its last bits differ between
// machines, while the video should come out the same everywhere.
#include "host/media/Spectrum.h"

#include <cmath>
#include <numbers>
#include <vector>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

namespace glimmerdot::host {

struct SpectrumAnalyser::Transform {
    AVTXContext* context = nullptr;
    av_tx_fn run = nullptr;
    double* input = nullptr;              // spectrumWindow reals
    AVComplexDouble* output = nullptr;    // spectrumWindow / 2 + 1 bins
    std::vector<double> window;

    Transform() {
        const double scale = 1.0;
        if (av_tx_init(&context, &run, AV_TX_DOUBLE_RDFT, 0, spectrumWindow, &scale, 0) < 0) {
            context = nullptr;
        }
        input = static_cast<double*>(av_malloc(sizeof(double) * spectrumWindow));
        output = static_cast<AVComplexDouble*>(av_malloc(sizeof(AVComplexDouble) * (spectrumWindow / 2 + 1)));
        // Periodic Hann: w[i] = 0.5 - 0.5 cos(2 pi i / N).
        window.resize(spectrumWindow);
        for (int i = 0; i < spectrumWindow; ++i) {
            window[size_t(i)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / spectrumWindow);
        }
    }
    ~Transform() {
        av_tx_uninit(&context);
        av_free(input);
        av_free(output);
    }

    void channel(const int16_t* interleaved, int offset, uint8_t* bytes) {
        if (context == nullptr || input == nullptr || output == nullptr) {
            for (int k = 0; k < spectrumBytes; ++k) {
                bytes[k] = 0;
            }
            return;
        }
        for (int i = 0; i < spectrumWindow; ++i) {
            input[i] = window[size_t(i)] * (interleaved[2 * i + offset] / 32768.0);
        }
        run(context, output, input, sizeof(double));
        for (int k = 0; k < spectrumBytes; ++k) {
            bytes[k] = spectrumByte(std::hypot(output[k].re, output[k].im));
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
