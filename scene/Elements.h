// The scene elements drawn each frame on top of the faded picture. Each
// stage sets the blend mode of the screen itself before it draws, and is
// handed the records it reads and keeps rather than the whole state.
#pragma once

#include <cstdint>

#include "audio/Waveform.h"
#include "canvas/Canvas.h"
#include "canvas/Resample.h"
#include "core/Bands.h"
#include "core/FramePlan.h"
#include "core/Module.h"
#include "scene/CircleTable.h"

namespace glimmerdot {

// v^p for v >= 0, -((-v)^p) for v < 0.
double signedPower(double v, double p);

// Two outlines of the waveform history, shaped by the figure exponent, in
// the colour of the figure's hue, drawn in row bands.
void superellipseStage(Canvas& screen, const FramePlan& plan, const WaveformHistory& history,
                       const CircleTable& table, double figureHue, double exponent, const Bands& bands = {});

// The polar ring of the second channel, turned by the frame counter.
void waveRingStage(Canvas& screen, const FramePlan& plan, const AudioFrame& audio, const CircleTable& table,
                   int32_t frameCounter, double ringHue);

// The spectrum traced four ways on energy beats, the way chosen by the
// parity of the frame counter.
void spectrumTraceStage(Canvas& screen, const FramePlan& plan, const AudioFrame& audio, int32_t frameCounter,
                        double barsHue);

// `count` revolving half-size copies of the picture, taken into `copy`
// through `columnMap`; `angle` is the ring's turn, kept from frame to frame.
void thumbnailStage(Canvas& screen, const FramePlan& plan, Canvas& copy, ColumnMap& columnMap,
                    const CircleTable& table, uint32_t& angle, int32_t count, const Bands& bands = {});

}  // namespace glimmerdot
