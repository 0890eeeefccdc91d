// The OBS source "Glimmerdot" (id glimmerdot_source): a video source that
// follows the audio of another source of OBS and draws the plug-in's
// pictures from it.
//
// Threads. OBS calls the source's callbacks on several threads:
//   - the followed source's audio arrives on the thread that outputs it
//     (a media source's playback thread, the capture thread of a device),
//     straight into the AudioWindow, which has its own lock;
//   - video_tick and video_render run on OBS's graphics thread, which alone
//     drives the plug-in, attaches to and lets go of the followed source,
//     and owns the picture and its texture;
//   - update, mouse_click and the properties come from OBS's user
//     interface, and the signals of removed and renamed sources from
//     whichever thread removes or renames them: they only leave requests
//     under `lock` for the next tick.
#pragma once

#include <obs-module.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/media/AudioWindow.h"
#include "host/media/ModuleLease.h"
#include "host/media/PanelState.h"
#include "host/media/VisualHost.h"

namespace glimmerdot::obs {

namespace key {
constexpr const char* audioSource = "audio_source";
constexpr const char* width = "width";
constexpr const char* height = "height";
constexpr const char* title = "title";
// Then the table of settings (host/media/SettingRows.h), under render's
// names with underscores: machine_speed, ..., zoom, picture_threads.
// Not shown in the properties: log a hash of every picture drawn (tests).
constexpr const char* frameLog = "frame_log";
constexpr const char* status = "status";
}  // namespace key

struct SourceSettings {
    std::string audioSource;  // the followed source's name; empty for none
    int32_t width = 1280;
    int32_t height = 720;
    std::string title;
    host::PanelSettings panel;
    int32_t pictureThreads = 0;  // the plug-in's; 0: its default
    bool frameLog = false;
};

// The settings as OBS holds them, clamped to what the source can draw.
SourceSettings readSettings(obs_data_t* settings);
void setDefaults(obs_data_t* settings);
obs_properties_t* makeProperties(void* data);

// Why the source shows what it shows, for its properties.
struct Status {
    enum class Kind { None, Following, Missing, NotAudio, Removed, Renamed, Busy, Unconvertible };
    Kind kind = Kind::None;
    std::string name;     // the followed source
    std::string newName;  // after a rename
};
std::string statusText(const Status& status);

class GlimmerdotSource {
public:
    GlimmerdotSource(obs_source_t* self, obs_data_t* settings);
    ~GlimmerdotSource();
    GlimmerdotSource(const GlimmerdotSource&) = delete;
    GlimmerdotSource& operator=(const GlimmerdotSource&) = delete;

    // OBS's user interface.
    void update(obs_data_t* settings);
    void press(int32_t x, int32_t y);
    Status status() const;
    std::string followedName() const;
    uint32_t width() const { return width_.load(); }
    uint32_t height() const { return height_.load(); }

    // OBS's graphics thread.
    void tick();
    void render();

    // The followed source's audio thread.
    void audio(const audio_data* data, bool muted);

private:
    static void sourceRemoved(void* param, calldata_t* data);
    static void sourceRenamed(void* param, calldata_t* data);

    void follow(const SourceSettings& settings);
    void letGo(Status::Kind why, const std::string& newName = {});
    void setStatus(const Status& status);
    void setBusy(bool busy);
    void draw(const host::WindowFrame& frame);
    void logSummary();

    obs_source_t* self_;

    // What the user interface and the signals ask for (under lock_).
    mutable std::mutex lock_;
    SourceSettings wanted_;
    bool settingsChanged_ = true;
    std::deque<std::pair<int32_t, int32_t>> presses_;
    Status status_;
    bool busy_ = false;  // another source holds the plug-in
    bool followedRemoved_ = false;
    std::string followedRenamedTo_;
    bool followedRenamed_ = false;

    std::atomic<uint32_t> width_{1280};
    std::atomic<uint32_t> height_{720};
    // The followed source, compared with by the signal handlers.
    std::atomic<obs_source_t*> followedPointer_{nullptr};

    // The followed source's audio.
    host::AudioWindow window_;
    std::vector<float> silence_;  // a muted block, on the audio thread

    // The graphics thread's own.
    SourceSettings settings_;
    obs_source_t* followed_ = nullptr;  // a reference held
    std::string followedName_;
    bool media_ = false;  // the followed source plays media (it can pause)
    int64_t ticks_ = 0;
    int64_t lastAttempt_ = -1000;
    std::unique_ptr<host::ModuleLease> lease_;
    std::unique_ptr<host::VisualHost> host_;
    host::PanelFollower panel_;
    std::vector<uint32_t> pixels_;
    int32_t pixelsWidth_ = 0;
    int32_t pixelsHeight_ = 0;
    bool newPicture_ = false;
    gs_texture_t* texture_ = nullptr;
    uint32_t textureWidth_ = 0;
    uint32_t textureHeight_ = 0;
    int64_t framesSinceTrack_ = 0;
    host::TrackDetails shown_;  // what the plug-in was told last

    // For the closing note: frames drawn, and nanoseconds spent.
    struct Costs {
        int64_t frames = 0;
        int64_t held = 0;       // ticks that kept the picture
        int64_t tickNs = 0;     // the whole tick, the plug-in's render in it
        int64_t pluginNs = 0;   // the plug-in's render with its frame audio
        int64_t uploadNs = 0;   // the texture's new picture, in video_render
        int64_t uploads = 0;
        int64_t firstNs = 0;    // the first frame, which brings the settings in
    } costs_;
};

obs_source_info sourceInfo();

}  // namespace glimmerdot::obs
