// Opening playlist entries, skipping the ones that fail.
#include "host/play/Playlist.h"

#include "host/media/Decoder.h"
#include "host/media/DemoSong.h"

namespace glimmerdot::host {

// Turns playlist entries into audio sources, walking the list in one direction until one opens.
// The walk gets its opener from the caller, so it also works with one other than openSource, and a
// failed entry costs one message line.
std::unique_ptr<AudioSource> openSource(const PlayEntry& entry) {
    if (entry.demo) {
        return std::make_unique<DemoSong>();
    }
    return std::make_unique<FileDecoder>(entry.path);
}

std::unique_ptr<AudioSource> openFrom(const std::vector<PlayEntry>& entries, int from, int step, int& index,
                                      const SourceOpener& opener, std::ostream& messages) {
    if (step == 0) {
        return nullptr;
    }
    // The bounds serve both directions: from 2 with step -1 tries 2, 1, 0 and stops at -1. A step
    // of 0 would retry one entry for ever, hence the check above.
    for (int i = from; i >= 0 && i < int(entries.size()); i += step) {
        const PlayEntry& entry = entries[size_t(i)];
        try {
            std::unique_ptr<AudioSource> source = opener(entry);
            if (source != nullptr) {
                index = i;
                return source;
            }
            messages << "glimmerdot: " << entry.path << ": cannot be opened; skipped\n";
        } catch (const HostError& error) {
            messages << "glimmerdot: " << error.subject << ": " << error.what() << "; skipped\n";
        } catch (const std::exception& error) {
            messages << "glimmerdot: " << (entry.demo ? "demo" : entry.path) << ": " << error.what() << "; skipped\n";
        }
    }
    return nullptr;
}

}  // namespace glimmerdot::host
