// The table of settings (host/media/SettingRows.h) as CLI11 options, for
// glimmerdot render and play: --machine-speed slow|fast, --track-info
// on|off, ... --zoom, and --picture-threads N. Header-only, so that
// host/media itself does not depend on CLI11.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

#include "host/media/CommandLineCheck.h"
#include "host/media/SettingRows.h"

namespace glimmerdot::host {

// The panel's rows. Each option writes its field of `panel` when it is
// given; --help shows what the fields hold now as the defaults.
inline void addPanelOptions(CLI::App& command, PanelSettings& panel) {
    for (const SettingRow& row : settingRows()) {
        const std::string name = std::string("--") + row.name;
        switch (row.kind) {
        case SettingKind::Choice:
        case SettingKind::Switch:
            command
                .add_option_function<std::string>(
                    name,
                    [&row, &panel](const std::string& value) {
                        setChoice(row, panel, value == row.values[row.setBy] ? row.setBy : 1 - row.setBy);
                    },
                    settingHelp(row))
                ->check(CLI::IsMember({row.values[0], row.values[1]}))
                ->default_str(row.values[choiceOf(row, panel)]);
            break;
        case SettingKind::Fraction:
            command.add_option(name, panel.*row.fraction, settingHelp(row))
                ->check(within(NumberLimits{row.low, row.high}))
                ->capture_default_str();
            break;
        case SettingKind::Count: break;  // the picture threads, no panel row
        }
    }
}

// --picture-threads N, into `threads`.
inline void addPictureThreadsOption(CLI::App& command, int32_t& threads) {
    const SettingRow& row = pictureThreadsRow();
    command.add_option(std::string("--") + row.name, threads, settingHelp(row))
        ->check(within(NumberLimits{row.low, row.high, false, true}))
        ->capture_default_str();
}

}  // namespace glimmerdot::host
