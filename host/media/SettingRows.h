// The settings every host offers besides its own picture size and rate:
// the rows of the plug-in's options panel and the number of threads that
// draw the picture, one table row each, with its kind, its values or
// range and its description. glimmerdot render and play, the VLC module,
// the GStreamer element, the Kodi add-on and the OBS source all build their
// options from this table; each keeps only its own way of spelling a name
// (settingName).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/media/Settings.h"

namespace glimmerdot::host {

enum class SettingKind {
    Choice,    // one of two words
    Switch,    // on or off (a flag where a host has them)
    Fraction,  // a number from low to high
    Count,     // a whole number from low to high
};

struct SettingRow {
    const char* name = "";   // glimmerdot render's option, without "--"
    const char* label = "";  // as the panel (or a host's settings) titles it
    SettingKind kind = SettingKind::Switch;
    // A sentence without its full stop, starting with a capital.
    const char* description = "";
    // Choice and Switch: the two values, in the order offered, their
    // texts, and which of them sets the panel's field.
    std::array<const char*, 2> values{};
    std::array<const char*, 2> valueTexts{};
    size_t setBy = 1;
    // The panel's field the row sets (Choice and Switch, or Fraction);
    // neither for the picture threads, which are no panel row.
    bool PanelSettings::* flag = nullptr;
    double PanelSettings::* fraction = nullptr;
    // Fraction and Count: the range and the step a slider takes.
    double low = 0.0;
    double high = 0.0;
    double step = 0.0;
};

// The threads that draw each picture: 0 is the plug-in's default (the
// machine's cores up to the point where a frame gets no faster), 1 the
// host's rendering thread alone; at most maxPictureThreads.
constexpr int32_t maxPictureThreads = 64;

// The rows in the order every host lists them: Machine Speed, Track Info,
// Language, Movement, Visual FX, Zoom Speed, Zoom, then the picture threads.
constexpr size_t settingRowCount = 8;
const std::array<SettingRow, settingRowCount>& settingRows();

// The row of the picture threads, the last one.
const SettingRow& pictureThreadsRow();

// How a host spells the names: glimmerdot render, GStreamer and Kodi as
// they are ("machine-speed"), VLC with the module's prefix
// ("glimmerdot-machine-speed"), OBS with underscores ("machine_speed"),
// and OBS's locale keys in words ("MachineSpeed", with a choice's value
// "MachineSpeed.Fast").
enum class NameStyle { Dashed, VlcOption, Underscored, LocaleKey };
std::string settingName(const SettingRow& row, NameStyle style);
std::string choiceLocaleKey(const SettingRow& row, size_t value);

// A row's current value in `panel`: the index of a Choice's value, the
// Switch as 0 or 1; and the fraction of a Fraction row.
size_t choiceOf(const SettingRow& row, const PanelSettings& panel);
void setChoice(const SettingRow& row, PanelSettings& panel, size_t value);
double fractionOf(const SettingRow& row, const PanelSettings& panel);
void setFraction(const SettingRow& row, PanelSettings& panel, double value);

// The help line of glimmerdot render, play and the GStreamer element:
// "Options panel row Machine Speed: slow warps ..." for a panel row, the
// description as it stands for the picture threads.
std::string settingHelp(const SettingRow& row);

// The picture threads a host asks for, from a setting that may be out of
// range: negative is the default (0), more than maxPictureThreads the most.
int32_t pictureThreadsFrom(int64_t setting);

}  // namespace glimmerdot::host
