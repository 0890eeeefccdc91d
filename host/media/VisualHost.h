// A host's drive of the plug-in (the GStreamer element's, the VLC
// filter's), free of either player's API: the settings
// brought in before the first frame, the track's query object, and one
// call of render per frame window.
//
// The order is that of glimmerdot render, so that the same samples give
// the same pictures: the query first, then the settings on silent
// pre-roll frames at the video's size (ending with initialise), then the
// frames, each with its query position set just before it. The thread
// setting goes to the plug-in through the call every host uses,
// glimmerdot::setRenderThreads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/media/Spectrum.h"
#include "host/media/TrackQuery.h"
#include "host/media/FrameCutter.h"
#include "host/media/ModuleLease.h"

namespace glimmerdot::host {

// One frame as the host hands it over: its samples, its time stamp
// and its position in the track.
struct FrameCall {
    const int16_t* window = nullptr;  // 2 x windowSamples interleaved
    int32_t timeStamp = 0;
    int32_t positionMs = 0;
    FrameRate fps;
};

class VisualHost {
public:
    explicit VisualHost(ModuleLease& lease);
    VisualHost(const VisualHost&) = delete;
    VisualHost& operator=(const VisualHost&) = delete;

    // Settings for the frames to come; a change is brought in before the
    // next frame.
    void want(const PanelSettings& settings) { wanted_ = settings; }
    // The plug-in's threads (host/media/SettingRows.h: 0 its default, 1
    // the rendering thread alone), set on the rendering thread before
    // every frame, the pre-roll's too.
    void wantThreads(int32_t threads) { threads_ = threads; }
    // The track as the plug-in is to be told of it. The query object is
    // replaced (between frames) only when the details change.
    void setTrack(const TrackDetails& details);
    // A new track or a new start: the plug-in's initialise runs before the
    // next frame, so its intro shows the title again.
    void restart() { restartPending_ = true; }
    // A user's click on the picture, handed to the plug-in before the
    // next frame. From then on the settings are the user's: later leases
    // keep them (they only restart the plug-in) instead of bringing in
    // what their host asks for.
    void click(int32_t x, int32_t y);
    // This lease takes over the picture of the one before it (a player
    // that re-creates its visualization between tracks or when its window
    // changes): when the plug-in holds the wanted settings already, the
    // first frame goes on from the picture as it was, after a restart if
    // one is asked for, instead of a pre-roll that clears it.
    void carryOn() { carryOn_ = true; }

    // Renders one frame into width x height pixels, rows `pitch` pixels
    // apart.
    void render(const FrameCall& call, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);

    // Pre-roll runs so far, for tests.
    int32_t settingsRuns() const { return settingsRuns_; }

private:
    void settle(int32_t width, int32_t height, FrameRate fps);

    ModuleLease& lease_;
    PanelSettings wanted_;
    int32_t threads_ = 0;
    std::unique_ptr<TrackQuery> query_;
    SpectrumAnalyser spectrum_;
    AudioFrame frame_{};
    std::vector<uint32_t> scratch_;
    bool settled_ = false;  // this lease has brought its settings in
    bool restartPending_ = false;
    bool carryOn_ = false;
    int32_t settingsRuns_ = 0;
};

}  // namespace glimmerdot::host
