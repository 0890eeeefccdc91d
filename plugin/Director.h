// The scene director: beat score, scene changes with their random draws,
// the per-frame scene settings, the colour events and the intro language.
// It reads and writes much of the state record, the random source and the
// panel's settings among it, so it stands beside the pipeline it conducts.
#pragma once

#include "core/FramePlan.h"
#include "core/Module.h"

namespace glimmerdot {

struct PluginState;

// Adds the frame's beat score; fires the change when the threshold is
// reached (sets sceneChanged and scoreRemaining).
void scoreBeats(PluginState& state, FramePlan& plan);

// Zoom factor, drawing flags, brightness and base fade of the scene kind;
// may clear the screen in the frame of a change.
void applyScene(PluginState& state, FramePlan& plan);

// XOR colour or tint on a change; the tint wheel in every frame.
void applyColourEvent(PluginState& state, FramePlan& plan, const AudioFrame& audio);

// During the intro scene the text language follows the frame counter.
void applyIntroLanguage(PluginState& state);

}  // namespace glimmerdot
