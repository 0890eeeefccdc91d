// The source's settings and properties: the audio source it follows, the
// picture's size, the title, and the settings every host offers (the rows
// of the plug-in's options panel and the picture threads, the table of
// host/media/SettingRows.h) under the names glimmerdot render gives them,
// with underscores. Their texts are in data/locale under the rows' names
// in words ("MachineSpeed", "MachineSpeed.Fast", "MachineSpeed.Description").
#include <obs-module.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "host/media/SettingRows.h"
#include "host/obs/Source.h"
#include "host/obs/SourceText.h"

namespace glimmerdot::obs {

namespace {

// Both bounds serve sizeOf, when settings are read, and the number fields of makeProperties, so
// the window offers no size that reading would change.
constexpr int32_t minSize = 16;
constexpr int32_t maxSize = 8192;

// A missing text counts as different, so the caller gets false for it just as for an unknown
// value.
bool is(obs_data_t* settings, const char* name, const char* value) {
    const char* text = obs_data_get_string(settings, name);
    return text != nullptr && std::strcmp(text, value) == 0;
}

std::string text(const char* key) { return obs_module_text(key); }

int32_t sizeOf(obs_data_t* settings, const char* name) {
    // The clamp works on the full 64-bit value before it is narrowed: 5000000000 gives 8192, where
    // narrowing first would wrap it to 705032704. A stored 0 gives 16.
    return int32_t(std::clamp<long long>(obs_data_get_int(settings, name), minSize, maxSize));
}

// Called by obs_enum_sources once for each source, with param as the vector to fill. Sources
// without audio or without a name are passed over, since the name is what the setting stores.
bool addAudioSource(void* param, obs_source_t* source) {
    auto* names = static_cast<std::vector<std::string>*>(param);
    const char* name = obs_source_get_name(source);
    if ((obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) != 0 && name != nullptr && *name != '\0') {
        // The name is copied, so the list does not depend on the source living on after the
        // enumeration.
        names->push_back(name);
    }
    // Returning false would end the enumeration at this source.
    return true;
}

// A row's key in the settings, "machine_speed"; the texts live as long
// as the module.
const char* keyOf(const host::SettingRow& row) {
    // Built on the first call and not changed afterwards, so the pointers handed out from it stay
    // valid.
    static const auto keys = [] {
        std::array<std::string, host::settingRowCount> all;
        for (size_t i = 0; i < all.size(); ++i) {
            all[i] = host::settingName(host::settingRows()[i], host::NameStyle::Underscored);
        }
        return all;
    }();
    // The index comes from the row's address, so row must refer to an element of settingRows()
    // itself. That is why the loops take rows by reference: a copy would give a meaningless index.
    return keys[size_t(&row - host::settingRows().data())].c_str();
}

std::string localeKey(const host::SettingRow& row) { return host::settingName(row, host::NameStyle::LocaleKey); }

}  // namespace

// Turns OBS's stored settings into plain values. Numbers outside their range and missing texts are
// dealt with here, so update() can take over the result as it is.
SourceSettings readSettings(obs_data_t* settings) {
    SourceSettings s;
    const char* followed = obs_data_get_string(settings, key::audioSource);
    // A std::string must not be built from a null pointer, so a missing text becomes an empty one,
    // which follow() takes as no source chosen.
    s.audioSource = followed != nullptr ? followed : "";
    s.width = sizeOf(settings, key::width);
    s.height = sizeOf(settings, key::height);
    const char* title = obs_data_get_string(settings, key::title);
    s.title = title != nullptr ? title : "";
    for (const host::SettingRow& row : host::settingRows()) {
        switch (row.kind) {
        // The comparison gives the index of the choice: 1 if the text equals values[1], otherwise
        // 0. An unknown text therefore selects values[0].
        case host::SettingKind::Choice: host::setChoice(row, s.panel, is(settings, keyOf(row), row.values[1])); break;
        case host::SettingKind::Switch:
            // setBy is the choice index that a ticked box stands for. With setBy 0, ticked gives 0
            // and unticked gives 1; with setBy 1 it is the other way round. setDefaults makes the
            // reverse step.
            host::setChoice(row, s.panel, obs_data_get_bool(settings, keyOf(row)) ? row.setBy : 1 - row.setBy);
            break;
        case host::SettingKind::Fraction:
            host::setFraction(row, s.panel, obs_data_get_double(settings, keyOf(row)));
            break;
        case host::SettingKind::Count:
            // The thread count is not part of the panel: tick() passes it on through wantThreads,
            // apart from the panel settings.
            s.pictureThreads = host::pictureThreadsFrom(obs_data_get_int(settings, keyOf(row)));
            break;
        }
    }
    s.frameLog = obs_data_get_bool(settings, key::frameLog);
    return s;
}

void setDefaults(obs_data_t* settings) {
    // The defaults of the rows are read from a default-constructed panel, so a change to
    // PanelSettings shows up here too.
    const host::PanelSettings panel;
    obs_data_set_default_string(settings, key::audioSource, "");
    obs_data_set_default_int(settings, key::width, 1280);
    obs_data_set_default_int(settings, key::height, 720);
    obs_data_set_default_string(settings, key::title, "");
    for (const host::SettingRow& row : host::settingRows()) {
        switch (row.kind) {
        case host::SettingKind::Choice:
            // Stores the text of the choice, not its index, because readSettings compares texts.
            obs_data_set_default_string(settings, keyOf(row), row.values[host::choiceOf(row, panel)]);
            break;
        case host::SettingKind::Switch:
            obs_data_set_default_bool(settings, keyOf(row), host::choiceOf(row, panel) == row.setBy);
            break;
        case host::SettingKind::Fraction:
            obs_data_set_default_double(settings, keyOf(row), host::fractionOf(row, panel));
            break;
        // Zero leaves the number of threads to the plug-in.
        case host::SettingKind::Count: obs_data_set_default_int(settings, keyOf(row), 0); break;
        }
    }
    // makeProperties adds no control for this one, so it changes only through the stored settings.
    obs_data_set_default_bool(settings, key::frameLog, false);
}

// Gives the text for both the log and the properties window. Only a rename needs two names, the
// old one first.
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

// Builds the window's controls afresh on each call, which is how obs_source_update_properties gets
// a new status shown. Without a source object (data null), the status line and the entry for a
// missing source are left out.
obs_properties_t* makeProperties(void* data) {
    auto* source = static_cast<GlimmerdotSource*>(data);
    obs_properties_t* props = obs_properties_create();

    obs_property_t* follow = obs_properties_add_list(props, key::audioSource, obs_module_text("AudioSource"),
                                                     OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    // The empty value is the same as the default and makes follow() report that nothing is
    // followed.
    obs_property_list_add_string(follow, obs_module_text("AudioSource.None"), "");
    std::vector<std::string> names;
    obs_enum_sources(addAudioSource, &names);
    // Sorting has to wait until the enumeration has collected the names, as the list keeps the
    // order in which entries are added.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        obs_property_list_add_string(follow, name.c_str(), name.c_str());
    }
    if (source != nullptr) {
        // A chosen source that is gone stays in the list, marked so.
        const std::string chosen = source->followedName();
        if (!chosen.empty() && std::find(names.begin(), names.end(), chosen) == names.end()) {
            const std::string shown = fillIn(text("AudioSource.Missing"), {chosen});
            // Only the shown text carries the mark. The stored value stays the plain name, so
            // tick() can find the source again once it is back.
            obs_property_list_add_string(follow, shown.c_str(), chosen.c_str());
        }
        // Taken once as a copy, so that the text and its colour below agree even if tick() changes
        // the status meanwhile.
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
    // also opens, and the picture threads.
    for (const host::SettingRow& row : host::settingRows()) {
        const std::string label = localeKey(row);
        obs_property_t* property = nullptr;
        switch (row.kind) {
        case host::SettingKind::Choice:
            property = obs_properties_add_list(props, keyOf(row), obs_module_text(label.c_str()), OBS_COMBO_TYPE_LIST,
                                               OBS_COMBO_FORMAT_STRING);
            for (size_t v = 0; v < 2; ++v) {
                // The user sees the translated text, while the setting stores values[v], the form
                // that readSettings compares with.
                obs_property_list_add_string(property, obs_module_text(host::choiceLocaleKey(row, v).c_str()),
                                             row.values[v]);
            }
            break;
        case host::SettingKind::Switch:
            property = obs_properties_add_bool(props, keyOf(row), obs_module_text(label.c_str()));
            break;
        case host::SettingKind::Fraction:
            property = obs_properties_add_float_slider(props, keyOf(row), obs_module_text(label.c_str()), row.low,
                                                       row.high, row.step);
            break;
        case host::SettingKind::Count:
            // The row's limits and step are cast because the same fields also serve the fractional
            // sliders.
            property = obs_properties_add_int(props, keyOf(row), obs_module_text(label.c_str()), int(row.low),
                                              int(row.high), int(row.step));
            break;
        }
        // Each case above has set property by now; a new kind of setting needs its own case here
        // as well as in readSettings and setDefaults.
        obs_property_set_long_description(property, obs_module_text((label + ".Description").c_str()));
    }
    return props;
}

}  // namespace glimmerdot::obs
