// The panel's click rules, as a host sees them.
#include "host/media/PanelState.h"

#include "options/PanelRows.h"

namespace glimmerdot::host {

void followClick(PanelState& panel, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!panel.open) {
        panel.open = true;  // the opening click does nothing else
        return;
    }
    // A negative y stands for no click, and a height of 0 would divide by zero below; both leave
    // an open panel as it is.
    if (y < 0 || width <= 0 || height <= 0) {
        return;
    }
    PanelSettings& s = panel.settings;
    // The plug-in's row rule: floor(12 y / H), unsigned.
    const uint64_t row = uint64_t(uint32_t(y)) * panelRows / uint64_t(height);
    // A case that returns has acted on an active row and keeps the panel open; one that breaks
    // reaches the close at the end. With 12 rows and height 480, y = 130 gives 1560 / 480 = row 3.
    switch (row) {
    case 3: s.fastMachine = !s.fastMachine; return;
    case 4: s.trackInfo = !s.trackInfo; return;
    case 5:
        if (s.trackInfo) {
            s.japanese = !s.japanese;
            return;
        }
        break;
    case 6:
        if (s.trackInfo) {
            s.staticText = !s.staticText;
            return;
        }
        break;
    case 7: s.visualFx = !s.visualFx; return;
    case 8:
        if (!s.visualFx) {
            s.zoomSpeed = sliderSpeed(x, width);
            return;
        }
        break;
    case 9:
        // Needs a speed above 0, so after the slider is set to 0 a click here closes the panel.
        if (!s.visualFx && s.zoomSpeed > 0.0) {
            s.zoomReverse = !s.zoomReverse;
            return;
        }
        break;
    default: break;
    }
    panel.open = false;
}

void clickGiven(PanelFollower& follower, int32_t x, int32_t y) {
    follower.pending = y >= 0;
    follower.x = x;
    follower.y = y;
}

void frameRendered(PanelFollower& follower, int32_t width, int32_t height) {
    if (follower.pending) {
        followClick(follower.shown, follower.x, follower.y, width, height);
        follower.pending = false;
    }
}

bool panelOpenNext(const PanelFollower& follower, int32_t width, int32_t height) {
    // Tried on a copy, so the follower itself changes only in frameRendered.
    PanelState next = follower.shown;
    if (follower.pending) {
        followClick(next, follower.x, follower.y, width, height);
    }
    return next.open;
}

CloseClick closeClick(const PanelFollower& follower, int32_t height) {
    // Looks at the panel before the pending click, because the click returned here replaces that
    // one when passed to clickGiven.
    if (follower.shown.open) {
        return {0, panelRowMiddle(0, height)};
    }
    return {};
}

}  // namespace glimmerdot::host
