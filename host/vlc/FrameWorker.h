// The thread that draws the frames of a VLC visualization: it takes the
// frame windows the audio filter cuts, runs the plug-in on each through
// the host's drive (host::VisualHost) straight into a picture of VLC's
// video output, and stamps the picture with the time its audio plays.
//
// VLC calls the audio filter on its decoder thread, which must never wait
// for pictures; the worker does, since the video output hands out a new
// picture only when it has shown an older one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "host/media/ClickGate.h"
#include "host/media/FrameCutter.h"
#include "host/media/ModuleLease.h"
#include "host/media/TrackQuery.h"
#include "host/media/VisualHost.h"

struct vout_thread_t;

namespace glimmerdot::vlc {

// One frame to draw.
struct FrameJob {
    host::FrameWindow window;
    int64_t dateUs = 0;      // VLC's system time at which its audio plays
    int32_t timeStamp = 0;   // the plug-in's clock
    int32_t positionMs = 0;  // in the track
};

struct WorkerSettings {
    int32_t width = 1280;
    int32_t height = 720;
    host::FrameRate fps;
    host::PanelSettings panel;
    int32_t pictureThreads = 0;  // the plug-in's; 0: its default
    bool dropLate = true;  // skip frames whose audio has already played
};

class FrameWorker {
public:
    // `trackNow` is asked every few frames, on the worker's thread, for
    // what the input says about the track.
    FrameWorker(host::ModuleLease& lease, vout_thread_t* vout, const WorkerSettings& settings,
                std::function<host::TrackDetails()> trackNow);
    // Draws what is queued still (skipping what is late); at the
    // stream's end it then waits until VLC has shown the last picture.
    // The destructor finishes as for a stop.
    void finish(bool atEnd);
    ~FrameWorker();
    FrameWorker(const FrameWorker&) = delete;
    FrameWorker& operator=(const FrameWorker&) = delete;

    // From the audio filter: never waits. False when the queue is full
    // (the worker is far behind) and the frame was dropped.
    bool queue(const FrameJob& job);
    // Forgets the queued frames (after a seek).
    void forget();
    // From VLC's video output: a press of the left button at (x, y) in
    // the picture's pixels.
    void press(int32_t x, int32_t y);

    // What the worker did so far. The times are microseconds spent in the
    // plug-in's render (with the frame audio before it) and in the
    // hand-over to VLC, summed over the frames drawn after the first; the
    // first, which brings the settings in, on its own.
    struct Stats {
        int64_t drawn = 0;
        int64_t dropped = 0;
        int64_t renderUs = 0;
        int64_t handOverUs = 0;
        int64_t firstUs = 0;
    };
    Stats stats() const;

private:
    void run();
    void draw(const FrameJob& job);

    host::ModuleLease& lease_;
    vout_thread_t* vout_;
    WorkerSettings settings_;
    std::function<host::TrackDetails()> trackNow_;
    host::VisualHost host_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<FrameJob> jobs_;
    bool stopping_ = false;
    host::ClickGate gate_;
    int32_t pressCount_ = 0;
    uint64_t lastPressMs_ = 0;
    Stats stats_;
    int64_t lastDateUs_ = 0;
    int64_t framesSinceTrack_ = 0;
    std::thread thread_;
};

}  // namespace glimmerdot::vlc
