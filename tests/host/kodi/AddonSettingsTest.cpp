// The add-on's settings as Kodi holds them, read into what the plug-in is
// driven with, and the size of the picture for an area.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/kodi/AddonSettings.h"

namespace glimmerdot::kodi {
namespace {

// Settings as Kodi gives them: what the table holds, else the fallback
// (for texts, "").
SettingSource table(const std::map<std::string, std::string>& values) {
    SettingSource s;
    s.text = [values](const char* name) {
        auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    };
    s.flag = [values](const char* name, bool fallback) {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second == "true";
    };
    s.number = [values](const char* name, int fallback) {
        auto it = values.find(name);
        return it == values.end() ? fallback : std::stoi(it->second);
    };
    s.fraction = [values](const char* name, double fallback) {
        auto it = values.find(name);
        return it == values.end() ? fallback : std::stod(it->second);
    };
    return s;
}

TEST(AddonSettings, DefaultsAreRendersDefaults) {
    const AddonSettings s = readSettings(table({}));
    EXPECT_EQ(s.fps.numerator, 30);
    EXPECT_EQ(s.fps.denominator, 1);
    EXPECT_EQ(s.size, SizeChoice::Area);
    EXPECT_TRUE(host::sameSettings(s.panel, host::PanelSettings{}));
}

TEST(AddonSettings, EveryRowUnderRendersNames) {
    const AddonSettings s = readSettings(table({{"fps", "60"},
                                                {"size", "1280x720"},
                                                {"machine-speed", "fast"},
                                                {"track-info", "false"},
                                                {"language", "japanese"},
                                                {"movement", "static"},
                                                {"visual-fx", "false"},
                                                {"zoom-speed", "0.65"},
                                                {"zoom", "reverse"}}));
    EXPECT_EQ(s.fps.numerator, 60);
    EXPECT_EQ(s.size, SizeChoice::Fixed);
    EXPECT_EQ(s.fixedWidth, 1280);
    EXPECT_EQ(s.fixedHeight, 720);
    const host::PanelSettings expected{true, false, true, true, false, 0.65, true};
    EXPECT_TRUE(host::sameSettings(s.panel, expected));
}

TEST(AddonSettings, ValuesOutOfRangeFallBack) {
    struct Case {
        const char* name;
        const char* value;
    };
    for (const Case& c : {Case{"fps", "0"}, Case{"fps", "241"}, Case{"size", "huge"}, Case{"zoom-speed", "1.5"},
                          Case{"zoom-speed", "-0.1"}, Case{"machine-speed", "Fast"}, Case{"language", "french"}}) {
        const AddonSettings s = readSettings(table({{c.name, c.value}}));
        EXPECT_EQ(s.fps.numerator, 30) << c.name << "=" << c.value;
        EXPECT_EQ(s.size, SizeChoice::Area) << c.name << "=" << c.value;
        EXPECT_TRUE(host::sameSettings(s.panel, host::PanelSettings{})) << c.name << "=" << c.value;
    }
}

TEST(AddonSettings, SizesTheSettingsTake) {
    struct Case {
        const char* text;
        bool taken;
    };
    for (const Case& c : {Case{"area", true}, Case{"half", true}, Case{"640x360", true}, Case{"16x16", true},
                          Case{"8192x8192", true}, Case{"15x16", false}, Case{"8193x100", false},
                          Case{"640x", false}, Case{"640x360x", false}, Case{"", false}, Case{"x360", false}}) {
        AddonSettings s;
        EXPECT_EQ(parseSize(c.text, s), c.taken) << c.text;
    }
}

TEST(AddonSettings, PictureSizeForAnArea) {
    struct Case {
        const char* size;
        int32_t areaWidth, areaHeight;
        int32_t width, height;
    };
    const Case cases[] = {
        {"area", 1280, 720, 1280, 720},     {"area", 1920, 1080, 1920, 1080}, {"area", 3840, 2160, 1920, 1080},
        {"area", 2560, 1600, 1728, 1080},   {"area", 2560, 1080, 1920, 810},  {"area", 1080, 1920, 608, 1080},
        {"area", 10, 5, 16, 16},            {"area", 0, 0, 16, 16},           {"half", 1280, 720, 640, 360},
        {"half", 3840, 2160, 1920, 1080},   {"half", 7680, 4320, 1920, 1080}, {"640x360", 3840, 2160, 640, 360},
        {"1920x1080", 320, 240, 1920, 1080},
    };
    for (const Case& c : cases) {
        AddonSettings s;
        ASSERT_TRUE(parseSize(c.size, s));
        const PictureSize p = pictureSize(s, c.areaWidth, c.areaHeight);
        EXPECT_EQ(p.width, c.width) << c.size << " over " << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(p.height, c.height) << c.size << " over " << c.areaWidth << "x" << c.areaHeight;
    }
}

}  // namespace
}  // namespace glimmerdot::kodi
