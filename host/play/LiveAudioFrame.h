// The audio one picture of the player looks at: the samples heard at that
// moment, made into an AudioFrame by fillWindowAudio.
#pragma once

#include "host/media/FrameAudio.h"

namespace glimmerdot::host {

// Frames of audio one picture looks at: the spectrum's window; the
// waveform is its first 256.
constexpr int liveAudioFrames = spectrumWindow;

}  // namespace glimmerdot::host
