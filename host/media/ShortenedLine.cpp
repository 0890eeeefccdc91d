// Lines cut to a length for the plug-in's text, apart from the rest of
// the track query so that a host without the transliteration (the
// Windows module) uses the same rule.
#include <string_view>

#include "host/media/TrackQuery.h"

namespace glimmerdot::host {

std::string shortenedLine(const std::string& line, size_t limit) {
    constexpr std::string_view ellipsis = "...";
    if (line.size() <= limit || limit <= ellipsis.size()) {
        return line.size() <= limit ? line : line.substr(0, limit);
    }
    const size_t room = limit - ellipsis.size();
    std::string kept = line.substr(0, room);
    // A cut at a word: at the blank before the word that does not fit,
    // unless the word at the cut simply ends there.
    if (line[room] != ' ') {
        const size_t blank = kept.find_last_of(' ');
        if (blank != std::string::npos && blank >= room / 2) {
            kept.erase(blank);
        }
    }
    // No dangling separator before the dots.
    const size_t last = kept.find_last_not_of(" ,;:-/");
    kept.erase(last == std::string::npos ? 0 : last + 1);
    return kept + std::string(ellipsis);
}

}  // namespace glimmerdot::host
