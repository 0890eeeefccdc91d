// PluginState: everything that outlives one frame, in one record.
//
// The members are declared in the order in which the library builds them
// at load, and that order is part of the behaviour: the random source is
// seeded first, then come the screen, the circle table, the figure
// exponent, the particles (whose start values take the first 500 random
// draws), the text oscillators and the thumbnail canvas. Nothing else may
// draw before the particles.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "audio/Spectrum.h"
#include "audio/Waveform.h"
#include "canvas/Blur.h"
#include "canvas/Canvas.h"
#include "canvas/Marks.h"
#include "canvas/Effects.h"
#include "canvas/Resample.h"
#include "core/BandPool.h"
#include "core/Module.h"
#include "core/Random.h"
#include "info/SharedInfoBlock.h"
#include "info/TrackInfo.h"
#include "options/OptionSettings.h"
#include "scene/CircleTable.h"
#include "scene/Oscillators.h"
#include "scene/Particles.h"

namespace glimmerdot {

struct PluginState {
    // --- Built at load, in this order. ---
    Random random;  // seeded before anything draws
    Canvas screen;
    const CircleTable* largestCircleTable = nullptr;
    CircleTable circleTable{circleEntries, largestCircleTable};
    BouncingValue figureExponent{1.0, 0.0, 3.0, 0.04};
    uint32_t particleCursor = 0;
    std::array<Particle, particleCount> particles =
        makeParticles(random, particleCursor, uint32_t(largestCircleTable->count));  // 500 draws
    std::array<TextOscillator, 8> textOscillators;  // {0, 0, 1, 0.01}
    Canvas thumbnailCanvas;

    // --- Settings, changed by the options panel. ---
    OptionSettings options;

    // --- Host link. ---
    int32_t clickX = -1;
    int32_t clickY = -1;
    HostQuery* hostQuery = nullptr;

    // --- Timing and counters. ---
    int32_t frameCounter = 0;
    int32_t lastTimeStamp = 0;
    double frameInterval = 0.0;
    double elapsedTime = 0.0;

    // --- Director. The score is 64-bit so that no run overflows it. ---
    int32_t sceneKind = 0;
    int32_t effectKind = 0;
    int32_t colourEventKind = 0;
    int64_t scoreAccum = 0;
    int64_t scoreThreshold = 0;
    double zoomFactor = 0.0;
    int32_t thumbnailCount = 5;
    Rgb xorColour;
    bool tintRed = false;
    bool tintGreen = false;
    bool tintBlue = false;
    bool tintCycling = false;
    bool pulseToggle = false;
    int32_t spectrumBeatCount = 0;

    // --- Audio analysis. ---
    WaveformHistory waveform;
    BeatDetector beats;
    std::unique_ptr<SpectrumHistory> spectrumHistory;  // first use
    SpectrumPeaks spectrumPeaks;

    // --- Animation. ---
    double figureHue = 0.0;
    double ringHue = 0.2;
    double barsHue = 0.1;
    uint32_t thumbnailAngle = 0;

    // --- Colours set by initialise. ---
    Rgb panelShade;
    Rgb fadeStep;
    Rgb highlightColour;

    // Track text, then panel text, of the current frame.
    char textBuffer[textBufferSize] = {};

    // --- Records of the whole-frame effects and scratch, on first use. ---
    ColumnMap columnMap;
    std::optional<RowShift> rowShift;
    std::unique_ptr<BlurFilter> blurFilter;
    std::unique_ptr<Scatter> scatter;
    std::optional<Mosaic> mosaic;
    // The second block that the zoom and the warp write into in bands (its
    // pixels are scratch); exchanged with the screen's after each.
    Canvas spareBlock;
    // The track text's strokes of this frame, blended in the copy to the
    // host (scratch between frames; the storage is kept).
    PixelMarks textMarks;

    // --- Row bands. The setting is the host's (0: the default, see
    // renderThreadsFor), first from the environment, and the environment's
    // again when a host asks for 0; the pool is started at the first frame
    // with pixels, made anew when the setting changes, and, declared last,
    // stopped first when the state goes. ---
    int32_t loadedThreadSetting = threadSettingFromEnvironment();
    int32_t threadSetting = loadedThreadSetting;
    std::unique_ptr<BandPool> bandPool;

    PluginState();
    ~PluginState();
    PluginState(const PluginState&) = delete;
    PluginState& operator=(const PluginState&) = delete;
};

// The initialise entry point: restarts the director, the counters, the
// intro scene and the text animation (eight random draws).
void initialise(PluginState& state);

}  // namespace glimmerdot
