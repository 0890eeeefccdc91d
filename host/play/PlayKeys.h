// What the keys do while playing.
#pragma once

#include <SDL.h>

namespace glimmerdot::host {

// Back (Esc) closes the options panel while it is open, and quits
// otherwise; Quit (Q) always quits.
enum class KeyAction { None, Pause, SeekBack, SeekForward, Next, Previous, Mute, Fullscreen, Back, Quit };

KeyAction actionForKey(SDL_Keycode key);

// Seconds a Left or Right press moves.
constexpr double seekSeconds = 5.0;

}  // namespace glimmerdot::host
