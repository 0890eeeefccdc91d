// The AudioFrame of one frame window, as glimmerdot render fills it.
//
// host/media/FrameAudio.h reads its window from the render host's SampleStream;
// this takes the window itself, for hosts that are handed their samples.
#pragma once

#include <cstdint>

#include "host/media/Spectrum.h"
#include "plugin/Module.h"

namespace glimmerdot::host {

// The waveform is the window's first 256 samples of each channel; the
// spectrum is that of all 512 (spectrumWindow) interleaved stereo samples.
// The time stamp is left alone.
void fillAudioFrame(AudioFrame& frame, const int16_t* window, SpectrumAnalyser& spectrum);

}  // namespace glimmerdot::host
