// Ctrl-C and SIGTERM in the player.
//
// SDL turns both into its quit event, which wakes the event loop however
// long it waits; the player keeps that, and only learns which signal it
// was, so that it ends with 128 + the signal as render does rather than
// with 0 as for a closed window.
#pragma once

namespace glimmerdot::host {

// Before SDL is initialised: SIGINT and SIGTERM back to their default
// action, which SDL requires before it handles them (a shell starts
// background jobs with SIGINT ignored, and render takes it there too).
void resetQuitSignals();

// After SDL is initialised: puts a handler in front of SDL's own for
// SIGINT and SIGTERM that notes the signal and hands it on.
void watchQuitSignals();

// The exit status the player ends with: 128 + the first signal noted,
// 0 when none came.
int quitStatus();

}  // namespace glimmerdot::host
