// What a host knows of the options panel from its own clicks.
//
// The plug-in tells nothing of its panel, but the panel follows its
// clicks by fixed rules: a click on a closed panel opens it; on an open
// one, a click on an active row acts and keeps it open, any other click
// closes it. Which rows are active follows from the settings, which the
// same clicks change. A host that knows the settings it started with
// (host/media/Settings.h) can therefore follow the panel, for instance to
// let Esc close it before it quits.
//
// The plug-in handles at most one click per frame, the last one given
// before it: a click waits as pending until the next frame.
#pragma once

#include <cstdint>

#include "host/media/Settings.h"

namespace glimmerdot::host {

struct PanelState {
    bool open = false;
    PanelSettings settings;  // as far as the clicks tell
};

// The panel after the plug-in handles a click at (x, y) on a picture of
// width x height. Switching Track Info on is taken to succeed.
void followClick(PanelState& panel, int32_t x, int32_t y, int32_t width, int32_t height);

struct PanelFollower {
    PanelState shown;  // as of the last frame
    bool pending = false;
    int32_t x = 0;
    int32_t y = 0;
};

// A click handed to the plug-in; it replaces one still pending.
void clickGiven(PanelFollower& follower, int32_t x, int32_t y);
// A frame of width x height was rendered: the pending click was handled.
void frameRendered(PanelFollower& follower, int32_t width, int32_t height);
// Whether the panel will be open after the next frame of that size.
bool panelOpenNext(const PanelFollower& follower, int32_t width, int32_t height);

// What a host gives the plug-in to have the panel closed by the next
// frame: a click on an inactive row (row 0) where the panel was open
// before the pending click, or no click at all (x and y of -1, which
// withdraws a pending click) where the pending click would open it.
// Only while panelOpenNext.
struct CloseClick {
    int32_t x = -1;
    int32_t y = -1;
};
CloseClick closeClick(const PanelFollower& follower, int32_t height);

}  // namespace glimmerdot::host
