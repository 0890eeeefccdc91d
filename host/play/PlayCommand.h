// The `play` subcommand of the glimmerdot program:
//
//   glimmerdot play FILE... [options]
//   glimmerdot play --demo [options]
//   glimmerdot play --capture [--device NAME] [options]
//   glimmerdot play --list-devices
//
// The program's main adds it with addPlayCommand before parsing and, when
// it was chosen, hands over to runPlayCommand.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "host/play/PlayOptions.h"
#include "core/Module.h"

namespace glimmerdot::host {

struct PlayCommand {
    CLI::App* command = nullptr;  // set by addPlayCommand
    PlayOptions options;
    std::string size = "1280x720";
};

void addPlayCommand(CLI::App& app, PlayCommand& play);

// Runs the parsed command. Errors are one line on standard error,
// "glimmerdot: SUBJECT: REASON", with exit status 1.
int runPlayCommand(PlayCommand& play, const ModuleDescriptor& module);

}  // namespace glimmerdot::host
