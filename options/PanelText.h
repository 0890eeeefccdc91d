// The panel text: twelve lines with the maker's address, the seven option
// rows and a diagnostic line with the director's choices, the frame rate
// and the running time.
#pragma once

#include <cstdint>

namespace glimmerdot {

struct PluginState;

// Writes the panel text for the current settings into buffer (1024 bytes),
// cut at 1023 characters.
void composePanelText(const PluginState& state, char* buffer);

// trunc(1 / frameInterval); 0 while no time stamp has advanced and
// whenever the quotient is not finite or does not fit in 32 bits.
int32_t diagnosticFrameRate(double frameInterval);

}  // namespace glimmerdot
