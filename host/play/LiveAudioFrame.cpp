// Waveform and spectrum of an AudioFrame.
#include "host/play/LiveAudioFrame.h"

namespace glimmerdot::host {

// Splits interleaved stereo samples into the frame's two waveform channels, 256 samples each, and
// has the analyser fill both spectra from the same buffer.
void fillLiveAudioFrame(AudioFrame& frame, const int16_t* interleaved, SpectrumAnalyser& analyser) {
    for (int i = 0; i < 256; ++i) {
        frame.waveform[0][i] = interleaved[2 * i];
        frame.waveform[1][i] = interleaved[2 * i + 1];
    }
    analyser.analyse(interleaved, frame.spectrum[0], frame.spectrum[1]);
}

}  // namespace glimmerdot::host
