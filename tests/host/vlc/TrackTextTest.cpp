// What the plug-in is told about VLC's current item.
#include <gtest/gtest.h>

#include "host/vlc/TrackText.h"

namespace glimmerdot::vlc {
namespace {

struct Case {
    const char* name;
    // The rows fill this by position: artist, title, now playing, address, then the length in
    // microseconds, so 245300000 is expected back as 245300 ms and 1000 as 1 ms.
    ItemText item;
    const char* display;
    // In milliseconds. An item length of -1, as the streams have it, must come out as 0 and not as
    // a negative length.
    int32_t lengthMs;
};

TEST(TrackText, ArtistAndTitleOrTheRadiosNowPlaying) {
    const Case cases[] = {
        {"tags", {"Artist", "Title", "", "/music/a.flac", 245300000}, "Artist / Title", 245300},
        {"no tags: the file name", {"", "", "", "/music/01 Intro.mp3", -1}, "01 Intro", 0},
        {"title only", {"", "Title", "", "/music/a.flac", 1000}, "Title", 1},
        {"blank tags count as missing", {"  ", " ", "", "/music/b.ogg", 0}, "b", 0},
        {"transliterated as render does", {"Björk", "Jóga", "", "", 0}, "Bjork / Joga", 0},
        {"radio: station over now playing", {"", "Radio One", "Someone - Something", "/stream", -1},
         "Radio One / Someone - Something", 0},
        {"radio without a station name", {"", "", "Someone - Something", "/stream", -1}, "Someone - Something", 0},
        {"a stream without anything: its address's name", {"", "", "", "/live/stream.mp3", -1}, "stream", 0},
    };
    for (const Case& c : cases) {
        // The rows share the two expectations below, so the name is what tells in a failure which
        // row it was.
        SCOPED_TRACE(c.name);
        const host::TrackDetails details = trackDetails(c.item);
        EXPECT_EQ(details.displayString, c.display);
        EXPECT_EQ(details.lengthMs, c.lengthMs);
    }
}

}  // namespace
}  // namespace glimmerdot::vlc
