// The player's window title as the plug-in's two lines, and the query
// object that hands them over.
#include <gtest/gtest.h>

#include <cstring>

#include "host/winamp/PlayerTitle.h"
#include "host/winamp/TitleQuery.h"

namespace glimmerdot::winamp {
namespace {

struct TitleCase {
    const char* text;
    const char* expected;  // nullptr: not the player's title of a track
};

// A text counts only if the player's name stands at its end after a dash, with at most a bracketed
// state or blanks behind it. The first dash left then parts artist from title, so "Live" stays in
// the title. Without the ending, "1999." has no blank after its point and stays whole, while "1. "
// is a bare number and gives nothing.
TEST(PlayerTitle, TakesNumberAndPlayerNameOff) {
    const TitleCase cases[] = {
        {"1. Artist - Title - Winamp", "Artist / Title"},
        {"123. Some Band - A Song - Winamp", "Some Band / A Song"},
        {"7. Artist - Title - Live - Winamp", "Artist / Title - Live"},
        {"12. Just A Title - Winamp", "Just A Title"},
        {"3. Artist - Title - Winamp [Paused]", "Artist / Title"},
        {"3. Artist - Title - Winamp [Stopped]", "Artist / Title"},
        {"  4. Artist - Title - Winamp  ", "Artist / Title"},
        {"1999. - Winamp", "1999."},  // a number that is the title
        {"Artist - Title - Winamp", "Artist / Title"},
        {"5. - Title - Winamp", "Title"},
        // Each line at most 32 characters, as the other hosts give them.
        {"2. The Very Long Name Of Some Orchestra Here - A Title - Winamp", "The Very Long Name Of Some..."
                                                                             " / A Title"},
        {"Winamp 5.9", nullptr},
        {"Winamp", nullptr},
        {"MusicBee", nullptr},
        {"1. Artist - Title", nullptr},
        {"1.  - Winamp", nullptr},
        {"", nullptr},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::string> track = trackFromWindowText(c.text);
        if (c.expected == nullptr) {
            // The message is evaluated only when the expectation fails, which is when track holds
            // a value to read.
            EXPECT_FALSE(track.has_value()) << *track;
        } else {
            // This has to stop the test, as the next line would read an empty optional.
            ASSERT_TRUE(track.has_value());
            EXPECT_EQ(*track, c.expected);
        }
    }
}

TEST(PlayerTitle, AsciiText) {
    // UTF-16 units: the pair 0xD83C, 0xDFB5 is one character and gives one question mark. The 0
    // ends the text, so the x is not taken.
    const std::vector<uint16_t> text = {'B', 'j', 0xF6, 'r', 'k', '\t', 0xC9, 0x00A0, 0x263A, 0xD83C, 0xDFB5,
                                        '!', 0x0007, 0, 'x'};
    EXPECT_EQ(asciiText(text), "Bjork E ?" "?!");
}

TEST(TitleQuery, AnswersThePluginsLookups) {
    TitleQuery query;
    // The 7 is a marker: a lookup that fails must leave the caller's value alone.
    int32_t value = 7;
    EXPECT_FALSE(query.getInt(queryKeyLength, &value));
    EXPECT_FALSE(query.getInt(queryKeyPosition, &value));
    EXPECT_EQ(value, 7);
    query.setLength(245300);
    query.setPosition(1500);
    ASSERT_TRUE(query.getInt(queryKeyLength, &value));
    EXPECT_EQ(value, 245300);
    ASSERT_TRUE(query.getInt(queryKeyPosition, &value));
    EXPECT_EQ(value, 1500);
    EXPECT_FALSE(query.getInt("other", &value));
    EXPECT_FALSE(query.getInt(nullptr, &value));
    EXPECT_FALSE(query.getInt(queryKeyLength, nullptr));

    query.setDisplay("Artist / Title");
    const char* first = query.getString(queryKeyDisplay);
    // Taken while the first is still held, since two addresses can only be told apart reliably
    // while both strings live.
    const char* second = query.getString(queryKeyDisplay);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "Artist / Title");
    EXPECT_NE(first, second);  // a copy each
    EXPECT_EQ(query.stringsOut(), 2);
    query.freeString(first);
    query.freeString(second);
    // A null must not be counted as a returned string, or the count would end at -1.
    query.freeString(nullptr);
    EXPECT_EQ(query.stringsOut(), 0);
    EXPECT_EQ(query.getString("other"), nullptr);
    EXPECT_EQ(query.stringsOut(), 0);
}

}  // namespace
}  // namespace glimmerdot::winamp
