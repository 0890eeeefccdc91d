// What a stream says about its track, gathered for the plug-in's query
// object: the artist and title tags, the path of the source's URI (the
// name to show when there is no title), and the duration from upstream
// or, failing that, from the tags.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <string>

#include "host/media/TrackQuery.h"

namespace glimmerdot::gstreamer {

class StreamTrack {
public:
    // Takes what a tag event carries; later tags replace earlier ones.
    void readTags(const GstTagList* tags);

    // Asks upstream through `sinkPad` for what the tags may not say: the
    // URI once a track, and the duration until it is known (every
    // `durationRetryFrames` calls).
    void askUpstream(GstPad* sinkPad);

    // The details for the query object: "Artist / Title" (or the file
    // name), transliterated to ASCII, and the length in milliseconds
    // (0 when unknown). True when they changed since the last call.
    bool takeDetails(host::TrackDetails& details);

    static constexpr int durationRetryFrames = 30;

private:
    std::string artist_;
    std::string title_;
    std::string path_;
    bool askedUri_ = false;
    int64_t durationNs_ = -1;
    int64_t tagDurationNs_ = -1;
    int durationWait_ = 0;
    bool changed_ = true;
};

}  // namespace glimmerdot::gstreamer
