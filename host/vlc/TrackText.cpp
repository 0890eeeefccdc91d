/*
 * Picks the display string by whether a "now playing" text exists, and the length when it is
 * known.
 */
#include "host/vlc/TrackText.h"

#include <algorithm>

namespace glimmerdot::vlc {

namespace {

// Texts of only blanks count as missing.
bool blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

host::TrackDetails trackDetails(const ItemText& item) {
    host::TrackDetails details;
    if (!blank(item.nowPlaying)) {
        // The station's name takes the artist's place, and no path is given to fall back on.
        details.displayString = host::displayStringFor(blank(item.title) ? "" : item.title, item.nowPlaying, "");
    } else {
        details.displayString = host::displayStringFor(blank(item.artist) ? "" : item.artist,
                                                       blank(item.title) ? "" : item.title, item.path);
    }
    if (item.durationUs > 0) {
        // Rounds down, 1500999 us giving 1500 ms, and caps before narrowing.
        details.lengthMs = int32_t(std::min<int64_t>(item.durationUs / 1000, INT32_MAX));
    }
    return details;
}

}  // namespace glimmerdot::vlc
