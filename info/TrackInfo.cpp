// Placeholder until the track information is written.
#include "info/TrackInfo.h"

namespace glimmerdot {

void composeTrackText(char* textBuffer, const SharedInfoBlock*, HostQuery*, const char*) { textBuffer[0] = 0; }

}  // namespace glimmerdot
