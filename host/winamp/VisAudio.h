// The player's visualization data as the plug-in's audio frame.
//
// A player of this interface hands over, per channel, 576 signed 8-bit
// samples of the waveform at its sample rate and 576 spectrum bytes; the
// plug-in reads 256 signed 16-bit samples and spectrum bytes as
// glimmerdot render makes them (host/media/Spectrum.h: a 512-point Hann
// analysis at 44100 Hz, bin j at j * 44100 / 512 Hz, magnitudes on the
// decibel scale of spectrumByte). mapVisAudio turns the one into the other
// so that a sound gives the plug-in the levels and spectrum peaks render
// gives it; the pictures still differ, since eight bits hold less than
// sixteen and the player's analysis is not render's.
//
// What the mapping takes the player's data to be:
// - waveform: the newest samples, oldest first, at the module's sRate,
//   each byte a two's-complement sample (the high byte of a 16-bit one);
// - spectrum: 576 bands spaced evenly from 0 Hz to half the sample rate
//   (band k at k * sRate / 1152 Hz), each byte proportional to the
//   magnitude, 255 for a full-scale sine.
#pragma once

#include <cstdint>

#include "host/winamp/VisInterface.h"
#include "core/Module.h"

namespace glimmerdot::winamp {

// The rate at which render analyses its samples, and so the rate whose
// sample steps the plug-in's levels are measured in.
constexpr int32_t renderSampleRate = 44100;
// What the mapping assumes when the player gives no usable rate.
constexpr int32_t fallbackSampleRate = 44100;

// Fills the waveform and spectrum of `frame` (not its time stamp) from
// the player's data. channels is the music's (1 copies the first channel
// into the second); sampleRate the module's sRate.
//
// Waveform: sample i of the plug-in is the player's waveform at time
// i / 44100 s, interpolated linearly between the player's samples and
// scaled by 256 to 16 bits. At 44100 Hz that is exactly the first 256 of
// the 576 samples (the first half of render's 512-sample window). A rate
// above 99435 Hz has too few samples for 256 steps of 1 / 44100 s; the
// 576 samples are then spread over the 256.
//
// Spectrum: plug-in byte j is the strongest of the player's bands within
// one render bin of j's frequency, each weighted by the response of
// render's Hann window at its distance d (in render bins, |d| <= 1):
// sinc(d) / (1 - d^2), 1 at d = 0 and 1/2 at d = 1, so a sine lights
// the same three bins it lights in render. The weighted byte v becomes a
// magnitude v / 255 of a full-scale sine and goes through spectrumByte.
// Bytes whose frequency lies above the player's bands are 0. The
// weights are kept for the last rate: call from one thread at a time.
void mapVisAudio(const unsigned char (&waveform)[2][visSamples], const unsigned char (&spectrum)[2][visSamples],
                 int32_t channels, int32_t sampleRate, AudioFrame& frame);

}  // namespace glimmerdot::winamp
