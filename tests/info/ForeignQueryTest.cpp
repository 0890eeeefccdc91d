// A player's query object as a player compiled on its own declares it: an
// interface class of the player's own, with the three operations in the
// slots the plug-in calls, unrelated to glimmerdot::HostQuery. The plug-in
// must call it without its own checks of dynamic types (the sanitizer
// build's vptr check) getting in the way, and must see what it answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "info/TrackInfo.h"
#include "tests/info/HostBlock.h"

namespace player {

// The player's interface: same slots, its own name and type information.
class Lookup {
public:
    virtual bool getInt(const char* key, int* value) = 0;
    virtual const char* getString(const char* key) = 0;
    virtual void freeString(const char* text) = 0;
};

class SongLookup : public Lookup {
public:
    bool getInt(const char* key, int* value) override {
        if (std::strcmp(key, "currentsonglength") == 0) {
            *value = 245300;
            return true;
        }
        if (std::strcmp(key, "currentsongposition") == 0) {
            *value = 1500;
            return true;
        }
        return false;
    }
    const char* getString(const char* key) override {
        return std::strcmp(key, "currentsongdisplaystring") == 0 ? "Player Artist / Player Title" : nullptr;
    }
    void freeString(const char* text) override { freed = text; }

    const char* freed = nullptr;
};

}  // namespace player

namespace glimmerdot {
namespace {

TEST(ForeignQuery, AQueryObjectOfAnotherInterfaceClassIsCalledThroughItsSlots) {
    player::SongLookup lookup;
    testing::TestNames names;
    SharedInfoBlock unopened(names.names());
    char buffer[textBufferSize];
    // What the player hands over: a pointer to its own object, taken by the
    // plug-in as its HostQuery.
    composeTrackText(buffer, &unopened, reinterpret_cast<HostQuery*>(static_cast<player::Lookup*>(&lookup)),
                     "example.org");
    EXPECT_STREQ(buffer, "\nPlayer Artist\nPlayer Title\nTotal:   245.30\nElapsed: 1.50\n");
    EXPECT_NE(lookup.freed, nullptr);
}

}  // namespace
}  // namespace glimmerdot
