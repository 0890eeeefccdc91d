// The source's work on each of OBS's threads (see Source.h).
//
// One plug-in frame per OBS video frame: each tick takes the next frame
// window of the followed audio (passing over a burst, so the picture stays
// with the newest sound), renders it into the source's own pixels, and
// video_render uploads them into a texture made once per size and draws
// it with OBS's default effect. While the followed media source is paused,
// or no audio comes, the tick takes nothing and the picture holds.
#include "host/obs/Source.h"

#include <media-io/audio-io.h>
#include <util/platform.h>

#include <algorithm>
#include <cinttypes>

#include "host/media/FrameGrid.h"
#include "host/obs/SourceText.h"

namespace glimmerdot::obs {

namespace {

// Frames the tick may leave waiting behind the one it takes: audio comes
// in blocks of about 21 ms, video frames every 17 to 33 ms, so one or two
// wait now and then; more is a burst to catch up with.
constexpr size_t frameBacklog = 2;
// How often (in ticks) a missing source is looked for again, and the
// track's details read again (a media source's file may change).
constexpr int64_t retryTicks = 30;
constexpr int64_t trackTicks = 15;

host::FrameRate obsFrameRate() {
    obs_video_info video{};
    if (obs_get_video_info(&video) && video.fps_num > 0 && video.fps_den > 0) {
        return {int32_t(video.fps_num), int32_t(video.fps_den)};
    }
    return {30, 1};
}

void captured(void* param, obs_source_t*, const audio_data* data, bool muted) {
    static_cast<GlimmerdotSource*>(param)->audio(data, muted);
}

uint64_t nowNs() { return os_gettime_ns(); }

// The file or address an FFmpeg media source plays.
std::string mediaPathOf(obs_source_t* source) {
    std::string path;
    obs_data_t* settings = obs_source_get_settings(source);
    if (settings != nullptr) {
        const bool local = !obs_data_has_user_value(settings, "is_local_file") ||
                           obs_data_get_bool(settings, "is_local_file");
        const char* value = obs_data_get_string(settings, local ? "local_file" : "input");
        path = value != nullptr ? value : "";
        obs_data_release(settings);
    }
    return path;
}

}  // namespace

GlimmerdotSource::GlimmerdotSource(obs_source_t* self, obs_data_t* settings) : self_(self) {
    update(settings);
    window_.silence(obsFrameRate());
    signal_handler_t* signals = obs_get_signal_handler();
    signal_handler_connect(signals, "source_remove", sourceRemoved, this);
    signal_handler_connect(signals, "source_rename", sourceRenamed, this);
}

GlimmerdotSource::~GlimmerdotSource() {
    signal_handler_t* signals = obs_get_signal_handler();
    signal_handler_disconnect(signals, "source_remove", sourceRemoved, this);
    signal_handler_disconnect(signals, "source_rename", sourceRenamed, this);
    letGo(Status::Kind::None);
    logSummary();
    host_.reset();
    lease_.reset();
    if (texture_ != nullptr) {
        obs_enter_graphics();
        gs_texture_destroy(texture_);
        obs_leave_graphics();
    }
}

void GlimmerdotSource::update(obs_data_t* settings) {
    const SourceSettings s = readSettings(settings);
    width_ = uint32_t(s.width);
    height_ = uint32_t(s.height);
    std::lock_guard<std::mutex> hold(lock_);
    wanted_ = s;
    settingsChanged_ = true;
}

void GlimmerdotSource::press(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || uint32_t(x) >= width() || uint32_t(y) >= height()) {
        return;
    }
    blog(LOG_INFO, "Glimmerdot: a press at (%d, %d)", int(x), int(y));
    std::lock_guard<std::mutex> hold(lock_);
    // The plug-in takes one click per frame; presses wait their turn.
    if (presses_.size() < 16) {
        presses_.emplace_back(x, y);
    }
}

Status GlimmerdotSource::status() const {
    std::lock_guard<std::mutex> hold(lock_);
    return busy_ ? Status{Status::Kind::Busy, {}, {}} : status_;
}

void GlimmerdotSource::setBusy(bool busy) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        changed = busy != busy_;
        busy_ = busy;
    }
    if (changed && busy) {
        blog(LOG_WARNING, "Glimmerdot: %s", statusText({Status::Kind::Busy, {}, {}}).c_str());
    }
    if (changed) {
        obs_source_update_properties(self_);
    }
}

std::string GlimmerdotSource::followedName() const {
    std::lock_guard<std::mutex> hold(lock_);
    return wanted_.audioSource;
}

void GlimmerdotSource::setStatus(const Status& status) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        changed = status.kind != status_.kind || status.name != status_.name;
        status_ = status;
    }
    if (changed) {
        blog(LOG_INFO, "Glimmerdot: %s", statusText(status).c_str());
        // A properties window that is open shows the new state.
        obs_source_update_properties(self_);
    }
}

void GlimmerdotSource::sourceRemoved(void* param, calldata_t* data) {
    auto* s = static_cast<GlimmerdotSource*>(param);
    obs_source_t* source = static_cast<obs_source_t*>(calldata_ptr(data, "source"));
    if (source != nullptr && source == s->followedPointer_.load()) {
        std::lock_guard<std::mutex> hold(s->lock_);
        s->followedRemoved_ = true;
    }
}

void GlimmerdotSource::sourceRenamed(void* param, calldata_t* data) {
    auto* s = static_cast<GlimmerdotSource*>(param);
    obs_source_t* source = static_cast<obs_source_t*>(calldata_ptr(data, "source"));
    if (source != nullptr && source == s->followedPointer_.load()) {
        const char* name = calldata_string(data, "new_name");
        std::lock_guard<std::mutex> hold(s->lock_);
        s->followedRenamed_ = true;
        s->followedRenamedTo_ = name != nullptr ? name : "";
    }
}

void GlimmerdotSource::audio(const audio_data* data, bool muted) {
    const size_t channels = audio_output_get_channels(obs_get_audio());
    if (data == nullptr || data->frames == 0 || channels == 0 || channels > MAX_AV_PLANES) {
        return;
    }
    const float* planes[MAX_AV_PLANES];
    if (muted) {
        // What the audience hears of a muted source: silence, as long as
        // the block, so the pictures keep their pace.
        silence_.assign(data->frames, 0.0f);
        std::fill(planes, planes + channels, silence_.data());
    } else {
        for (size_t c = 0; c < channels; ++c) {
            planes[c] = reinterpret_cast<const float*>(data->data[c]);
        }
    }
    window_.pushPlanar(planes, int32_t(channels), int32_t(data->frames));
}

void GlimmerdotSource::letGo(Status::Kind why, const std::string& newName) {
    if (followed_ == nullptr) {
        return;
    }
    // After the callback is removed OBS calls it no more: the audio thread
    // is done with the window.
    obs_source_remove_audio_capture_callback(followed_, captured, this);
    followedPointer_ = nullptr;
    window_.silence(obsFrameRate());
    obs_source_t* old = followed_;
    followed_ = nullptr;
    media_ = false;
    if (why != Status::Kind::None) {
        setStatus({why, followedName_, newName});
    }
    obs_source_release(old);
}

// Looks for the source the settings name and follows its audio.
void GlimmerdotSource::follow(const SourceSettings& settings) {
    lastAttempt_ = ticks_;
    if (settings.audioSource.empty()) {
        setStatus({Status::Kind::None, {}, {}});
        return;
    }
    obs_source_t* source = obs_get_source_by_name(settings.audioSource.c_str());
    if (source == nullptr || obs_source_removed(source)) {
        obs_source_release(source);
        // A renamed or removed source says so until one of the name comes.
        Status now;
        {
            std::lock_guard<std::mutex> hold(lock_);
            now = status_;
        }
        if (now.name != settings.audioSource ||
            (now.kind != Status::Kind::Removed && now.kind != Status::Kind::Renamed)) {
            setStatus({Status::Kind::Missing, settings.audioSource, {}});
        }
        return;
    }
    if ((obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) == 0) {
        obs_source_release(source);
        setStatus({Status::Kind::NotAudio, settings.audioSource, {}});
        return;
    }
    audio_t* audio = obs_get_audio();
    const int32_t channels = int32_t(audio_output_get_channels(audio));
    const host::FloatAudioFormat format{int32_t(audio_output_get_sample_rate(audio)), channels,
                                        channelMaskFor(channels)};
    if (!window_.follow(format, obsFrameRate())) {
        obs_source_release(source);
        setStatus({Status::Kind::Unconvertible, settings.audioSource, {}});
        return;
    }
    // The flags first: a removal signalled from here on is this source's.
    {
        std::lock_guard<std::mutex> hold(lock_);
        followedRemoved_ = false;
        followedRenamed_ = false;
    }
    followed_ = source;
    followedName_ = settings.audioSource;
    followedPointer_ = source;
    if (obs_source_removed(source)) {
        // Removed since it was looked up, before the signal was watched.
        std::lock_guard<std::mutex> hold(lock_);
        followedRemoved_ = true;
    }
    media_ = (obs_source_get_output_flags(source) & OBS_SOURCE_CONTROLLABLE_MEDIA) != 0;
    obs_source_add_audio_capture_callback(source, captured, this);
    framesSinceTrack_ = 0;
    setStatus({Status::Kind::Following, settings.audioSource, {}});
}

void GlimmerdotSource::tick() {
    const uint64_t began = nowNs();
    ++ticks_;
    bool changed = false;
    bool removed = false;
    bool renamed = false;
    std::string renamedTo;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (settingsChanged_) {
            changed = true;
            settingsChanged_ = false;
            settings_ = wanted_;
        }
        removed = followedRemoved_;
        renamed = followedRenamed_;
        renamedTo = followedRenamedTo_;
        followedRemoved_ = followedRenamed_ = false;
    }

    // The followed source: gone, changed, or to be looked for again.
    if (followed_ != nullptr && removed) {
        letGo(Status::Kind::Removed);
    } else if (followed_ != nullptr && renamed) {
        letGo(Status::Kind::Renamed, renamedTo);
    }
    if (changed && (followed_ == nullptr || followedName_ != settings_.audioSource)) {
        letGo(Status::Kind::None);
        follow(settings_);
    } else if (followed_ == nullptr && !settings_.audioSource.empty() && ticks_ - lastAttempt_ >= retryTicks) {
        follow(settings_);
    }
    window_.changeFrameRate(obsFrameRate());

    // The plug-in, one source at a time in a process.
    if (!lease_ && (changed || ticks_ % retryTicks == 0)) {
        lease_ = host::ModuleLease::acquire();
        if (lease_) {
            host_ = std::make_unique<host::VisualHost>(*lease_);
            panel_ = {};
            panel_.shown.settings = settings_.panel;
            changed = true;
        }
        setBusy(!lease_);
    }
    if (!host_) {
        return;
    }
    if (changed) {
        host_->want(settings_.panel);
        host_->wantThreads(settings_.pictureThreads);
        framesSinceTrack_ = 0;  // the title may be new
    }

    // Nothing new to draw while hidden, or while the media is paused.
    const bool paused = media_ && obs_source_media_get_state(followed_) == OBS_MEDIA_STATE_PAUSED;
    host::WindowFrame frame;
    if (!obs_source_showing(self_) || paused || !window_.take(frame, frameBacklog)) {
        ++costs_.held;
        return;
    }
    draw(frame);
    const int64_t spent = int64_t(nowNs() - began);
    if (costs_.frames > 1) {
        costs_.tickNs += spent;
    }
}

void GlimmerdotSource::draw(const host::WindowFrame& frame) {
    const int32_t width = settings_.width;
    const int32_t height = settings_.height;
    if (width != pixelsWidth_ || height != pixelsHeight_) {
        pixels_.assign(size_t(width) * size_t(height), 0);
        pixelsWidth_ = width;
        pixelsHeight_ = height;
    }
    if (framesSinceTrack_++ % trackTicks == 0) {
        FollowedTrack track;
        track.title = settings_.title;
        if (followed_ != nullptr) {
            track.sourceName = followedName_;
            if (media_) {
                track.mediaPath = mediaPathOf(followed_);
                track.durationMs = obs_source_media_get_duration(followed_);
            }
        }
        const host::TrackDetails details = trackDetailsFor(track);
        if (details.displayString != shown_.displayString || details.lengthMs != shown_.lengthMs) {
            shown_ = details;
            blog(LOG_INFO, "Glimmerdot shows \"%s\" (%d ms)", shown_.displayString.c_str(), int(shown_.lengthMs));
        }
        host_->setTrack(details);
    }
    std::pair<int32_t, int32_t> click{-1, -1};
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!presses_.empty()) {
            click = presses_.front();
            presses_.pop_front();
        }
    }
    if (click.first >= 0) {
        host_->click(click.first, click.second);
        host::clickGiven(panel_, click.first, click.second);
    }

    host::FrameCall call;
    call.window = frame.window.samples.data();
    call.timeStamp = host::frameTimeStamp(frame.runningEndNs);
    const int64_t mediaMs = media_ && followed_ != nullptr ? obs_source_media_get_time(followed_) : -1;
    call.positionMs = mediaMs >= 0 ? int32_t(std::min<int64_t>(mediaMs, INT32_MAX))
                                   : host::wholeMilliseconds(frame.window.offsetNs);
    call.fps = window_.frameRate();
    const uint64_t began = nowNs();
    host_->render(call, pixels_.data(), width, height, width);
    const int64_t spent = int64_t(nowNs() - began);
    // The first frame also brings the settings in: counted apart.
    if (costs_.frames++ == 0) {
        costs_.firstNs = spent;
    } else {
        costs_.pluginNs += spent;
    }
    newPicture_ = true;

    const bool wasOpen = panel_.shown.open;
    host::frameRendered(panel_, width, height);
    if (panel_.shown.open != wasOpen) {
        blog(LOG_INFO, "Glimmerdot: the options panel is %s", panel_.shown.open ? "open" : "closed");
    }
    if (settings_.frameLog) {
        blog(LOG_INFO, "Glimmerdot frame %" PRId64 ": %016" PRIx64 "%s", costs_.frames - 1,
             pictureHash(pixels_.data(), width, height, width), frame.silent ? " (silence)" : "");
    }
}

void GlimmerdotSource::render() {
    if (pixels_.empty()) {
        return;
    }
    const uint32_t width = uint32_t(pixelsWidth_);
    const uint32_t height = uint32_t(pixelsHeight_);
    if (texture_ == nullptr || textureWidth_ != width || textureHeight_ != height) {
        if (texture_ != nullptr) {
            gs_texture_destroy(texture_);
        }
        texture_ = gs_texture_create(width, height, GS_BGRX, 1, nullptr, GS_DYNAMIC);
        textureWidth_ = width;
        textureHeight_ = height;
        newPicture_ = texture_ != nullptr;
    }
    if (texture_ == nullptr) {
        return;
    }
    // A source shown in several places is rendered as often each frame;
    // its picture goes up once.
    if (newPicture_) {
        const uint64_t began = nowNs();
        gs_texture_set_image(texture_, reinterpret_cast<const uint8_t*>(pixels_.data()), width * 4, false);
        costs_.uploadNs += int64_t(nowNs() - began);
        ++costs_.uploads;
        newPicture_ = false;
    }
    gs_effect_t* effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_eparam_t* image = gs_effect_get_param_by_name(effect, "image");
    gs_effect_set_texture(image, texture_);
    while (gs_effect_loop(effect, "Draw")) {
        gs_draw_sprite(texture_, 0, width, height);
    }
}

void GlimmerdotSource::logSummary() {
    const host::AudioWindow::Stats audio = window_.stats();
    if (costs_.frames == 0) {
        return;
    }
    blog(LOG_INFO, "Glimmerdot drew %" PRId64 " frames at %dx%d (%" PRId64 " ticks held the picture, %" PRId64
                   " frames of audio passed over)",
         costs_.frames, int(pixelsWidth_), int(pixelsHeight_), costs_.held, audio.passedOver);
    if (costs_.frames < 3) {
        return;
    }
    // Per frame after the first (which brings the settings in); the audio
    // of all frames. The source's own cost is the tick, the audio and the
    // upload; the plug-in's frame time is its render with the frame audio.
    const double later = double(costs_.frames - 1);
    const double audioMs = double(audio.pushNs) / 1e6 / double(costs_.frames);
    const double pluginMs = double(costs_.pluginNs) / 1e6 / later;
    const double tickMs = double(costs_.tickNs) / 1e6 / later;
    const double uploadMs = costs_.uploads > 0 ? double(costs_.uploadNs) / 1e6 / double(costs_.uploads) : 0.0;
    const double sourceMs = audioMs + tickMs + uploadMs;
    blog(LOG_INFO,
         "Glimmerdot per frame: %.3f ms in all (audio %.3f ms, tick %.3f ms, upload %.3f ms), the plug-in's render "
         "%.3f ms: %.2f times the plug-in's own frame time; the first frame with the settings %.1f ms",
         sourceMs, audioMs, tickMs, uploadMs, pluginMs, pluginMs > 0 ? sourceMs / pluginMs : 0.0,
         double(costs_.firstNs) / 1e6);
}

}  // namespace glimmerdot::obs
