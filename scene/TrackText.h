// The track text: the step of the eight corner oscillators and the text
// drawn over the picture in grey strokes.
#pragma once

#include <array>
#include <cstdint>

#include "canvas/Canvas.h"
#include "canvas/Marks.h"
#include "core/Bands.h"
#include "core/FramePlan.h"
#include "core/Module.h"
#include "options/OptionSettings.h"
#include "scene/Oscillators.h"
#include "text/StrokeList.h"

namespace glimmerdot {

// Every frame; eight times faster while spectrumHit.
void stepTextOscillators(std::array<TextOscillator, 8>& oscillators, const FramePlan& plan);

// During the intro or while Track Info is on: compose the text into
// textBuffer (1024 bytes), darken the screen by `fadeStep`, lay the text
// out in the settings' letters and draw it onto the corners. With
// `pending` and `marks`, the darkening and the strokes' blends are kept in
// that chain (the strokes recorded in `marks`, which must outlive the
// chain) instead of done.
void trackTextStage(Canvas& screen, char* textBuffer, const OptionSettings& options,
                    const std::array<TextOscillator, 8>& oscillators, HostQuery* hostQuery, int32_t sceneKind,
                    const Rgb& fadeStep, const Bands& bands = {}, FillChain* pending = nullptr,
                    PixelMarks* marks = nullptr);

// Corner value i is trunc(size * oscillator i): the width for even i, the
// height for odd i.
void textCorners(const std::array<TextOscillator, 8>& oscillators, int32_t width, int32_t height,
                 int32_t corners[8]);

// Maps each segment (bilinear onto the corners, or into the middle 80 %),
// clamps it into the canvas and draws it in the track grey under the
// canvas's blend mode.
void drawTrackStrokes(Canvas& canvas, const StrokeList& strokes, bool moveText, const int32_t corners[8]);

// The same segments marked for blending later (canvas/Marks.h), on a
// screen of the marks' size.
void markTrackStrokes(PixelMarks& marks, const StrokeList& strokes, bool moveText, const int32_t corners[8]);

}  // namespace glimmerdot
