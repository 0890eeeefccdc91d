// What the host feeds the plug-in for frame n at F frames per second: the
// music at t = n / F.
#pragma once

#include <cstdint>

#include "host/media/SampleStream.h"
#include "host/media/Spectrum.h"
#include "core/Module.h"

namespace glimmerdot::host {

// The first sample of frame n: round(n * 44100 / F), exactly.
int64_t frameStartSample(int64_t n, int32_t fps);

// The number of frames of a range of `length` samples: those whose first
// sample lies inside it (-1 for an empty or unknown range).
int64_t framesFor(int64_t length, int32_t fps);

// The time stamp of frame n: 100000 + round((n + 1) * 1000 / F) ms, so
// that the first frame after initialise (which sets the clock to 100000)
// already measures one frame interval.
int32_t frameTimeStamp(int64_t n, int32_t fps);

// Fills the waveform and the spectrum of `frame` from a window of
// spectrumWindow (512) interleaved stereo samples: the waveform is the
// window's first 256 samples of each channel, the spectrum that of all
// 512. The time stamp is left alone. Every host builds its frames here,
// whether it cuts the window from a SampleStream or is handed it.
void fillWindowAudio(AudioFrame& frame, const int16_t* window, SpectrumAnalyser& spectrum);

// Fills the frame's time stamp, the 256 samples of each channel from the
// frame's first sample, and the spectrum of the 512 samples from there.
void fillAudioFrame(AudioFrame& frame, int64_t n, int32_t fps, SampleStream& samples, SpectrumAnalyser& spectrum);

}  // namespace glimmerdot::host
