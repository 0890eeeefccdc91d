// What VLC's input item says about the track, turned into what the
// plug-in's query object tells: "Artist / Title" (the file name without
// its extension when the item has no title), and for internet radio the
// station's name over the "now playing" text, which changes as the
// station plays. Transliterated as glimmerdot render transliterates.
#pragma once

#include <cstdint>
#include <string>

#include "host/media/TrackQuery.h"

namespace glimmerdot::vlc {

// The item's texts as VLC holds them (UTF-8; empty when missing).
struct ItemText {
    std::string artist;
    std::string title;       // for radio, the station's name
    std::string nowPlaying;  // radio only
    std::string path;        // the local path, or the address's path part
    int64_t durationUs = -1;  // below 0 when unknown
};

host::TrackDetails trackDetails(const ItemText& item);

}  // namespace glimmerdot::vlc
