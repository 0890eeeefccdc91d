// One Kodi visualization instance, free of Kodi's API so that tests drive
// it as Kodi does: Start, audio from Kodi's audio thread, the track from
// UpdateTrack, a draw on each Render, Stop.
//
// The audio goes through the shared window (host::AudioWindow: converted
// as every host converts it, cut on render's frame grid) and the frames
// through the shared drive of the plug-in (host::VisualHost). A Render
// draws only the frames whose audio has come, paced by host::FramePacer:
// without new audio (a pause) the picture stays as it is.
//
// Kodi destroys and re-creates the add-on on every track change and when
// its fullscreen window opens, while the plug-in's state lives on in the
// process. Each instance takes the module lease at start and gives it back
// at stop, and carries on from the picture the one before it left: no
// pre-roll while the settings are the same, the intro again for a new
// track, the clock and the track position going on for the same track.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/kodi/AddonSettings.h"
#include "host/kodi/FrameLog.h"
#include "host/media/AudioWindow.h"
#include "host/media/FramePacer.h"
#include "host/media/ModuleLease.h"
#include "host/media/TrackQuery.h"
#include "host/media/VisualHost.h"

namespace glimmerdot::kodi {

// The frames kept for the drawing thread at most: a second's worth at the
// highest frame rate the hosts allow. Older ones are dropped.
constexpr size_t audioQueueLimit = 240;

// What Kodi's Start announces.
struct StartInfo {
    int32_t channels = 2;
    int32_t rate = 44100;
    int32_t bits = 32;
    std::string songName;
};

class Visualization {
public:
    // `note` takes messages for Kodi's log; `log`, when on, gets the
    // events and frame digests (FrameLog).
    Visualization(std::function<void(const std::string&)> note, FrameLog* log);
    ~Visualization();
    Visualization(const Visualization&) = delete;
    Visualization& operator=(const Visualization&) = delete;

    // Takes the lease and sets up the audio window for the announced audio
    // and a picture for an area of areaWidth x areaHeight. False when
    // refused (another instance holds the lease, or the format cannot be
    // converted); the reason went to `note`.
    bool start(const StartInfo& info, const AddonSettings& settings, int32_t areaWidth, int32_t areaHeight);
    // Gives the lease back; draws nothing until the next start.
    void stop();

    // From Kodi's audio thread: `values` interleaved floats.
    void audio(const float* data, size_t values);
    // From UpdateTrack, on any thread. `durationSeconds` 0 when unknown.
    void track(const std::string& artist, const std::string& title, int32_t durationSeconds);

    // On the drawing thread, at `nowNs` of a steady clock: draws the
    // frames that are due. True when the picture changed.
    bool draw(uint64_t nowNs);
    // New audio waits to be drawn.
    bool pending() const;
    // Whether Kodi needs to call draw (its IsDirty): new audio waits, or
    // nothing was drawn yet. While it says no, Kodi shows the picture as
    // it is and spends nothing on it.
    bool dirty();

    bool running() const { return host_ != nullptr; }
    const uint32_t* pixels() const { return pixels_.data(); }
    PictureSize size() const { return size_; }
    const host::TrackDetails& shown() const { return shown_; }

    // Since start. The plug-in's time covers the frames after the first,
    // whose pre-roll is counted apart; the audio work covers all of them.
    struct Stats {
        int64_t drawn = 0;
        int64_t dropped = 0;
        int64_t audioNs = 0;
        int64_t pluginNs = 0;
        int64_t firstNs = 0;
        int32_t settingsRuns = 0;
    };
    Stats stats() const;

private:
    host::TrackDetails trackNow();
    void begin();
    void noteHeld();

    std::function<void(const std::string&)> note_;
    FrameLog* log_;
    std::unique_ptr<host::ModuleLease> lease_;
    std::unique_ptr<host::VisualHost> host_;
    host::AudioWindow window_{audioQueueLimit};
    host::FramePacer pacer_;
    AddonSettings settings_;
    PictureSize size_;
    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> digestRow_;
    std::string songName_;

    mutable std::mutex trackLock_;
    bool trackGiven_ = false;
    host::TrackDetails given_;

    // The drawing thread's own.
    bool begun_ = false;
    host::TrackDetails shown_;
    uint64_t clockBaseNs_ = 0;     // the plug-in's clock at the grid's start
    uint64_t positionBaseNs_ = 0;  // the track position at the grid's start
    uint64_t lastEndNs_ = 0;       // the end of the last frame drawn, from the grid's start
    Stats stats_;
    std::atomic<int64_t> audioNs_{0};
    std::atomic<bool> audioLogged_{false};
    int64_t held_ = 0;  // asked for a picture without a new frame, since the last one
};

}  // namespace glimmerdot::kodi
