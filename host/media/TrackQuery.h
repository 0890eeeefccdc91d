// The host's answer to the plug-in's lookups: the HostQuery object handed
// over through receiveQuery.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Module.h"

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

// The longest text line the hosts give the plug-in. Its text lines are
// laid out to the width of the longest one, so a long title squeezes
// every line, "Total" and "Elapsed" too; at 32 characters the letters
// are still about a third as wide as they are high.
constexpr size_t titleLineLimit = 32;

// "Artist / Title" in full, as the tags have it, for a window's title:
// a title that is missing or nothing but blanks (once transliterated) is
// the file name without its extension; a blank artist is left out.
std::string fullTitleFor(const std::string& artist, const std::string& title, const std::string& path);

// A line of at most `limit` characters: as it is when it fits, otherwise
// cut at the last blank that keeps at least half of it (or, in one long
// word, inside it), with "..." after what is kept.
std::string shortenedLine(const std::string& line, size_t limit = titleLineLimit);

// "Artist / Title" from the tags, transliterated to ASCII, each of the two
// lines (as the plug-in splits them, at the first " / ") shortened to
// titleLineLimit. A title of nothing but blanks counts as none: the file
// name without its extension stands in for it; a blank artist is left
// out. The full title is for the window and the output's tags.
std::string displayStringFor(const std::string& artist, const std::string& title, const std::string& path);

}  // namespace glimmerdot::host
