// Track names become printable ASCII for the stroke font.
#include <gtest/gtest.h>

#include <string>

#include "host/media/Transliterate.h"

namespace glimmerdot::host {
namespace {

bool printableAscii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
            return false;
        }
    }
    return true;
}

TEST(Transliterate, RomanisesAndDropsAccents) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"Beyonc\xC3\xA9", "Beyonce"},                           // Beyoncé
        {"Sigur R\xC3\xB3s / \xC3\x81g\xC3\xA6tis", "Sigur Ros / Agaetis"},  // Sigur Rós / Ágætis
        {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "Moskva"},     // Москва
        {"\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89", "sakura"},                 // さくら
        {"\xE3\x82\xB5\xE3\x82\xAF\xE3\x83\xA9", "sakura"},                 // サクラ
        {"plain ASCII stays", "plain ASCII stays"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transliterateToAscii(c.input), c.expected) << c.input;
    }
}

TEST(Transliterate, KanjiBecomeLatinLetters) {
    const std::string tokyo = transliterateToAscii("\xE6\x9D\xB1\xE4\xBA\xAC");  // 東京
    EXPECT_FALSE(tokyo.empty());
    EXPECT_TRUE(printableAscii(tokyo)) << tokyo;
    EXPECT_NE(tokyo.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << tokyo;
}

TEST(Transliterate, LeftoversBecomeOneMarkEach) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"tab\there", "tab here"},
        {"line\nbreak", "line break"},
        {"smile \xF0\x9F\x98\x80!", "smile ?!"},  // an emoji has no Latin form
        {std::string("bad \xFF\xFE byte"), "bad ?? byte"},
    };
    for (const Case& c : cases) {
        const std::string out = transliterateToAscii(c.input);
        EXPECT_EQ(out, c.expected);
        EXPECT_TRUE(printableAscii(out));
    }
}

}  // namespace
}  // namespace glimmerdot::host
