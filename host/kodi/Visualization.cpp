// An instance's life. What one instance hands to the next (the track shown
// and where its clock and position stood) is process-wide like the
// plug-in's state, and touched only by the lease's holder.
#include "host/kodi/Visualization.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "host/media/FrameDigest.h"
#include "host/media/FrameGrid.h"

namespace glimmerdot::kodi {

namespace {

// Where the last instance left the picture.
struct Carried {
    bool any = false;
    host::TrackDetails track;
    uint64_t clockNs = 0;
    uint64_t positionNs = 0;
};
Carried carried;

// Kodi's audio comes in blocks of about a sound output's period: 100 ms
// with PulseAudio, half that elsewhere.
constexpr int32_t audioBlockMs = 100;

int64_t nanosecondsSince(std::chrono::steady_clock::time_point began) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began).count();
}

bool sameTrack(const host::TrackDetails& a, const host::TrackDetails& b) {
    return a.displayString == b.displayString && a.lengthMs == b.lengthMs;
}

}  // namespace

Visualization::Visualization(std::function<void(const std::string&)> note, FrameLog* log)
    : note_(std::move(note)), log_(log) {}

Visualization::~Visualization() { stop(); }

bool Visualization::start(const StartInfo& info, const AddonSettings& settings, int32_t areaWidth,
                          int32_t areaHeight) {
    stop();
    if (log_ != nullptr && log_->on()) {
        log_->write("start " + std::to_string(info.channels) + " " + std::to_string(info.rate) + " " +
                    std::to_string(info.bits) + " " + info.songName);
    }
    lease_ = host::ModuleLease::acquire();
    if (!lease_) {
        note_("Glimmerdot is running already in this Kodi: its state is process-wide, so one Glimmerdot "
              "visualization at a time can run in a process. This one stays dark.");
        return false;
    }
    if (!window_.follow({info.rate, info.channels, 0}, settings.fps)) {
        note_("Glimmerdot cannot convert audio of " + std::to_string(info.rate) + " Hz with " +
              std::to_string(info.channels) + " channels to 44.1 kHz stereo");
        lease_.reset();
        return false;
    }
    settings_ = settings;
    size_ = pictureSize(settings, areaWidth, areaHeight);
    pixels_.assign(size_t(size_.width) * size_t(size_.height), 0);
    host_ = std::make_unique<host::VisualHost>(*lease_);
    host_->want(settings.panel);
    host_->wantThreads(settings.pictureThreads);
    host_->carryOn();
    pacer_ = host::FramePacer{};
    pacer_.backlog = host::backlogFor(audioBlockMs, settings.fps);
    songName_ = info.songName;
    {
        std::lock_guard<std::mutex> hold(trackLock_);
        trackGiven_ = false;
        given_ = {};
    }
    begun_ = false;
    shown_ = {};
    clockBaseNs_ = positionBaseNs_ = lastEndNs_ = 0;
    stats_ = {};
    audioNs_ = 0;
    audioLogged_ = false;
    held_ = 0;
    if (log_ != nullptr && log_->on()) {
        log_->write("size " + std::to_string(size_.width) + " " + std::to_string(size_.height));
    }
    return true;
}

void Visualization::stop() {
    // The counts first: the window forgets them with its audio. Nothing is
    // drawn from its silence: without a host, draw takes nothing, and
    // queued() stays 0.
    const Stats done = stats();
    window_.silence(window_.frameRate());
    if (!host_) {
        return;
    }
    if (begun_) {
        carried.any = true;
        carried.track = shown_;
        carried.clockNs = clockBaseNs_ + lastEndNs_;
        carried.positionNs = positionBaseNs_ + lastEndNs_;
    }
    if (done.drawn > 1) {
        // Per frame after the first; the audio work of all of them.
        char text[256];
        std::snprintf(text, sizeof text,
                      "Glimmerdot drew %lld frames at %dx%d (%lld dropped): per frame %.3f ms of audio work, "
                      "%.3f ms in the plug-in; the first with the settings %.1f ms",
                      static_cast<long long>(done.drawn), size_.width, size_.height,
                      static_cast<long long>(done.dropped), double(done.audioNs) / 1e6 / double(done.drawn),
                      double(done.pluginNs) / 1e6 / double(done.drawn - 1), double(done.firstNs) / 1e6);
        note_(text);
    }
    if (log_ != nullptr && log_->on()) {
        log_->write("stop " + std::to_string(done.drawn));
    }
    host_.reset();
    lease_.reset();
}

void Visualization::audio(const float* data, size_t values) {
    const auto began = std::chrono::steady_clock::now();
    window_.pushValues(data, values);
    audioNs_ += nanosecondsSince(began);
    // The first values as 16-bit samples: where in the track the audio
    // Kodi hands over begins, which a test finds in its file.
    if (log_ != nullptr && log_->on() && !audioLogged_.exchange(true)) {
        char line[256];
        int at = std::snprintf(line, sizeof line, "audio %zu", values);
        for (size_t i = 0; i < std::min<size_t>(values, 16); ++i) {
            at += std::snprintf(line + at, sizeof line - size_t(at), " %d", int(host::sample16(data[i])));
        }
        log_->write(line);
    }
}

void Visualization::track(const std::string& artist, const std::string& title, int32_t durationSeconds) {
    std::lock_guard<std::mutex> hold(trackLock_);
    trackGiven_ = true;
    // The song's name stands in for a missing title, as a file's name
    // does for glimmerdot render.
    given_.displayString = host::displayStringFor(artist, title, songName_);
    given_.lengthMs = durationSeconds > 0 ? int32_t(std::min<int64_t>(int64_t(durationSeconds) * 1000, INT32_MAX)) : 0;
}

host::TrackDetails Visualization::trackNow() {
    std::lock_guard<std::mutex> hold(trackLock_);
    if (trackGiven_) {
        return given_;
    }
    return host::TrackDetails{host::displayStringFor("", "", songName_), 0};
}

// The first frame of an instance: the same track as the last instance
// showed goes on where it was; another starts the intro, its clock and
// its position from zero.
void Visualization::begin() {
    const host::TrackDetails now = trackNow();
    if (carried.any && sameTrack(carried.track, now)) {
        clockBaseNs_ = carried.clockNs;
        positionBaseNs_ = carried.positionNs;
    } else {
        host_->restart();
    }
    begun_ = true;
}

bool Visualization::draw(uint64_t nowNs) {
    if (!host_) {
        return false;
    }
    const size_t count = host::framesToDraw(pacer_, window_.queued(), nowNs, settings_.fps);
    size_t drawn = 0;
    host::WindowFrame frame;
    for (size_t i = 0; i < count && window_.take(frame); ++i) {
        const host::FrameWindow& window = frame.window;
        if (!begun_) {
            begin();
        }
        const host::TrackDetails now = trackNow();
        if (!sameTrack(now, shown_)) {
            shown_ = now;
            host_->setTrack(now);
            note_("Glimmerdot shows \"" + now.displayString + "\" (" + std::to_string(now.lengthMs) + " ms)");
            if (log_ != nullptr && log_->on()) {
                log_->write("title " + now.displayString);
            }
        }
        host::FrameCall call;
        call.window = window.samples.data();
        call.timeStamp = host::frameTimeStamp(clockBaseNs_ + window.endNs);
        call.positionMs = host::wholeMilliseconds(positionBaseNs_ + window.offsetNs);
        call.fps = settings_.fps;
        const auto began = std::chrono::steady_clock::now();
        host_->render(call, pixels_.data(), size_.width, size_.height, size_.width);
        const int64_t spent = nanosecondsSince(began);
        if (stats_.drawn++ == 0) {
            stats_.firstNs = spent;
        } else {
            stats_.pluginNs += spent;
        }
        lastEndNs_ = window.endNs;
        ++drawn;
        held_ = 0;
        if (log_ != nullptr && log_->on()) {
            log_->write("frame " + std::to_string(stats_.drawn - 1) + " " +
                        host::rgbDigest(pixels_.data(), size_.width, size_.height, size_.width, digestRow_));
        }
    }
    if (drawn == 0) {
        noteHeld();
    }
    return drawn > 0;
}

bool Visualization::pending() const { return window_.queued() > 0; }

bool Visualization::dirty() {
    if (!host_) {
        return false;
    }
    if (window_.queued() > 0 || !begun_) {
        return true;
    }
    noteHeld();
    return false;
}

// Asked for a picture and found nothing new since the last frame: every
// hundred times in a row, a line for tests to wait for.
void Visualization::noteHeld() {
    if (begun_ && ++held_ % 100 == 0 && log_ != nullptr && log_->on()) {
        log_->write("held " + std::to_string(held_));
    }
}

Visualization::Stats Visualization::stats() const {
    Stats s = stats_;
    s.dropped = window_.dropped();
    s.audioNs = audioNs_;
    s.settingsRuns = host_ ? host_->settingsRuns() : 0;
    return s;
}

}  // namespace glimmerdot::kodi
