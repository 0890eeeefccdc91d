// The command lines' shared syntax: sizes and numbers within limits.
#include <gtest/gtest.h>

#include <string>

#include "host/media/CommandLine.h"

namespace glimmerdot::host {
namespace {

// Checks how option text becomes values or messages, each test running a function over fixed
// inputs. parseSize() splits a size and leaves range checks to its caller, so negative sizes parse
// and huge ones clamp to the int32_t limits. outsideLimits() returns an empty string for an
// accepted number or the full reason for a refused one, and describeLimits() words the same range
// alone.
TEST(CommandLine, SizeIsTwoIntegersAndNothingElse) {
    struct Case {
        const char* text;
        bool ok;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {"1280x720", true, 1280, 720},
        {"640X480", true, 640, 480},
        {"-160x90", true, -160, 90},  // for the range check and its message
        {"99999999999x5", true, INT32_MAX, 5},
        {"5x-99999999999", true, 5, INT32_MIN},
        {"1280x", false, 0, 0},
        {"x720", false, 0, 0},
        {"1280", false, 0, 0},
        {" 1280x720", false, 0, 0},
        {"1280 x720", false, 0, 0},
        {"1280x720 ", false, 0, 0},
        {"+1280x720", false, 0, 0},
        {"12.5x720", false, 0, 0},
        {"1280x720x2", false, 0, 0},
        {"-x5", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Both outputs start at 0 and a refused text must leave them so: "1280x" may not leave
        // 1280 behind in w.
        int32_t w = 0;
        int32_t h = 0;
        EXPECT_EQ(parseSize(c.text, w, h), c.ok) << c.text;
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
    }
}

TEST(CommandLine, NumbersOutsideTheirLimitsAreNamedWithThem) {
    const NumberLimits seconds{0.0, 1e7};
    // The third field shuts out the lower bound itself, so 0 fails here but passes under seconds;
    // the upper bound stays allowed, as 1e7 shows.
    const NumberLimits above{0.0, 1e7, true};
    // The fourth field asks for a whole number: 63 passes, 1.5 does not.
    const NumberLimits whole{0.0, 63.0, false, true};
    struct Case {
        const char* text;
        const NumberLimits& limits;
        std::string reason;  // empty: accepted
    };
    const Case cases[] = {
        {"0", seconds, ""},
        {"2.5", seconds, ""},
        {"1e7", seconds, ""},
        {"-1", seconds, "must be a number between 0 and 10000000, not -1"},
        {"1e9", seconds, "must be a number between 0 and 10000000, not 1e9"},
        {"nan", seconds, "must be a number between 0 and 10000000, not nan"},
        {"inf", seconds, "must be a number between 0 and 10000000, not inf"},
        {"0x10", seconds, "must be a number between 0 and 10000000, not 0x10"},
        {" 5", seconds, "must be a number between 0 and 10000000, not  5"},
        {"5s", seconds, "must be a number between 0 and 10000000, not 5s"},
        {"", seconds, "must be a number between 0 and 10000000, not "},
        {"0", above, "must be a number above 0 and at most 10000000, not 0"},
        {"0.001", above, ""},
        {"63", whole, ""},
        {"1.5", whole, "must be a whole number between 0 and 63, not 1.5"},
    };
    for (const Case& c : cases) {
        // The reason quotes the text unchanged, so " 5" leaves two spaces after "not" and an empty
        // text leaves the message ending in a space.
        EXPECT_EQ(outsideLimits(c.text, c.limits), c.reason) << c.text;
    }
    // As --help names the ranges.
    EXPECT_EQ(describeLimits(seconds), "between 0 and 10000000");
    EXPECT_EQ(describeLimits(above), "above 0 and at most 10000000");
    // The range reads the same for whole numbers; only the reason from outsideLimits() says
    // "whole".
    EXPECT_EQ(describeLimits(whole), "between 0 and 63");
}

TEST(CommandLine, CountsTakeTheirNounsNumber) {
    // Zero takes the plural; 1 alone drops the s.
    EXPECT_EQ(countOf(0, "frame"), "0 frames");
    EXPECT_EQ(countOf(1, "frame"), "1 frame");
    EXPECT_EQ(countOf(2, "frame"), "2 frames");
}

}  // namespace
}  // namespace glimmerdot::host
