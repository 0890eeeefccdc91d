// The text of the track display: the two lines and times of the current
// track from the host's query object or shared block, or the idle text.
#pragma once

#include <cstdint>

#include "core/Module.h"
#include "info/SharedInfoBlock.h"

namespace glimmerdot {

constexpr uint32_t textBufferSize = 1024;

// Writes the text to show into textBuffer (1024 bytes): idleText while no
// reader is present, otherwise from the query object when the host gave
// one, else from the shared block.
void composeTrackText(char* textBuffer, const SharedInfoBlock* infoBlock, HostQuery* hostQuery,
                      const char* makerAddress);

}  // namespace glimmerdot
