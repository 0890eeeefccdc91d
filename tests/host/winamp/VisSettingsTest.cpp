// The settings file: what is written reads back, and reading takes what a
// hand-edited file holds and passes over the rest.
#include <gtest/gtest.h>

#include "host/winamp/VisSettings.h"

namespace glimmerdot::winamp {
namespace {

// Empty text holds no section and no key, so every field must come back at its default. The
// literals beside the comparison with PanelSettings pin the actual values, which comparing two
// default objects would not notice changing.
TEST(VisSettings, DefaultsAreTheHostsPanelSettings) {
    const VisSettings none = parseSettings("");
    EXPECT_TRUE(host::sameSettings(none.panel, host::PanelSettings{}));
    EXPECT_TRUE(none.panel.trackInfo);
    EXPECT_EQ(none.width, 640);
    EXPECT_EQ(none.height, 480);
}

TEST(VisSettings, WrittenFileReadsBack) {
    VisSettings s;
    // Positional initialisation follows the field order of PanelSettings, so reordering fields
    // there changes what this sets.
    s.panel = {true, false, true, true, false, 0.57, true};
    s.width = 1280;
    s.height = 720;
    const std::string text = formatSettings(s);
    EXPECT_NE(text.find("ZoomSpeed=0.57\r\n"), std::string::npos) << text;
    EXPECT_TRUE(sameVisSettings(parseSettings(text), s));
    VisSettings low;
    low.panel.zoomSpeed = 0.05;
    // The hundredths keep their leading zero: 0.05 written without padding would read back as 0.5.
    EXPECT_NE(formatSettings(low).find("ZoomSpeed=0.05\r\n"), std::string::npos);
    low.panel.zoomSpeed = 1.0;
    EXPECT_NE(formatSettings(low).find("ZoomSpeed=1.00\r\n"), std::string::npos);
}

TEST(VisSettings, ReadingIsForgiving) {
    // Section, key and value match whatever their case and surrounding spaces, and both line
    // endings are mixed in. A number out of range is clamped, but 12x is dropped whole instead of
    // being read as 12.
    const VisSettings s = parseSettings(
        "; a comment\n"
        "[Other]\n"
        "VisualFX=Off\n"
        "[ glimmerdot ]\r\n"
        "  machinespeed = FAST  \r\n"
        "TrackInfo=maybe\n"
        "Language=Japanese\n"
        "Unknown=1\n"
        "no equals sign\n"
        "ZoomSpeed=7.5\n"
        "Zoom=Reverse\n"
        "Width=20\n"
        "Height=12x\n");
    EXPECT_TRUE(s.panel.fastMachine);
    EXPECT_TRUE(s.panel.trackInfo);  // "maybe" keeps the default
    EXPECT_TRUE(s.panel.japanese);
    EXPECT_TRUE(s.panel.visualFx);  // the other section's line is not ours
    EXPECT_EQ(s.panel.zoomSpeed, 1.0);  // clamped
    EXPECT_TRUE(s.panel.zoomReverse);
    EXPECT_EQ(s.width, minWindowSize);  // clamped
    EXPECT_EQ(s.height, 480);           // did not parse
}

TEST(VisSettings, NumbersReadWithoutTheLocale) {
    struct Case {
        const char* value;
        double expected;
    };
    // Text that is not wholly a number leaves the default of 0.3. That includes -0.5, which is
    // refused and not clamped to 0.
    const Case cases[] = {{"0.3", 0.3}, {".25", 0.25}, {"1", 1.0}, {"0", 0.0}, {"0,5", 0.3}, {"-0.5", 0.3},
                          {"", 0.3},    {"abc", 0.3},  {"0.5.1", 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(parseSettings(std::string("[Glimmerdot]\nZoomSpeed=") + c.value).panel.zoomSpeed, c.expected);
    }
}

}  // namespace
}  // namespace glimmerdot::winamp
