/*
 * Splits a window of interleaved stereo into one waveform per channel and has the analyser fill
 * the matching spectra.
 */
#include "host/media/WindowAudio.h"

namespace glimmerdot::host {

void fillAudioFrame(AudioFrame& frame, const int16_t* window, SpectrumAnalyser& spectrum) {
    for (int i = 0; i < 256; ++i) {
        frame.waveform[0][i] = window[2 * i];
        frame.waveform[1][i] = window[2 * i + 1];
    }
    spectrum.analyse(window, frame.spectrum[0], frame.spectrum[1]);
}

}  // namespace glimmerdot::host
