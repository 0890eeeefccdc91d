// What the keys do while playing.
#pragma once

#include <SDL.h>

namespace glimmerdot::host {

enum class KeyAction { None, Pause, SeekBack, SeekForward, Next, Previous, Mute, Fullscreen, Quit };

KeyAction actionForKey(SDL_Keycode key);

// Seconds a Left or Right press moves.
constexpr double seekSeconds = 5.0;

}  // namespace glimmerdot::host
