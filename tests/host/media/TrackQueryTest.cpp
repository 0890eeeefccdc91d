// The query object answers the plug-in's three keys.
#include <gtest/gtest.h>

#include <cstring>

#include "host/media/TrackQuery.h"

namespace glimmerdot::host {
namespace {

TEST(TrackQuery, AnswersTheThreeKeysThroughTheHostInterface) {
    TrackQuery query(TrackDetails{"Artist / Title", 245300});
    query.setPosition(1500);
    HostQuery& host = query;  // the plug-in sees only the interface

    int32_t value = -7;
    EXPECT_TRUE(host.getInt("currentsonglength", &value));
    EXPECT_EQ(value, 245300);
    EXPECT_TRUE(host.getInt("currentsongposition", &value));
    EXPECT_EQ(value, 1500);
    value = -7;
    EXPECT_FALSE(host.getInt("currentsongdisplaystring", &value));
    EXPECT_FALSE(host.getInt("somethingelse", &value));
    EXPECT_EQ(value, -7);

    const char* first = host.getString("currentsongdisplaystring");
    const char* second = host.getString("currentsongdisplaystring");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "Artist / Title");
    EXPECT_NE(first, second);  // each lookup owns its copy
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
    const Case cases[] = {
        {"Artist", "Title", "/music/x.mp3", "Artist / Title"},
        {"", "Only a Title", "x.flac", "Only a Title"},
        {"", "", "/music/My Song.flac", "My Song"},
        {"", "", "dir.d/track.tar.gz", "track.tar"},
        {"", "", "noextension", "noextension"},
        {"", "", ".hidden", ".hidden"},
        {"Band", "", "/a/b/Live 1999.ogg", "Band / Live 1999"},
        {"Bj\xC3\xB6rk", "J\xC3\xB3ga", "x.mp3", "Bjork / Joga"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayStringFor(c.artist, c.title, c.path), c.expected) << c.path;
    }
}

}  // namespace
}  // namespace glimmerdot::host
