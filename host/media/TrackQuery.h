// The host's answer to the plug-in's lookups: the HostQuery object handed
// over through receiveQuery.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/Module.h"

namespace glimmerdot::host {

// What the plug-in is told about the track. The display string is
// "Artist / Title" in printable ASCII (see transliterateToAscii).
struct TrackDetails {
    std::string displayString;
    int32_t lengthMs = 0;  // the whole track, not only the rendered range
};

// Answers "currentsongdisplaystring", "currentsonglength" and
// "currentsongposition". The position is set by the host before each frame.
// Called only from the thread that calls render.
class TrackQuery final : public HostQuery {
public:
    explicit TrackQuery(TrackDetails details) : details_(std::move(details)) {}

    bool getInt(const char* key, int32_t* value) override;
    const char* getString(const char* key) override;
    void freeString(const char* text) override;

    void setPosition(int32_t positionMs) { positionMs_ = positionMs; }
    const TrackDetails& details() const { return details_; }
    // Strings handed out and not given back yet; 0 after every frame.
    int32_t stringsOut() const { return stringsOut_; }

private:
    TrackDetails details_;
    int32_t positionMs_ = 0;
    int32_t stringsOut_ = 0;
};

// "Artist / Title" from the tags; the file name without its extension when
// there is no title. Transliterated to ASCII.
std::string displayStringFor(const std::string& artist, const std::string& title, const std::string& path);

}  // namespace glimmerdot::host
