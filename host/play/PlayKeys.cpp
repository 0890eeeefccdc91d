// The key map.
#include "host/play/PlayKeys.h"

namespace glimmerdot::host {

// Maps a keycode, which follows the keyboard layout and not the key's position, to an action;
// other keys give None. Filtering repeats and acting on the result are the caller's work.
KeyAction actionForKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_SPACE: return KeyAction::Pause;
    case SDLK_LEFT: return KeyAction::SeekBack;
    case SDLK_RIGHT: return KeyAction::SeekForward;
    case SDLK_n: return KeyAction::Next;
    case SDLK_p: return KeyAction::Previous;
    case SDLK_m: return KeyAction::Mute;
    case SDLK_f:
    case SDLK_F11: return KeyAction::Fullscreen;
    case SDLK_ESCAPE: return KeyAction::Back;
    case SDLK_q: return KeyAction::Quit;
    default: return KeyAction::None;
    }
}

}  // namespace glimmerdot::host
