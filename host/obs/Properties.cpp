// The source's settings and properties: the audio source it follows, the
// picture's size, the title, and the rows of the plug-in's options panel
// under the names glimmerdot render gives them.
#include <obs-module.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/obs/Source.h"
#include "host/obs/SourceText.h"

namespace glimmerdot::obs {

namespace {

constexpr int32_t minSize = 16;
constexpr int32_t maxSize = 8192;

bool is(obs_data_t* settings, const char* name, const char* value) {
    const char* text = obs_data_get_string(settings, name);
    return text != nullptr && std::strcmp(text, value) == 0;
}

std::string text(const char* key) { return obs_module_text(key); }

int32_t sizeOf(obs_data_t* settings, const char* name) {
    return int32_t(std::clamp<long long>(obs_data_get_int(settings, name), minSize, maxSize));
}

bool addAudioSource(void* param, obs_source_t* source) {
    auto* names = static_cast<std::vector<std::string>*>(param);
    const char* name = obs_source_get_name(source);
    if ((obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) != 0 && name != nullptr && *name != '\0') {
        names->push_back(name);
    }
    return true;
}

void addChoices(obs_property_t* list, const std::vector<std::pair<const char*, const char*>>& choices) {
    for (const auto& [value, key] : choices) {
        obs_property_list_add_string(list, obs_module_text(key), value);
    }
}

}  // namespace

SourceSettings readSettings(obs_data_t* settings) {
    SourceSettings s;
    const char* followed = obs_data_get_string(settings, key::audioSource);
    s.audioSource = followed != nullptr ? followed : "";
    s.width = sizeOf(settings, key::width);
    s.height = sizeOf(settings, key::height);
    const char* title = obs_data_get_string(settings, key::title);
    s.title = title != nullptr ? title : "";
    s.panel.fastMachine = is(settings, key::machineSpeed, "fast");
    s.panel.trackInfo = obs_data_get_bool(settings, key::trackInfo);
    s.panel.japanese = is(settings, key::language, "japanese");
    s.panel.staticText = is(settings, key::movement, "static");
    s.panel.visualFx = obs_data_get_bool(settings, key::visualFx);
    s.panel.zoomSpeed = std::clamp(obs_data_get_double(settings, key::zoomSpeed), 0.0, 1.0);
    s.panel.zoomReverse = is(settings, key::zoom, "reverse");
    s.frameLog = obs_data_get_bool(settings, key::frameLog);
    return s;
}

void setDefaults(obs_data_t* settings) {
    const host::PanelSettings panel;
    obs_data_set_default_string(settings, key::audioSource, "");
    obs_data_set_default_int(settings, key::width, 1280);
    obs_data_set_default_int(settings, key::height, 720);
    obs_data_set_default_string(settings, key::title, "");
    obs_data_set_default_string(settings, key::machineSpeed, panel.fastMachine ? "fast" : "slow");
    obs_data_set_default_bool(settings, key::trackInfo, panel.trackInfo);
    obs_data_set_default_string(settings, key::language, panel.japanese ? "japanese" : "english");
    obs_data_set_default_string(settings, key::movement, panel.staticText ? "static" : "moving");
    obs_data_set_default_bool(settings, key::visualFx, panel.visualFx);
    obs_data_set_default_double(settings, key::zoomSpeed, panel.zoomSpeed);
    obs_data_set_default_string(settings, key::zoom, panel.zoomReverse ? "reverse" : "forward");
    obs_data_set_default_bool(settings, key::frameLog, false);
}

std::string statusText(const Status& status) {
    switch (status.kind) {
    case Status::Kind::None: return text("Status.None");
    case Status::Kind::Following: return fillIn(text("Status.Following"), {status.name});
    case Status::Kind::Missing: return fillIn(text("Status.Missing"), {status.name});
    case Status::Kind::NotAudio: return fillIn(text("Status.NotAudio"), {status.name});
    case Status::Kind::Removed: return fillIn(text("Status.Removed"), {status.name});
    case Status::Kind::Renamed: return fillIn(text("Status.Renamed"), {status.name, status.newName});
    case Status::Kind::Busy: return text("Status.Busy");
    case Status::Kind::Unconvertible: return fillIn(text("Status.Unconvertible"), {status.name});
    }
    return {};
}

obs_properties_t* makeProperties(void* data) {
    auto* source = static_cast<GlimmerdotSource*>(data);
    obs_properties_t* props = obs_properties_create();

    obs_property_t* follow = obs_properties_add_list(props, key::audioSource, obs_module_text("AudioSource"),
                                                     OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    obs_property_list_add_string(follow, obs_module_text("AudioSource.None"), "");
    std::vector<std::string> names;
    obs_enum_sources(addAudioSource, &names);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        obs_property_list_add_string(follow, name.c_str(), name.c_str());
    }
    if (source != nullptr) {
        // A chosen source that is gone stays in the list, marked so.
        const std::string chosen = source->followedName();
        if (!chosen.empty() && std::find(names.begin(), names.end(), chosen) == names.end()) {
            const std::string shown = fillIn(text("AudioSource.Missing"), {chosen});
            obs_property_list_add_string(follow, shown.c_str(), chosen.c_str());
        }
        const Status status = source->status();
        obs_property_t* info = obs_properties_add_text(props, key::status, statusText(status).c_str(), OBS_TEXT_INFO);
        obs_property_text_set_info_type(info, status.kind == Status::Kind::Following || status.kind == Status::Kind::None
                                                  ? OBS_TEXT_INFO_NORMAL
                                                  : OBS_TEXT_INFO_WARNING);
    }

    obs_property_t* width = obs_properties_add_int(props, key::width, obs_module_text("Width"), minSize, maxSize, 1);
    obs_property_int_set_suffix(width, " px");
    obs_property_t* height =
        obs_properties_add_int(props, key::height, obs_module_text("Height"), minSize, maxSize, 1);
    obs_property_int_set_suffix(height, " px");
    obs_property_t* title = obs_properties_add_text(props, key::title, obs_module_text("Title"), OBS_TEXT_DEFAULT);
    obs_property_set_long_description(title, obs_module_text("Title.Description"));

    // The options panel's rows, which a click on the picture (Interact)
    // also opens.
    obs_property_t* machine = obs_properties_add_list(props, key::machineSpeed, obs_module_text("MachineSpeed"),
                                                      OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    addChoices(machine, {{"slow", "MachineSpeed.Slow"}, {"fast", "MachineSpeed.Fast"}});
    obs_properties_add_bool(props, key::trackInfo, obs_module_text("TrackInfo"));
    obs_property_t* language = obs_properties_add_list(props, key::language, obs_module_text("Language"),
                                                       OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    addChoices(language, {{"english", "Language.English"}, {"japanese", "Language.Japanese"}});
    obs_property_t* movement = obs_properties_add_list(props, key::movement, obs_module_text("Movement"),
                                                       OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    addChoices(movement, {{"moving", "Movement.Moving"}, {"static", "Movement.Static"}});
    obs_properties_add_bool(props, key::visualFx, obs_module_text("VisualFx"));
    obs_property_t* speed =
        obs_properties_add_float_slider(props, key::zoomSpeed, obs_module_text("ZoomSpeed"), 0.0, 1.0, 0.01);
    obs_property_set_long_description(speed, obs_module_text("ZoomSpeed.Description"));
    obs_property_t* zoom = obs_properties_add_list(props, key::zoom, obs_module_text("Zoom"), OBS_COMBO_TYPE_LIST,
                                                   OBS_COMBO_FORMAT_STRING);
    addChoices(zoom, {{"forward", "Zoom.Forward"}, {"reverse", "Zoom.Reverse"}});
    obs_property_set_long_description(zoom, obs_module_text("Zoom.Description"));
    return props;
}

}  // namespace glimmerdot::obs
