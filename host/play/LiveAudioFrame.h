// The AudioFrame of one picture, from the samples heard at that moment.
#pragma once

#include <cstdint>

#include "host/media/Spectrum.h"
#include "plugin/Module.h"

namespace glimmerdot::host {

// Frames of audio one picture looks at: the spectrum's window; the
// waveform is its first 256.
constexpr int liveAudioFrames = spectrumWindow;

// Fills the waveform and spectrum of `frame` from 512 interleaved stereo
// frames starting at the heard position; the time stamp is left alone.
void fillLiveAudioFrame(AudioFrame& frame, const int16_t* interleaved, SpectrumAnalyser& analyser);

}  // namespace glimmerdot::host
