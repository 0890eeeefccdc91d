// What the OBS source works out without libobs: the channel layout of
// OBS's audio, the track's title from what the followed source tells,
// the messages its properties show, and the hash of a picture it logs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/media/TrackQuery.h"

namespace glimmerdot::obs {

// The FFmpeg channel mask of OBS's audio of `channels` channels, whose
// planes come in the order of OBS's speaker layouts (FL FR, then FC, LFE,
// the rear and the side pairs: FFmpeg's own order for those masks); 0
// (the usual layout) for counts OBS has no layout of.
uint64_t channelMaskFor(int32_t channels);

// What the followed source tells about the track.
struct FollowedTrack {
    std::string title;       // the source's "title" setting; empty for none
    std::string mediaPath;   // the file or address a media source plays
    std::string sourceName;  // the followed audio source; empty for none
    int64_t durationMs = -1; // below 0 when unknown
};

// The title the plug-in shows: the title set in the properties (which may
// be "Artist / Title"); else the name of the file the media source plays
// without its extension; else the audio source's name. Transliterated
// and shortened as glimmerdot render does it.
host::TrackDetails trackDetailsFor(const FollowedTrack& track);

// A message with %1, %2 ... replaced by `values` (the locale's texts are
// never handed to printf).
std::string fillIn(const std::string& text, const std::vector<std::string>& values);

// FNV-1a (64 bits) over the red, green and blue bytes of every pixel
// (0x00RRGGBB), in the order blue, green, red of its bytes in memory,
// row by row: what a BGRA read-back of the picture hashes to when its
// alpha bytes are skipped.
uint64_t pictureHash(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);

}  // namespace glimmerdot::obs
