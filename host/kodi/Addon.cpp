// Glimmerdot as a Kodi visualization add-on (visualization.glimmerdot):
// Kodi's add-on base and visualization instance, handing everything to
// the Kodi-free Visualization and Picture.
//
// Kodi calls Start, Stop, UpdateTrack and Render on its main thread (Render
// with its GL context current), AudioData on its audio thread.
//
// GLIMMERDOT_KODI_LOG=PATH makes the add-on log its events and the MD5 of
// every frame it draws there (FrameLog); GLIMMERDOT_KODI_FINISH=1 makes it
// wait for the GL after its draw, so that the cost it reports includes the
// GL's work on its picture.
#include <kodi/addon-instance/Visualization.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/kodi/AddonSettings.h"
#include "host/kodi/FrameLog.h"
#include "host/kodi/Picture.h"
#include "host/kodi/Visualization.h"

namespace {

using glimmerdot::kodi::AddonSettings;
using glimmerdot::kodi::FrameLog;
using glimmerdot::kodi::Picture;
using glimmerdot::kodi::ScreenArea;
using glimmerdot::kodi::Visualization;

constexpr const char* finishVariable = "GLIMMERDOT_KODI_FINISH";

uint64_t steadyNs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// The add-on's settings as Kodi holds them now.
AddonSettings currentSettings() {
    glimmerdot::kodi::SettingSource source;
    source.text = [](const char* name) { return kodi::addon::GetSettingString(name); };
    source.flag = [](const char* name, bool fallback) { return kodi::addon::GetSettingBoolean(name, fallback); };
    source.number = [](const char* name, int fallback) { return kodi::addon::GetSettingInt(name, fallback); };
    source.fraction = [](const char* name, double fallback) {
        return double(kodi::addon::GetSettingFloat(name, float(fallback)));
    };
    return glimmerdot::kodi::readSettings(source);
}

// One log for the add-on's life in the process.
FrameLog& frameLog() {
    static FrameLog log;
    return log;
}

class GlimmerdotVisualization : public kodi::addon::CInstanceVisualization {
public:
    explicit GlimmerdotVisualization(const kodi::addon::IInstanceInfo& instance)
        : kodi::addon::CInstanceVisualization(instance),
          visual_([](const std::string& text) { kodi::Log(ADDON_LOG_INFO, "%s", text.c_str()); }, &frameLog()) {
        const char* finish = std::getenv(finishVariable);
        finish_ = finish != nullptr && *finish == '1';
    }

    ~GlimmerdotVisualization() override { Stop(); }

    bool Start(int channels, int samplesPerSec, int bitsPerSample, const std::string& songName) override {
        glimmerdot::kodi::StartInfo info;
        info.channels = channels;
        info.rate = samplesPerSec;
        info.bits = bitsPerSample;
        info.songName = songName;
        const AddonSettings settings = currentSettings();
        if (!visual_.start(info, settings, Width(), Height())) {
            return false;
        }
        kodi::Log(ADDON_LOG_DEBUG, "Glimmerdot at %dx%d over %dx%d at (%d, %d), %d fps, audio of %d Hz with %d channels",
                  visual_.size().width, visual_.size().height, Width(), Height(), X(), Y(), settings.fps.numerator,
                  samplesPerSec, channels);
        shows_ = {};
        return true;
    }

    void Stop() override {
        if (!visual_.running()) {
            return;
        }
        const Visualization::Stats done = visual_.stats();
        visual_.stop();
        if (done.drawn > 1 && shows_.uploads > 0) {
            // Per frame: the audio work, the plug-in (after the first
            // frame, which brings the settings in), the upload and draw of
            // the new picture; and the draws of the same picture again in
            // between, per frame too. The sum against the plug-in's own.
            const double frames = double(done.drawn);
            const double audio = double(done.audioNs) / frames / 1e6;
            const double plugin = double(done.pluginNs) / double(done.drawn - 1) / 1e6;
            const double upload = double(shows_.uploadNs) / double(shows_.uploads) / 1e6;
            const double redraws = double(shows_.redrawNs) / frames / 1e6;
            char text[320];
            std::snprintf(text, sizeof text,
                          "cost %lld frames %dx%d: per frame audio %.3f, plugin %.3f, upload and draw %.3f, "
                          "%.1f redraws %.3f ms; %.2f times the plug-in's own (%.2f with the redraws)",
                          static_cast<long long>(done.drawn), visual_.size().width, visual_.size().height, audio,
                          plugin, upload, double(shows_.redraws) / frames, redraws,
                          plugin > 0.0 ? (audio + plugin + upload) / plugin : 0.0,
                          plugin > 0.0 ? (audio + plugin + upload + redraws) / plugin : 0.0);
            kodi::Log(ADDON_LOG_INFO, "Glimmerdot %s", text);
            frameLog().write(text);
        }
        picture_.release();
    }

    void AudioData(const float* audioData, size_t audioDataLength) override {
        visual_.audio(audioData, audioDataLength);
    }

    bool IsDirty() override { return visual_.dirty(); }

    void Render() override {
        if (!visual_.running()) {
            return;
        }
        const bool changed = visual_.draw(steadyNs());
        const ScreenArea area{X(), Y(), Width(), Height()};
        if (finish_) {
            picture_.finish();
        }
        const uint64_t began = steadyNs();
        picture_.show(changed ? visual_.pixels() : nullptr, visual_.size().width, visual_.size().height, area);
        if (finish_) {
            picture_.finish();
        }
        const int64_t spent = int64_t(steadyNs() - began);
        if (changed) {
            ++shows_.uploads;
            shows_.uploadNs += spent;
        } else {
            ++shows_.redraws;
            shows_.redrawNs += spent;
        }
        if (!picture_.error().empty() && !errorTold_) {
            kodi::Log(ADDON_LOG_ERROR, "Glimmerdot cannot draw: %s", picture_.error().c_str());
            errorTold_ = true;
        }
    }

    bool UpdateTrack(const kodi::addon::VisualizationTrack& track) override {
        visual_.track(track.GetArtist(), track.GetTitle(), track.GetDuration());
        return true;
    }

private:
    // The time in Picture::show since Start: with a new picture, and the
    // last one again.
    struct Shows {
        int64_t uploads = 0;
        int64_t uploadNs = 0;
        int64_t redraws = 0;
        int64_t redrawNs = 0;
    };

    Visualization visual_;
    Picture picture_;
    Shows shows_;
    bool finish_ = false;
    bool errorTold_ = false;
};

class GlimmerdotAddon : public kodi::addon::CAddonBase {
public:
    ADDON_STATUS CreateInstance(const kodi::addon::IInstanceInfo& instance, KODI_ADDON_INSTANCE_HDL& hdl) override {
        if (!instance.IsType(ADDON_INSTANCE_VISUALIZATION)) {
            return ADDON_STATUS_UNKNOWN;
        }
        hdl = new GlimmerdotVisualization(instance);
        return ADDON_STATUS_OK;
    }

    // Settings are read at each Start; Kodi starts the visualization
    // anew after its settings dialog.
    ADDON_STATUS SetSetting(const std::string&, const kodi::addon::CSettingValue&) override {
        return ADDON_STATUS_OK;
    }
};

}  // namespace

ADDONCREATOR(GlimmerdotAddon)
