// The files to play, in order, and opening them: an entry that cannot be
// opened is reported in one line and skipped.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/media/AudioSource.h"

namespace glimmerdot::host {

struct PlayEntry {
    std::string path;
    bool demo = false;  // the built-in demo song instead of a file
};

using SourceOpener = std::function<std::unique_ptr<AudioSource>(const PlayEntry&)>;

// The decoder for a file, or the demo song. Throws HostError.
std::unique_ptr<AudioSource> openSource(const PlayEntry& entry);

// Opens the first entry that opens, trying from, from + step, ... while
// inside the list; each failure goes to `messages` as
// "glimmerdot: FILE: REASON; skipped". Sets `index` to the entry opened;
// nullptr (index untouched) when none is left in that direction.
std::unique_ptr<AudioSource> openFrom(const std::vector<PlayEntry>& entries, int from, int step, int& index,
                                      const SourceOpener& opener, std::ostream& messages);

}  // namespace glimmerdot::host
