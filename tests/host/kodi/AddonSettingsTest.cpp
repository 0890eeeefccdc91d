// The add-on's settings as Kodi holds them, read into what the plug-in is
// driven with, and the size of the picture for an area.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "host/kodi/AddonSettings.h"

namespace glimmerdot::kodi {
namespace {

// Settings as Kodi gives them: what the table holds, else the fallback
// (for texts, "").
SettingSource table(const std::map<std::string, std::string>& values) {
    // Each function holds its own copy of the table, so the source stays usable after the map
    // passed in is gone.
    SettingSource s;
    s.text = [values](const char* name) {
        auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    };
    // Only the exact text "true" is on; any other text in the table, "True" or "1" for example, is
    // off.
    s.flag = [values](const char* name, bool fallback) {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second == "true";
    };
    // Text that doesn't start with a number makes std::stoi throw, so the tests give numeric rows
    // numbers only, out of range or not.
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

// With an empty table the texts come back as "" and the other kinds as whatever fallback
// readSettings passes. So this checks those fallbacks as well as the reading of an empty text as
// the default.
TEST(AddonSettings, DefaultsAreRendersDefaults) {
    const AddonSettings s = readSettings(table({}));
    EXPECT_EQ(s.fps.numerator, 30);
    EXPECT_EQ(s.fps.denominator, 1);
    EXPECT_EQ(s.size, SizeChoice::Area);
    EXPECT_TRUE(host::sameSettings(s.panel, host::PanelSettings{}));
    EXPECT_EQ(s.pictureThreads, 0);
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
                                                {"zoom", "reverse"},
                                                {"picture-threads", "3"}}));
    EXPECT_EQ(s.fps.numerator, 60);
    EXPECT_EQ(s.size, SizeChoice::Fixed);
    EXPECT_EQ(s.fixedWidth, 1280);
    EXPECT_EQ(s.fixedHeight, 720);
    // The values go by position, in the order of the rows from machine-speed to zoom: fast, no
    // track info, japanese, static, no effects, 0.65, reverse. Reordering the struct's fields
    // would change what is expected here.
    const host::PanelSettings expected{true, false, true, true, false, 0.65, true};
    EXPECT_TRUE(host::sameSettings(s.panel, expected));
    EXPECT_EQ(s.pictureThreads, 3);
}

TEST(AddonSettings, ValuesOutOfRangeFallBack) {
    struct Case {
        const char* name;
        const char* value;
    };
    // One bad value at a time, with all other rows unset, so the result must equal the defaults
    // throughout. Bad values are replaced, not moved to the nearest limit: an fps of 241 gives 30.
    // Case counts as well, so "Fast" is refused although "fast" is a value.
    for (const Case& c : {Case{"fps", "0"}, Case{"fps", "241"}, Case{"size", "huge"}, Case{"zoom-speed", "1.5"},
                          Case{"zoom-speed", "-0.1"}, Case{"machine-speed", "Fast"}, Case{"language", "french"}}) {
        const AddonSettings s = readSettings(table({{c.name, c.value}}));
        EXPECT_EQ(s.fps.numerator, 30) << c.name << "=" << c.value;
        EXPECT_EQ(s.size, SizeChoice::Area) << c.name << "=" << c.value;
        EXPECT_TRUE(host::sameSettings(s.panel, host::PanelSettings{})) << c.name << "=" << c.value;
    }
    // The thread count is held to its range.
    EXPECT_EQ(readSettings(table({{"picture-threads", "-2"}})).pictureThreads, 0);
    // Unlike the rows above, the count is clamped: -2 becomes 0 and 500 becomes the maximum.
    EXPECT_EQ(readSettings(table({{"picture-threads", "500"}})).pictureThreads, host::maxPictureThreads);
}

// A file that can't be opened fails the test here and gives an empty text, so the searches that
// follow find nothing. EXPECT is used because ASSERT needs a function returning void.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The add-on's settings.xml and its English strings offer the rows of the
// hosts' table of settings: each under render's name, of the row's kind,
// with its default, values and range, titled and described as the table
// says.
TEST(AddonSettings, ResourcesOfferTheTableOfSettings) {
    // The path is joined from adjacent string literals, so the macro must expand to a quoted
    // literal.
    const std::string xml = fileText(GLIMMERDOT_KODI_RESOURCES "/settings.xml");
    const std::string po = fileText(GLIMMERDOT_KODI_RESOURCES "/language/resource.language.en_gb/strings.po");
    // The English text of a string id.
    const auto text = [&po](const std::string& id) {
        std::smatch m;
        // The msgid has to stand on the line right after its msgctxt and fit on one line. An id
        // that isn't found gives a text naming it, so the comparison that fails shows which string
        // is absent.
        const std::regex entry("msgctxt \"#" + id + "\"\nmsgid \"([^\n]*)\"");
        return std::regex_search(po, m, entry) ? m[1].str() : "(no string " + id + ")";
    };
    const host::PanelSettings defaults;
    for (const host::SettingRow& row : host::settingRows()) {
        // Adds the row's name to each failure inside the loop, which otherwise wouldn't tell which
        // setting it was about.
        SCOPED_TRACE(row.name);
        std::smatch m;
        // The attributes must come in the order id, type, label, help. [^] also matches line
        // breaks, and the lazy *? stops at the first closing tag; a greedy match would run on into
        // later settings and could find their defaults. The row's name goes in unescaped, so it
        // must hold no regex characters.
        const std::regex setting("<setting id=\"" + std::string(row.name) +
                                 "\" type=\"(\\w+)\" label=\"(\\d+)\" help=\"(\\d+)\">([^]*?)</setting>");
        // A setting that isn't found ends the whole test, so the rows after it go unchecked until
        // it is there.
        ASSERT_TRUE(std::regex_search(xml, m, setting));
        // Copied to a string of its own because the matches below keep iterators into the text
        // they searched.
        const std::string type = m[1], body = m[4];
        EXPECT_EQ(text(m[2]), row.label);
        EXPECT_EQ(text(m[3]), row.description);
        std::smatch d;
        ASSERT_TRUE(std::regex_search(body, d, std::regex("<default>([^<]*)</default>")));
        const std::string fallback = d[1];
        switch (row.kind) {
        case host::SettingKind::Choice: {
            EXPECT_EQ(type, "string");
            // choiceOf gives the position of the default among the row's two values, and the XML
            // must name the value at that position.
            EXPECT_EQ(fallback, row.values[host::choiceOf(row, defaults)]);
            for (size_t v = 0; v < 2; ++v) {
                std::smatch o;
                const std::regex option("<option label=\"(\\d+)\">" + std::string(row.values[v]) + "</option>");
                ASSERT_TRUE(std::regex_search(body, o, option)) << row.values[v];
                EXPECT_EQ(text(o[1]), row.valueTexts[v]);
            }
            break;
        }
        case host::SettingKind::Switch:
            EXPECT_EQ(type, "boolean");
            // setBy is the choice that stands for "on". If it is 1 and the defaults give 1, the
            // XML must say "true"; if they give 0, "false".
            EXPECT_EQ(fallback, host::choiceOf(row, defaults) == row.setBy ? "true" : "false");
            break;
        case host::SettingKind::Fraction:
        case host::SettingKind::Count: {
            EXPECT_EQ(type, row.kind == host::SettingKind::Count ? "integer" : "number");
            // A count's default is always 0 here, since fractionOf is asked for fractions only.
            // Comparing as numbers lets the XML write 0.5 or 0.50.
            EXPECT_EQ(std::stod(fallback), row.kind == host::SettingKind::Count ? 0.0 : host::fractionOf(row, defaults));
            std::smatch low, high;
            ASSERT_TRUE(std::regex_search(body, low, std::regex("<minimum>([^<]*)</minimum>")));
            ASSERT_TRUE(std::regex_search(body, high, std::regex("<maximum>([^<]*)</maximum>")));
            // The limits in the XML must equal the row's, so that the settings dialog and the
            // table allow the same range.
            EXPECT_EQ(std::stod(low[1]), row.low);
            EXPECT_EQ(std::stod(high[1]), row.high);
            break;
        }
        }
    }
}

TEST(AddonSettings, SizesTheSettingsTake) {
    struct Case {
        const char* text;
        bool taken;
    };
    // Both ends of the range are taken, 16 and 8192, and the values just outside, 15 and 8193, are
    // refused. The whole text has to match: a missing number or a trailing "x" is refused, and so
    // is an empty text.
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
    // An area larger than 1920x1080 is scaled down to fit with its shape kept: 2560x1600 takes the
    // smaller of 0.75 and 0.675, giving 1728x1080. For 1080x1920 the width comes to 607.5 and 608
    // is expected. No side goes below 16, even at the cost of the shape, so 10x5 gives 16x16.
    // "half" halves first and limits afterwards: 7680x4320 becomes 3840x2160, then 1920x1080. A
    // fixed size ignores the area, even a smaller one.
    const Case cases[] = {
        {"area", 1280, 720, 1280, 720},     {"area", 1920, 1080, 1920, 1080}, {"area", 3840, 2160, 1920, 1080},
        {"area", 2560, 1600, 1728, 1080},   {"area", 2560, 1080, 1920, 810},  {"area", 1080, 1920, 608, 1080},
        {"area", 10, 5, 16, 16},            {"area", 0, 0, 16, 16},           {"half", 1280, 720, 640, 360},
        {"half", 3840, 2160, 1920, 1080},   {"half", 7680, 4320, 1920, 1080}, {"640x360", 3840, 2160, 640, 360},
        {"1920x1080", 320, 240, 1920, 1080},
    };
    for (const Case& c : cases) {
        AddonSettings s;
        // If the text were refused, the size below would be worked out from settings that don't
        // belong to the case, so the test stops here.
        ASSERT_TRUE(parseSize(c.size, s));
        const PictureSize p = pictureSize(s, c.areaWidth, c.areaHeight);
        EXPECT_EQ(p.width, c.width) << c.size << " over " << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(p.height, c.height) << c.size << " over " << c.areaWidth << "x" << c.areaHeight;
    }
}

}  // namespace
}  // namespace glimmerdot::kodi
