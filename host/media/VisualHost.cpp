// A host's frames through the plug-in.
//
// Each lease brings its settings in once before its first frame, even
// when the plug-in holds them already: the pre-roll's fade also clears
// whatever picture an earlier lease left on the plug-in's screen. A lease
// that carries on from the one before keeps that picture instead.
#include "host/media/VisualHost.h"

#include "host/media/FrameAudio.h"
#include "host/media/SettingsChange.h"
#include "plugin/RenderThreads.h"

namespace glimmerdot::host {

VisualHost::VisualHost(ModuleLease& lease) : lease_(lease), wanted_(PanelSettings{}) {}

void VisualHost::setTrack(const TrackDetails& details) {
    if (query_ && query_->details().displayString == details.displayString &&
        query_->details().lengthMs == details.lengthMs) {
        return;
    }
    // The plug-in gives back every string within the frame that asked for
    // it, so the old object is done with once the new one is handed over.
    auto next = std::make_unique<TrackQuery>(details);
    lease_.module().receiveQuery(next.get());
    query_ = std::move(next);
}

void VisualHost::click(int32_t x, int32_t y) {
    lease_.module().clicked(x, y);
    lease_.settings().clicked = true;
}

void VisualHost::settle(int32_t width, int32_t height, FrameRate fps) {
    ModuleLease::Settings& plugin = lease_.settings();
    if (plugin.clicked) {
        if (!settled_ || restartPending_) {
            lease_.module().initialise();
        }
        settled_ = true;
        restartPending_ = false;
        return;
    }
    if (!settled_ && carryOn_ && !plugin.untouched && sameSettings(wanted_, plugin.requested)) {
        settled_ = true;
    }
    if (settled_ && sameSettings(wanted_, plugin.requested)) {
        if (restartPending_) {
            lease_.module().initialise();
            restartPending_ = false;
        }
        return;
    }
    const double frameMs = 1000.0 * fps.denominator / fps.numerator;
    plugin.held = changeSettings(lease_.module(), plugin.untouched ? nullptr : &plugin.held, wanted_, width, height,
                                 frameMs, scratch_);
    plugin.requested = wanted_;
    plugin.untouched = false;
    settled_ = true;
    restartPending_ = false;
    ++settingsRuns_;
}

void VisualHost::render(const FrameCall& call, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
    if (!query_) {
        setTrack({});
    }
    setRenderThreads(threads_);
    settle(width, height, call.fps);
    fillWindowAudio(frame_, call.window, spectrum_);
    frame_.timeStamp = call.timeStamp;
    query_->setPosition(call.positionMs);
    lease_.module().render(pixels, width, height, pitch, &frame_);
}

}  // namespace glimmerdot::host
