// The track text: the idle greeting, the query path against a test query
// object that counts what it hands out, and the shared path against test
// blocks. Expected texts are spelled out in full.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "info/TrackInfo.h"
#include "tests/info/HostBlock.h"

namespace glimmerdot {
namespace {

using testing::HostBlock;
using testing::TestNames;

// Answers the three lookups from its fields and records every call.
class CountingQuery : public HostQuery {
public:
    // Each time has a flag of its own, so a test can tell an unknown value from a known zero.
    bool lengthKnown = false;
    int32_t length = 0;
    bool positionKnown = false;
    int32_t position = 0;
    const char* display = nullptr;  // nullptr: getString returns nothing

    // Calls are kept in order and with their keys, so a test can compare the whole conversation.
    std::vector<std::string> calls;
    // Strings handed out and strings returned are counted separately: a leak leaves the second
    // number short, a double release makes it too large.
    int32_t stringsOut = 0;
    int32_t stringsBack = 0;
    // Last pointers handed out and returned; they must be equal, since a host can release only the
    // very pointer it gave.
    const char* given = nullptr;
    const char* freed = nullptr;

    // An unrecognised key, or one whose flag is off, returns false and leaves *value unwritten.
    bool getInt(const char* key, int32_t* value) override {
        calls.push_back(std::string("getInt ") + key);
        const bool isLength = std::strcmp(key, "currentsonglength") == 0;
        const bool isPosition = std::strcmp(key, "currentsongposition") == 0;
        if ((isLength && lengthKnown) || (isPosition && positionKnown)) {
            *value = isLength ? length : position;
            return true;
        }
        return false;
    }
    const char* getString(const char* key) override {
        calls.push_back(std::string("getString ") + key);
        if (display == nullptr || std::strcmp(key, "currentsongdisplaystring") != 0) {
            return nullptr;
        }
        // The added 1 takes the terminating zero along. The copy gives the string an address
        // different from `display`, and even "" yields a real pointer that has to be returned. The
        // next call may move the storage, so a pointer is good until then.
        copy_.assign(display, display + std::strlen(display) + 1);
        ++stringsOut;
        given = copy_.data();
        return given;
    }
    // Records the return without releasing anything, so a repeated call shows up in the count and
    // does no damage.
    void freeString(const char* text) override {
        calls.push_back("freeString");
        ++stringsBack;
        freed = text;
    }

private:
    std::vector<char> copy_;
};

// Text pieces joined; spares the tables a chain of operator+ on temporaries.
std::string join(std::initializer_list<std::string> pieces) {
    std::string text;
    for (const std::string& piece : pieces) {
        text += piece;
    }
    return text;
}

// Runs composeTrackText on a full-size buffer filled with '#', so the terminator found afterwards
// must have been written by the call. The block and query pointers pass straight through, null
// included, because they select the path taken.
std::string compose(const SharedInfoBlock* block, HostQuery* query, const char* address = "glimmerdot.dev") {
    char buffer[textBufferSize];
    std::memset(buffer, '#', sizeof buffer);
    composeTrackText(buffer, block, query, address);
    EXPECT_NE(std::memchr(buffer, 0, sizeof buffer), nullptr);
    return buffer;
}

TEST(TrackText, IdleTextWhileTrackInfoIsOffWhateverTheHostOffers) {
    CountingQuery query;
    query.display = "Artist / Title";
    query.lengthKnown = true;
    // The null block selects the idle text: the query is filled in and ready, yet it must not be
    // called even once.
    EXPECT_EQ(compose(nullptr, &query, "example.org"), "example.org\nGlimmerdot\n\n\n Click for\n   options");
    EXPECT_EQ(compose(nullptr, nullptr, "a.b"), "a.b\nGlimmerdot\n\n\n Click for\n   options");
    EXPECT_TRUE(query.calls.empty());
    // An address longer than the buffer is cut at 1023 characters, and the rest of the greeting is
    // lost with it.
    const std::string longAddress(2000, 'w');
    EXPECT_EQ(compose(nullptr, nullptr, longAddress.c_str()), std::string(1023, 'w'));
}

TEST(TrackText, QueryPathSplitsTheDisplayStringAndFormatsTheTimes) {
    struct Case {
        const char* display;
        bool lengthKnown;
        int32_t length;
        bool positionKnown;
        int32_t position;
        const char* expected;
    };
    // The first " / " splits the string, so "A / B / C" gives the title "B / C", while a slash
    // without spaces does not split. Times are milliseconds shown as seconds with two decimals,
    // rounded: 999 becomes 1.00 and 5 becomes 0.01. An unknown time shows as -1.00, a known zero
    // as 0.00.
    const Case cases[] = {
        {"Artist / Title", true, 245300, true, 1500, "\nArtist\nTitle\nTotal:   245.30\nElapsed: 1.50\n"},
        {"No Separator", false, 0, false, 0, "\nNo Separator\n\nTotal:   -1.00\nElapsed: -1.00\n"},
        {nullptr, false, 0, false, 0, "\n\n\nTotal:   -1.00\nElapsed: -1.00\n"},
        {"", true, 0, true, 0, "\n\n\nTotal:   0.00\nElapsed: 0.00\n"},
        {"A / B / C", true, 1000, false, 0, "\nA\nB / C\nTotal:   1.00\nElapsed: -1.00\n"},
        {" / Title", false, 0, true, 61000, "\n\nTitle\nTotal:   -1.00\nElapsed: 61.00\n"},
        {"Artist / ", false, 0, false, 0, "\nArtist\n\nTotal:   -1.00\nElapsed: -1.00\n"},
        {"AC/DC - Thunder", false, 0, false, 0, "\nAC/DC - Thunder\n\nTotal:   -1.00\nElapsed: -1.00\n"},
        // All 32 bits set read as a signed value: -0.001 seconds.
        {"x / y", true, -1, true, 2147483647, "\nx\ny\nTotal:   -0.00\nElapsed: 2147483.65\n"},
        {"x / y", true, 999, true, 5, "\nx\ny\nTotal:   1.00\nElapsed: 0.01\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display != nullptr ? c.display : "(nothing)");
        CountingQuery query;
        query.display = c.display;
        query.lengthKnown = c.lengthKnown;
        query.length = c.length;
        query.positionKnown = c.positionKnown;
        query.position = c.position;
        TestNames names;
        SharedInfoBlock unopened(names.names());  // present, but the query wins
        EXPECT_EQ(compose(&unopened, &query), c.expected);

        // The order is part of the expectation: length, position, then the string, each asked for
        // once.
        std::vector<std::string> calls = {"getInt currentsonglength", "getInt currentsongposition",
                                          "getString currentsongdisplaystring"};
        // An empty string was still handed out and must go back; only a null result needs no
        // release.
        if (c.display != nullptr) {
            calls.push_back("freeString");
        }
        EXPECT_EQ(query.calls, calls);
        EXPECT_EQ(query.stringsBack, query.stringsOut);
        // Where nothing was handed out both pointers are null, so the comparison holds for that
        // case too.
        EXPECT_EQ(query.freed, query.given);
    }
}

TEST(TrackText, LongDisplayStringsAreCut) {
    struct Case {
        std::string display;
        std::string expected;
    };
    // The first newline ends the title line, so an empty title needs no extra piece.
    const std::string tail = "\nTotal:   -1.00\nElapsed: -1.00\n";
    // The limit of 511 applies to the copied artist, not to the search for the separator: " / d"
    // is found even after 100000 characters. In the long title case "\nA\n" takes 3 characters,
    // leaving 1023 - 3 = 1020 for the title and none for the times.
    const Case cases[] = {
        {std::string(600, 'a'), join({"\n", std::string(511, 'a'), "\n", tail})},
        {join({std::string(600, 'a'), " / T"}), join({"\n", std::string(511, 'a'), "\nT", tail})},
        // The title is read in place; the whole text stops at 1023.
        {join({"A / ", std::string(5000, 'b')}), join({"\nA\n", std::string(1020, 'b')})},
        {join({std::string(100000, 'c'), " / d"}), join({"\n", std::string(511, 'c'), "\nd", tail})},
    };
    for (const Case& c : cases) {
        CountingQuery query;
        query.display = c.display.c_str();
        TestNames names;
        SharedInfoBlock reader(names.names());
        const std::string text = compose(&reader, &query);
        EXPECT_EQ(text, c.expected) << c.display.size();
        EXPECT_LE(text.size(), 1023u);
        // Cutting the text must not skip the release of the string.
        EXPECT_EQ(query.stringsBack, 1);
    }
}

TEST(TrackText, SharedPathShowsTheBlock) {
    struct Case {
        const char* what;
        void (*write)(HostBlock&);
        std::string expected;
    };
    // Times are unsigned here, so all bits set gives 4294967.29 where the query path shows -0.00.
    // 300 bytes from offset 16 end at 315, which leaves 316 - 272 = 44 in the second line. With
    // 1000 bytes both lines reach 511, and the total stops at 1 + 511 + 1 + 510 = 1023.
    const Case cases[] = {
        {"written by nobody", [](HostBlock&) {}, "\n\n\nTotal:   0.00\nElapsed: 0.00\n"},
        {"a track", [](HostBlock& b) { b.writeTrack("Artist", "Title", 245300, 1500); },
         "\nArtist\nTitle\nTotal:   245.30\nElapsed: 1.50\n"},
        {"all bits set", [](HostBlock& b) { b.writeTrack("", "", 4294967295u, 4294967295u); },
         "\n\n\nTotal:   4294967.29\nElapsed: 4294967.29\n"},
        {"a first line without a zero",
         [](HostBlock& b) { std::memset(b.bytes() + 16, 'q', 300); },
         join({"\n", std::string(300, 'q'), "\n", std::string(44, 'q'), "\nTotal:   0.00\nElapsed: 0.00\n"})},
        {"lines without zeros, cut with the whole text",
         [](HostBlock& b) { std::memset(b.bytes() + 16, 'r', 1000); },
         join({"\n", std::string(511, 'r'), "\n", std::string(510, 'r')})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestNames names;
        HostBlock host(names.block);
        ASSERT_TRUE(host.ok());
        c.write(host);
        SharedInfoBlock reader(names.names());
        ASSERT_TRUE(reader.open());
        // With no query, an open block is the source of both lines and times.
        EXPECT_EQ(compose(&reader, nullptr), c.expected);
    }
}

TEST(TrackText, SharedPathOfAReaderThatDidNotOpenShowsFailedTimes) {
    SharedInfoBlock refused(SharedMemoryNames{"/no/such/block", "/no/such/event"});
    EXPECT_FALSE(refused.open());
    // A block pointer is given, so this is not the idle text. Failed reads leave the lines empty
    // and the times at -1.00, unlike an open block that nobody has written, which shows 0.00.
    EXPECT_EQ(compose(&refused, nullptr), "\n\n\nTotal:   -1.00\nElapsed: -1.00\n");
}

}  // namespace
}  // namespace glimmerdot
