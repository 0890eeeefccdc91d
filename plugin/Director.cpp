// The scene director.
//
// Every frame adds a beat score of 0, 1 or 2; when the accumulator reaches
// the threshold the director fires and draws the next colour event, effect
// kind, threshold and scene kind from the random source, always in the
// same order, so that a run of frames repeats its decisions exactly. Every
// frame then turns the scene kind into the frame's zoom, fade and drawing
// flags, and applies the colour events.
#include "plugin/Director.h"

#include "plugin/PluginState.h"

namespace glimmerdot {

namespace {

// Effect kind i is taken when a fresh unit value is at most its limit.
constexpr double effectLimits[5] = {0.5, 0.6, 0.75, 0.9, 1.0};

// Points to the next threshold, by selector; 3 is the calm scene after a
// busy one (and the largest random value).
constexpr int64_t thresholdIncrements[4] = {64, 84, 96, 160};

constexpr int32_t introScene = 8;

// The frame counter wraps; indices derived from it are taken from its
// unsigned value so that they never turn negative.
uint32_t counterMod(int32_t frameCounter, uint32_t n) { return uint32_t(frameCounter) % n; }

// The change, with every random value drawn fresh in exactly this order.
void changeScene(PluginState& state) {
    Random& random = state.random;
    state.xorColour = Rgb{};

    // Colour event: 1 below 0.15, 2 below 0.225, 3 below 0.3. The formula
    // is kept exactly: u = 0 gives 1 + trunc(-1) = 0.
    const double colourDraw = unitValue(randomU32(random));
    if (colourDraw < 0.3) {
        state.colourEventKind = 1 + int32_t(colourDraw * 40 / 3 - 1);
        state.tintCycling = smallInteger(randomU32(random), 3) == 0;
    } else {
        state.colourEventKind = 0;
    }

    // Chances 0.5, 0.3, 0.15, 0.045, 0.005; the last limit always holds.
    state.effectKind = 0;
    for (int32_t i = 0; i < 5; ++i) {
        if (unitValue(randomU32(random)) <= effectLimits[i]) {
            state.effectKind = i;
            break;
        }
    }

    int32_t selector = smallInteger(randomU32(random), 3);
    state.thumbnailCount = int32_t(counterMod(state.frameCounter, 4)) + 2;

    // A busy scene (kinds 1 to 5) is followed by the calm kind 0 with a
    // chance of 0.7, for 160 points.
    bool calm = false;
    if (state.sceneKind >= 1 && state.sceneKind <= 5 && unitValue(randomU32(random)) < 0.7) {
        state.sceneKind = 0;
        selector = 3;
        calm = true;
    }
    if (!calm) {
        state.sceneKind = smallInteger(randomU32(random), 7);
    }

    // A scatter scene always lasts only 64 points.
    if (state.effectKind == 2) {
        selector = 0;
    }
    state.scoreThreshold = state.scoreAccum + thresholdIncrements[selector];
}

// The six-colour tint wheel, indexed by red | green << 1 | blue << 2:
// red, red and green, green, green and blue, blue, blue and red; all
// three go to green and blue, none stays none.
constexpr uint8_t nextTint[8] = {
    0,  // none -> none
    3,  // red -> red and green
    6,  // green -> green and blue
    2,  // red and green -> green
    5,  // blue -> blue and red
    1,  // blue and red -> red
    4,  // green and blue -> blue
    6,  // all three -> green and blue
};

void stepTint(PluginState& state) {
    const uint32_t before =
        uint32_t(state.tintRed) | (uint32_t(state.tintGreen) << 1) | (uint32_t(state.tintBlue) << 2);
    const uint32_t after = nextTint[before];
    state.tintRed = (after & 1u) != 0;
    state.tintGreen = (after & 2u) != 0;
    state.tintBlue = (after & 4u) != 0;
}

}  // namespace

void scoreBeats(PluginState& state, FramePlan& plan) {
    const int64_t score = (plan.loudBeat || plan.spectrumBeat) ? 2 : (plan.energyBeat ? 1 : 0);
    // The accumulator is never reset; each threshold counts from it.
    state.scoreAccum += score;
    plan.scoreRemaining = state.scoreThreshold - state.scoreAccum;
    if (state.scoreAccum >= state.scoreThreshold) {
        plan.sceneChanged = true;
        changeScene(state);
    }
    // Without visual effects the director still fires and draws, but every
    // frame runs the plain scene.
    if (!state.options.visualFx) {
        state.sceneKind = 0;
        state.colourEventKind = 0;
        state.effectKind = 0;
    }
}

void applyScene(PluginState& state, FramePlan& plan) {
    const bool strongBeat = plan.loudBeat || plan.spectrumBeat;
    state.zoomFactor = 1.0;
    plan.drawFigure = true;
    plan.drawSpectrumBars = true;
    plan.drawWaveRing = true;
    plan.drawThumbnails = false;
    plan.fadeAmount = 0;
    plan.figureBrightness = 0.22;

    switch (state.sceneKind) {
    case 1:
        plan.fadeAmount = 4;
        break;
    case 2:
        state.zoomFactor = strongBeat ? 0.95 : 0.96;
        plan.clearScreen = plan.sceneChanged;
        break;
    case 3:
        plan.clearScreen = plan.sceneChanged;
        plan.drawSpectrumBars = false;
        plan.drawWaveRing = false;
        plan.figureBrightness = 0.55;
        break;
    case 4:
        // Zooms harder as the score nears the threshold: 1.51 - 0.005 * r.
        state.zoomFactor = (plan.scoreRemaining >= 0 && plan.scoreRemaining <= 100)
                               ? 1.51 - 0.005 * double(plan.scoreRemaining)
                               : 1.01;
        break;
    case 5:
        // A spectrum beat flips the direction when the running count of
        // spectrum beats (this one included) is odd.
        if (plan.spectrumBeat && (uint32_t(state.spectrumBeatCount) & 1u) != 0) {
            state.pulseToggle = !state.pulseToggle;
        }
        state.zoomFactor = state.pulseToggle ? 1.04 : 1.0 / 1.04;
        break;
    case 6:
        plan.fadeAmount = 20;
        plan.drawThumbnails = true;
        plan.drawSpectrumBars = false;
        plan.drawFigure = false;
        state.effectKind = 0;
        break;
    case 7:
        state.zoomFactor = 1.15;
        state.effectKind = 4;
        state.colourEventKind = 0;
        break;
    default:  // 0, the intro scene 8 and any other value
        state.zoomFactor = strongBeat ? 1.09 : 1.04;
        break;
    }

    if (!state.options.visualFx) {
        state.zoomFactor = state.options.zoomForward ? 1.0 - state.options.zoomSpeed : 1.0 + state.options.zoomSpeed;
        if (state.zoomFactor == 1.0) {
            plan.fadeAmount = uint8_t(plan.fadeAmount + 10);
        }
    }
}

void applyColourEvent(PluginState& state, FramePlan& plan, const AudioFrame& audio) {
    if (plan.sceneChanged) {
        // Byte n = 1 or 2 of the second channel as the host lays it out
        // (little-endian): the high byte of sample 0 or the low byte of
        // sample 1.
        const uint32_t n = counterMod(state.frameCounter, 2) + 1;
        const uint16_t sample0 = uint16_t(audio.waveform[1][0]);
        const uint16_t sample1 = uint16_t(audio.waveform[1][1]);
        const uint32_t c = n == 1 ? uint32_t(sample0 >> 8) : uint32_t(sample1 & 0xFFu);
        const uint32_t k = c % 3;
        switch (state.colourEventKind) {
        case 1:
            // The change has just reset the colour, so exactly one channel
            // is inverted each frame until the next change.
            (k == 0 ? state.xorColour.red : k == 1 ? state.xorColour.green : state.xorColour.blue) = 255;
            break;
        case 2:
            state.effectKind = 0;
            state.xorColour = Rgb{31, 31, 31};  // flips the low five bits
            break;
        case 3:
            state.tintRed = k == 0;
            state.tintGreen = k == 1;
            state.tintBlue = k == 2;
            break;
        default:
            break;
        }
    }
    if (state.colourEventKind == 3 && state.tintCycling && counterMod(state.frameCounter, 17) == 0) {
        stepTint(state);
    }
}

void applyIntroLanguage(PluginState& state) {
    // Latin letters for the first half of the intro's threshold, then kana.
    if (state.sceneKind == introScene) {
        state.options.latinText = int64_t(state.frameCounter) < state.scoreThreshold / 2;
    }
}

}  // namespace glimmerdot
