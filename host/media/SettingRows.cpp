/*
 * Builds one constant table that describes each host setting, and turns its rows into names, help
 * lines and reads or writes of a PanelSettings. Rows reach the panel through member pointers, so
 * one set of functions serves them all without a switch on the setting. A row without the matching
 * pointer reads as a neutral value and ignores writes. The picture-threads row has neither
 * pointer, so its number travels outside PanelSettings and is bounded by pictureThreadsFrom.
 */
#include "host/media/SettingRows.h"

#include <algorithm>
#include <cctype>

namespace glimmerdot::host {

namespace {

// Leaves setBy at its default of 1, so the second word must be the one that makes the flag true:
// in {"slow", "fast"}, "fast" sets fastMachine.
SettingRow choice(const char* name, const char* label, const char* description, std::array<const char*, 2> values,
                  std::array<const char*, 2> texts, bool PanelSettings::* flag) {
    SettingRow row;
    row.name = name;
    row.label = label;
    row.kind = SettingKind::Choice;
    row.description = description;
    row.values = values;
    row.valueTexts = texts;
    row.flag = flag;
    return row;
}

SettingRow onOff(const char* name, const char* label, const char* description, bool PanelSettings::* flag) {
    SettingRow row = choice(name, label, description, {"on", "off"}, {"On", "Off"}, flag);
    row.kind = SettingKind::Switch;
    // "on" comes first here, so index 0 sets the flag, the reverse of a plain choice.
    row.setBy = 0;
    return row;
}

std::array<SettingRow, settingRowCount> makeRows() {
    SettingRow zoomSpeed;
    zoomSpeed.name = "zoom-speed";
    zoomSpeed.label = "Zoom Speed";
    zoomSpeed.kind = SettingKind::Fraction;
    zoomSpeed.description = "Zoom speed (0 is off); acts only with Visual FX off";
    zoomSpeed.fraction = &PanelSettings::zoomSpeed;
    zoomSpeed.low = 0.0;
    zoomSpeed.high = 1.0;
    zoomSpeed.step = 0.01;

    SettingRow threads;
    threads.name = "picture-threads";
    threads.label = "Picture Threads";
    threads.kind = SettingKind::Count;
    threads.description =
        "Threads that draw each picture, 0 to 64: 0 the machine's cores, as many as make a picture faster; 1 the "
        "host's own thread alone (every count draws the same pictures)";
    threads.low = 0.0;
    threads.high = double(maxPictureThreads);
    threads.step = 1.0;

    // The order matters: pictureThreadsRow takes the last element. With fewer entries than
    // settingRowCount the array would end in a default row, and that would be returned instead.
    return {
        choice("machine-speed", "Machine Speed", "Slow warps the zoom and fades less while zooming", {"slow", "fast"},
               {"Slow", "Fast"}, &PanelSettings::fastMachine),
        onOff("track-info", "Track Info", "Show the title (artist and title) and the times", &PanelSettings::trackInfo),
        choice("language", "Language", "The title in Latin letters or in katakana", {"english", "japanese"},
               {"English, in Latin letters", "Japanese, in katakana"}, &PanelSettings::japanese),
        choice("movement", "Movement", "Whether the title moves", {"moving", "static"}, {"Moving", "Static"},
               &PanelSettings::staticText),
        onOff("visual-fx", "Visual FX",
              "Scenes, effects and colour events on the beat; off gives a steady zoom set by Zoom Speed and Zoom",
              &PanelSettings::visualFx),
        zoomSpeed,
        choice("zoom", "Zoom", "The zoom's direction; acts only with Visual FX off", {"forward", "reverse"},
               {"Forward", "Reverse"}, &PanelSettings::zoomReverse),
        threads,
    };
}

// "machine-speed" as "MachineSpeed".
std::string inWords(const std::string& dashed) {
    std::string words;
    bool start = true;
    for (char c : dashed) {
        if (c == '-') {
            start = true;
            continue;
        }
        // The cast keeps a negative char out of toupper, which is undefined for it.
        words += start ? char(std::toupper(static_cast<unsigned char>(c))) : c;
        start = false;
    }
    return words;
}

}  // namespace

const std::array<SettingRow, settingRowCount>& settingRows() {
    // Built on the first call and kept until the program ends, so references to rows stay valid.
    static const std::array<SettingRow, settingRowCount> rows = makeRows();
    return rows;
}

const SettingRow& pictureThreadsRow() { return settingRows().back(); }

std::string settingName(const SettingRow& row, NameStyle style) {
    std::string name = row.name;
    switch (style) {
    case NameStyle::Dashed: return name;
    case NameStyle::VlcOption: return "glimmerdot-" + name;
    case NameStyle::Underscored: std::replace(name.begin(), name.end(), '-', '_'); return name;
    case NameStyle::LocaleKey: return inWords(name);
    }
    return name;
}

// The value must be 0 or 1, on a row that has values; the Fraction and Count rows hold null
// pointers there, from which no string can be made. Visual FX with value 1 gives "VisualFx.Off".
std::string choiceLocaleKey(const SettingRow& row, size_t value) {
    return inWords(row.name) + "." + inWords(row.values[value]);
}

// The result indexes row.values, so a Switch that is on gives 0, not 1. With setBy 1 a false flag
// gives 1 - 1 = 0.
size_t choiceOf(const SettingRow& row, const PanelSettings& panel) {
    const bool set = row.flag != nullptr && panel.*row.flag;
    return set ? row.setBy : 1 - row.setBy;
}

void setChoice(const SettingRow& row, PanelSettings& panel, size_t value) {
    if (row.flag != nullptr) {
        // Any index other than setBy clears the flag.
        panel.*row.flag = value == row.setBy;
    }
}

double fractionOf(const SettingRow& row, const PanelSettings& panel) {
    return row.fraction != nullptr ? panel.*row.fraction : 0.0;
}

void setFraction(const SettingRow& row, PanelSettings& panel, double value) {
    if (row.fraction != nullptr) {
        panel.*row.fraction = std::clamp(value, row.low, row.high);
    }
}

std::string settingHelp(const SettingRow& row) {
    // Having neither pointer is what marks a row as not on the panel.
    if (row.flag == nullptr && row.fraction == nullptr) {
        return row.description;
    }
    std::string description = row.description;
    // Lower case because the sentence now follows a colon.
    description[0] = char(std::tolower(static_cast<unsigned char>(description[0])));
    return std::string("Options panel row ") + row.label + ": " + description;
}

// Clamps in 64 bits before narrowing: 4294967297 gives 64, where narrowing first would give 1.
int32_t pictureThreadsFrom(int64_t setting) { return int32_t(std::clamp<int64_t>(setting, 0, maxPictureThreads)); }

}  // namespace glimmerdot::host
