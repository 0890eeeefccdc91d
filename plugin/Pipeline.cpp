// The stages of one frame, in their fixed order. Each stage that fills or
// draws sets the screen's blend mode immediately before it does.
#include "plugin/Pipeline.h"

#include <algorithm>
#include <cmath>

#include "options/OptionsPanel.h"
#include "plugin/Director.h"
#include "scene/Elements.h"
#include "scene/Particles.h"
#include "scene/TrackText.h"

namespace glimmerdot {

namespace {

// The smallest band worth a thread of its own: below it, handing the band
// out costs more than it saves.
constexpr int64_t minBandPixels = 8192;

// The row bands of this frame's whole-frame passes, one per thread of the
// setting and none below `minBandPixels`. The pool starts at the first
// frame that has pixels and is made anew (the old one stopped first) when
// the setting has changed or in a forked process (where it starts no
// threads).
Bands frameBands(PluginState& state) {
    const int32_t threads = renderThreadsFor(state.threadSetting);
    if (!state.bandPool || state.bandPool->threads() != threads || state.bandPool->forked()) {
        state.bandPool.reset();
        state.bandPool = std::make_unique<BandPool>(threads);
    }
    // No more bands than threads that run them (fewer where the platform
    // has none, or not all could be started).
    const int64_t running = state.bandPool->workers() + 1;
    const int64_t count = std::clamp<int64_t>(int64_t(state.screen.pixelCount()) / minBandPixels, 1, running);
    return Bands{state.bandPool.get(), int32_t(count)};
}

// Stage 2: the interval is taken only from increasing time stamps; the
// difference is computed in 64 bits so that no pair of stamps overflows.
void measureTime(PluginState& state, int32_t t) {
    if (t > state.lastTimeStamp) {
        state.frameInterval = double(int64_t(t) - int64_t(state.lastTimeStamp)) * 0.001;
    }
    state.elapsedTime += state.frameInterval;
    state.lastTimeStamp = t;
}

// Stage 6: the hue phases and the figure exponent.
void advanceAnimation(PluginState& state) {
    state.figureHue += 0.0031;
    if (state.figureHue > 1.0) {
        state.figureHue -= 1.0;
    }
    stepBouncing(state.figureExponent);
    state.ringHue += 0.0042;
    if (state.ringHue > 1.0) {
        state.ringHue -= 1.0;
    }
    state.barsHue -= 0.0039;
    if (state.barsHue < 0.0) {
        state.barsHue += 1.0;
    }
}

// Stage 11: the effect of this frame and its share of the fade.
void selectEffect(PluginState& state, FramePlan& plan) {
    if (state.zoomFactor != 1.0 && state.effectKind == 4) {
        state.effectKind = 0;
    } else if (state.effectKind == 1) {
        state.zoomFactor = 1.0;
    }
    switch (state.effectKind) {
    case 1:
        plan.rowShiftFrame = true;
        plan.fadeAmount = uint8_t(plan.fadeAmount + 20);
        break;
    case 2:
        plan.scatterFrame = true;
        plan.fadeAmount = uint8_t(plan.fadeAmount + 20);
        break;
    case 3: plan.mosaicFrame = true; break;
    case 4: plan.fadeAmount = uint8_t(plan.fadeAmount + 10); break;
    default: plan.blurFrame = !state.options.slowMachine || state.zoomFactor == 1.0; break;
    }
    if (state.zoomFactor != 1.0 && state.screen.width < 540) {
        plan.fadeAmount = uint8_t(plan.fadeAmount + 30 - state.screen.width / 18);
    }
}

// Stage 12: the fade, smaller on slow machines while zooming.
void fade(PluginState& state, FramePlan& plan, FillChain& fills, const Bands& bands) {
    if (plan.fadeAmount == 0) {
        return;
    }
    if (state.options.slowMachine && state.zoomFactor != 1.0) {
        if (plan.scatterFrame) {
            plan.fadeAmount = uint8_t(plan.fadeAmount / 4);
        } else if (state.zoomFactor > 1.0) {
            plan.fadeAmount = uint8_t(plan.fadeAmount * 3 / 5);
        } else {
            plan.fadeAmount = uint8_t(plan.fadeAmount / 2);
        }
    }
    state.screen.blendMode = Subtract;
    deferFill(state.screen, fills, Rgb{plan.fadeAmount, plan.fadeAmount, plan.fadeAmount}, bands);
}

// Whether every kept operation is a fill under a blend mode.
bool plainFills(const FillChain& fills) {
    for (int32_t f = 0; f < fills.count; ++f) {
        if (fills.fills[f].tint || fills.fills[f].marks != nullptr) {
            return false;
        }
    }
    return true;
}

// Stage 13: at most one whole-frame effect; each record is made on the
// effect's first use and kept. The kept fills are done inside the effect
// where it takes them, else before it (or, with none, before the zoom).
void wholeFrameEffect(PluginState& state, const FramePlan& plan, FillChain& fills, const Bands& bands) {
    if (plan.rowShiftFrame) {
        if (!state.rowShift) {
            state.rowShift.emplace();
        }
        shiftRows(state.screen, state.rowShift->shift, bands, &fills);
    } else if (plan.blurFrame) {
        if (!state.blurFilter) {
            state.blurFilter = std::make_unique<BlurFilter>();
        }
        blur(state.screen, *state.blurFilter, bands, &fills);
    } else if (plan.scatterFrame) {
        // The scatter's own sweep does plain fills; a tint or marks (kept
        // only after this stage today) are done before it.
        if (!plainFills(fills)) {
            applyFills(state.screen, fills, bands);
        }
        if (!state.scatter) {
            state.scatter = std::make_unique<Scatter>();
        }
        state.scatter->radius = (plan.loudBeat || plan.spectrumBeat || plan.energyBeat) ? 3 : 2;
        scatter(state.screen, *state.scatter, state.random, fills, bands);
    } else if (plan.mosaicFrame) {
        if (!state.mosaic) {
            state.mosaic.emplace();
        }
        // Blocks grow from 4 to 20 pixels as the score nears the threshold.
        const int64_t remaining = plan.scoreRemaining;
        state.mosaic->blockSize = (remaining >= 0 && remaining <= 64) ? uint32_t(20 - remaining / 4) : 4u;
        mosaic(state.screen, state.mosaic->blockSize, bands, &fills);
    }
    applyFills(state.screen, fills, bands);
}

// What the panel's diagnostic line shows of the state.
PanelDiagnostics panelDiagnostics(const PluginState& state) {
    return PanelDiagnostics{state.sceneKind, state.effectKind, state.colourEventKind, state.frameInterval,
                            state.elapsedTime};
}

// Stage 18: the XOR colour passes a second time, or the monochrome tint.
void closingColour(PluginState& state, FillChain& fills, const Bands& bands) {
    if (!isBlack(state.xorColour)) {
        state.screen.blendMode = Xor;
        deferFill(state.screen, fills, state.xorColour, bands);
        state.screen.blendMode = Subtract;
        deferFill(state.screen, fills, state.fadeStep, bands);
    } else if (state.colourEventKind == 3) {
        deferTint(state.screen, fills, state.tintRed, state.tintGreen, state.tintBlue, bands);
    }
}

}  // namespace

void renderFrame(PluginState& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const AudioFrame* audioIn) {
    static const AudioFrame silence{};
    const AudioFrame& audio = audioIn != nullptr ? *audioIn : silence;
    const bool hasPixels =
        width > 0 && height > 0 && uint64_t(width) * uint64_t(height) <= maxCanvasPixels;

    // 1. Frame start. The counter wraps instead of overflowing.
    state.frameCounter = int32_t(uint32_t(state.frameCounter) + 1u);
    const HostBuffer host{pixels, width, height, pitch};

    // 2. Timing.
    measureTime(state, audio.timeStamp);

    // 3. Canvas size, keeping the picture.  4. Start-of-frame XOR.
    // The whole-canvas fills of stages 4 to 12 are kept back and done in
    // the first stage that reads the pixels (stage 13, inside its effect
    // where the effect takes them), those of stage 18 and its tint in the
    // sweep that copies the picture to the host.
    FillChain fills;
    Bands bands;
    if (hasPixels) {
        resize(state.screen, width, height, state.columnMap);
        bands = frameBands(state);
        if (!isBlack(state.xorColour)) {
            state.screen.blendMode = Xor;
            deferFill(state.screen, fills, state.xorColour, bands);
        }
    }

    FramePlan plan;

    // 5. Waveform levels and beat flags.
    const WaveLevels levels = analyseWaveform(state.waveform, audio.waveform[0], audio.waveform[1]);
    const BeatFlags beats = detectBeats(state.beats, levels);
    plan.energyBeat = beats.energyBeat;
    plan.loudBeat = beats.loudBeat;

    // 6. Animation values.
    advanceAnimation(state);

    // 7. Spectrum history and hits.
    if (!state.spectrumHistory) {
        state.spectrumHistory = std::make_unique<SpectrumHistory>(spectrumBins, spectrumFrames);
    }
    const SpectrumFlags hits = analyseSpectrum(*state.spectrumHistory, state.spectrumPeaks, audio.spectrum[0],
                                               state.frameInterval, state.elapsedTime, state.spectrumBeatCount);
    plan.spectrumHit = hits.spectrumHit;
    plan.spectrumBeat = hits.spectrumBeat;

    // 8. Beat score and scene change.  9. Scene settings.  10. Colour events.
    scoreBeats(state, plan);
    applyScene(state, plan);
    if (plan.clearScreen && hasPixels) {
        state.screen.blendMode = Copy;
        deferFill(state.screen, fills, Rgb{0, 0, 0}, bands);
    }
    applyColourEvent(state, plan, audio);

    if (!hasPixels) {
        // Of stage 17 only the intro language rule is state, not drawing;
        // it keeps the language in step with the counter.
        applyIntroLanguage(state);
        return;
    }

    // 11. Effect selection.  12. Fade.  13. Whole-frame effect.  14. Zoom.
    selectEffect(state, plan);
    fade(state, plan, fills, bands);
    wholeFrameEffect(state, plan, fills, bands);
    if (state.zoomFactor != 1.0) {
        if (state.options.slowMachine) {
            warp(state.screen, state.zoomFactor, bands, &state.spareBlock);
        } else {
            zoom(state.screen, state.zoomFactor, bands, &state.spareBlock);
        }
    }

    // 15. Figure and wave ring.
    superellipseStage(state.screen, plan, state.waveform, state.circleTable, state.figureHue,
                      state.figureExponent.value, bands);
    waveRingStage(state.screen, plan, audio, state.circleTable, state.frameCounter, state.ringHue);

    // 16. A pending click goes to the options panel.
    if (state.clickY >= 0) {
        handleOptionsClick(state.options, state.clickX, state.clickY, state.screen, state.highlightColour);
        state.clickX = -1;
        state.clickY = -1;
    }

    // 17. Particles, spectrum trace, text oscillators, thumbnails, the
    // intro language rule and the track text.
    particleStage(state.screen, plan, state.particles, state.random, state.particleCursor,
                  *state.largestCircleTable);
    spectrumTraceStage(state.screen, plan, audio, state.frameCounter, state.barsHue);
    stepTextOscillators(state.textOscillators, plan);
    thumbnailStage(state.screen, plan, state.thumbnailCanvas, state.columnMap, state.circleTable,
                   state.thumbnailAngle, state.thumbnailCount, bands);
    applyIntroLanguage(state);
    if (state.options.infoBlock || state.sceneKind == 8) {
        trackTextStage(state.screen, state.textBuffer, state.options, state.textOscillators, state.hostQuery,
                       state.sceneKind, state.fadeStep, bands, &fills, &state.textMarks);
    }

    // 18. Closing colour.  19. Options overlay.  20. Output.
    closingColour(state, fills, bands);
    if (state.options.optionsVisible) {
        drawOptionsPanel(state.options, panelDiagnostics(state), state.textBuffer, state.panelShade, state.screen,
                         bands, &fills);
    }
    applyFillsAndCopyToHost(state.screen, fills, host, bands);
}

}  // namespace glimmerdot
