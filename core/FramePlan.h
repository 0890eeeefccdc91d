// FramePlan: the decisions of one frame that the early stages hand to the
// later ones. Made afresh at the start of every frame.
#pragma once

#include <cstdint>

namespace glimmerdot {

struct FramePlan {
    bool energyBeat = false;      // a level ratio rose above its threshold
    bool loudBeat = false;        // a level ratio exceeded 0.84
    bool spectrumHit = false;     // two neighbouring bins at their maximum
    bool spectrumBeat = false;    // a hit after more than 0.16 s without one
    bool sceneChanged = false;    // the director fired in this frame
    int64_t scoreRemaining = 0;   // threshold - accumulator, before a change
    uint8_t fadeAmount = 0;       // subtracted from every channel in the fade
    bool drawFigure = true;
    double figureBrightness = 0.22;
    bool drawWaveRing = true;
    bool drawSpectrumBars = true;
    bool drawThumbnails = false;
    bool clearScreen = false;     // stage 9: black fill in the frame of a change
    // The whole-frame effect of this frame; at most one is set.
    bool rowShiftFrame = false;
    bool blurFrame = false;
    bool scatterFrame = false;
    bool mosaicFrame = false;
};

}  // namespace glimmerdot
