// Live input in the page (the microphone, or the sound of a tab or the
// screen): the latest samples in a ring, and each picture's audio frame
// from the newest window of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/media/Spectrum.h"
#include "core/Module.h"

namespace glimmerdot::web {

// About 0.19 s at 44.1 kHz: room for the window and a few blocks of the
// browser's audio thread beyond it.
constexpr size_t liveRingFrames = 8192;

struct LiveRing {
    std::vector<int16_t> samples = std::vector<int16_t>(liveRingFrames * 2, 0);  // interleaved
    uint64_t written = 0;  // frames pushed so far
};

// Appends `frames` float samples of each channel (converted as a track's).
void pushLive(LiveRing& ring, const float* left, const float* right, size_t frames);

// The waveform and spectrum of the newest spectrumWindow frames (silence
// where fewer have come); the time stamp is the host's.
void fillLiveFrame(const LiveRing& ring, host::SpectrumAnalyser& analyser, AudioFrame& frame);

}  // namespace glimmerdot::web
