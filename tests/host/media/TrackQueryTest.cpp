// The query object answers the plug-in's three keys.
#include <gtest/gtest.h>

#include <cstring>

#include "host/media/TrackQuery.h"

namespace glimmerdot::host {
namespace {

TEST(TrackQuery, AnswersTheThreeKeysThroughTheHostInterface) {
    TrackQuery query(TrackDetails{"Artist / Title", 245300});
    // The length comes from the details given at construction, while the position is set
    // separately, here before it is asked for.
    query.setPosition(1500);
    HostQuery& host = query;  // the plug-in sees only the interface

    int32_t value = -7;
    EXPECT_TRUE(host.getInt("currentsonglength", &value));
    EXPECT_EQ(value, 245300);
    EXPECT_TRUE(host.getInt("currentsongposition", &value));
    EXPECT_EQ(value, 1500);
    // Refill the marker so that the last check proves both refusals leave the caller's value
    // alone: a string key asked for as an integer, and an unknown key.
    value = -7;
    EXPECT_FALSE(host.getInt("currentsongdisplaystring", &value));
    EXPECT_FALSE(host.getInt("somethingelse", &value));
    EXPECT_EQ(value, -7);

    const char* first = host.getString("currentsongdisplaystring");
    const char* second = host.getString("currentsongdisplaystring");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "Artist / Title");
    EXPECT_NE(first, second);  // each lookup owns its copy
    // The count covers copies handed out and not yet given back, so each string from getString
    // needs its own freeString: two lookups make 2, two frees bring it to 0.
    EXPECT_EQ(query.stringsOut(), 2);
    host.freeString(first);
    host.freeString(second);
    EXPECT_EQ(query.stringsOut(), 0);
    EXPECT_EQ(host.getString("currentsonglength"), nullptr);
    EXPECT_EQ(host.getString(nullptr), nullptr);
}

TEST(TrackQuery, DisplayStringFromTagsOrFileName) {
    struct Case {
        const char* artist;
        const char* title;
        const char* path;
        const char* expected;
    };
    // A missing title falls back to the file name without its directory and last extension, so
    // "track.tar.gz" keeps "track.tar"; the leading dot of ".hidden" starts no extension. A
    // missing artist only drops the separator.
    const Case cases[] = {
        {"Artist", "Title", "/music/x.mp3", "Artist / Title"},
        {"", "Only a Title", "x.flac", "Only a Title"},
        {"", "", "/music/My Song.flac", "My Song"},
        {"", "", "dir.d/track.tar.gz", "track.tar"},
        {"", "", "noextension", "noextension"},
        {"", "", ".hidden", ".hidden"},
        {"Band", "", "/a/b/Live 1999.ogg", "Band / Live 1999"},
        {"Bj\xC3\xB6rk", "J\xC3\xB3ga", "x.mp3", "Bjork / Joga"},
        // Blank tags count as missing.
        {"", "   ", "/music/Untagged Song.flac", "Untagged Song"},
        {"Band", " \t ", "/music/Live.ogg", "Band / Live"},
        {"  ", "Title", "x.mp3", "Title"},
        {"\xE2\x80\x8B", "\xE3\x80\x80", "/m/Name.mp3", "Name"},  // U+200B, an ideographic space
        {" Spaced ", "  Out  ", "x.mp3", "Spaced / Out"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayStringFor(c.artist, c.title, c.path), c.expected) << c.path;
    }
}

// The window's title keeps the tags as they are, blanks counted as missing.
TEST(TrackQuery, FullTitleForTheWindow) {
    EXPECT_EQ(fullTitleFor("Bj\xC3\xB6rk", "J\xC3\xB3ga", "x.mp3"), "Bj\xC3\xB6rk / J\xC3\xB3ga");
    EXPECT_EQ(fullTitleFor("", "   ", "/music/My Song.flac"), "My Song");
    EXPECT_EQ(fullTitleFor(" ", "Title", "x.mp3"), "Title");
    // Far beyond the limit for a display line, yet it must come back whole: the window's title is
    // neither shortened nor romanised.
    const std::string longTitle(300, 't');
    EXPECT_EQ(fullTitleFor("A", longTitle, "x.mp3"), "A / " + longTitle);
}

// Each line the plug-in shows is cut to what stays readable, at a word.
TEST(TrackQuery, LongLinesAreShortenedAtAWord) {
    struct Case {
        std::string line;
        std::string expected;
    };
    // A line of 32 characters passes whole; a longer one keeps at most 29 before the three dots.
    // The symphony's first 29 end in "minor, Op", inside a word, so the cut goes back to "minor,"
    // and drops the comma. In the last case the only break would leave just "A", so the long word
    // is cut instead.
    const Case cases[] = {
        {"Short", "Short"},
        {std::string(32, 'x'), std::string(32, 'x')},
        {"Symphony No. 9 in D minor, Op. 125 Choral: IV. Presto", "Symphony No. 9 in D minor..."},
        {"Words end at the cut, exactly here", "Words end at the cut, exactly..."},  // 29 kept
        {"A separator goes, like this - one", "A separator goes, like this..."},
        {"Pneumonoultramicroscopicsilicovolcanoconiosis", "Pneumonoultramicroscopicsilic..."},
        {"A Pneumonoultramicroscopicsilicovolcanoconiosis", "A Pneumonoultramicroscopicsil..."},
    };
    for (const Case& c : cases) {
        const std::string out = shortenedLine(c.line);
        EXPECT_EQ(out, c.expected) << c.line;
        EXPECT_LE(out.size(), titleLineLimit) << c.line;
    }
    // Per line of the display string, each as the plug-in splits it.
    const std::string artist(60, 'a');
    const std::string display =
        displayStringFor(artist, "A Very Long Title With Many Words In It, Far Too Many To Read", "x.mp3");
    // The limit holds for artist and title separately: 32 characters, the separator's 3 and 30
    // make 65. The title's first 29 end at the "W" of "Words", so it stops after "Many".
    EXPECT_EQ(display, std::string(29, 'a') + "... / A Very Long Title With Many...");
    EXPECT_EQ(displayStringFor("", std::string(10000, 'w'), "x.mp3").size(), titleLineLimit);
}

}  // namespace
}  // namespace glimmerdot::host
