// The number checks of host/media/CommandLine.h as CLI11 validators, for
// the hosts whose command line is parsed with CLI11. Header-only, so that
// host/media itself does not depend on CLI11.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "host/media/CommandLine.h"

namespace glimmerdot::host {

// Refuses a value outside `limits` with a message that states them. The
// validator adds nothing to the option's type in --help ("FLOAT", not
// "FLOAT:FLOAT in [0 - 1]"): the option's own text names the range, in
// words (describeLimits).
inline CLI::Validator within(const NumberLimits& limits) {
    return CLI::Validator([limits](std::string& text) { return outsideLimits(text, limits); }, "");
}

}  // namespace glimmerdot::host
