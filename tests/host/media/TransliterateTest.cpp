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
        {"Beyonc\xC2\xAD\xC3\xA9", "Beyonce"},  // a soft hyphen inside is a format character
        {"Zero\xE2\x80\x8Bwidth", "Zerowidth"},  // U+200B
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
        // One mark per grapheme: a family joined by U+200D, a skin tone,
        // a flag, a heart with its variation selector.
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6",
         "?"},
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok", "? ok"},
        {"\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5", "?"},
        {"I \xE2\x9D\xA4\xEF\xB8\x8F you", "I ? you"},
        {"\xC2\xA9\xEF\xB8\x8F 2001", "(C) 2001"},  // a pictograph with a Latin form keeps it
        {"1\xEF\xB8\x8F\xE2\x83\xA3", "1"},        // a keycap: the digit
        {"a\xE2\x80\x8D", "a"},                        // a joiner on its own goes
    };
    for (const Case& c : cases) {
        const std::string out = transliterateToAscii(c.input);
        EXPECT_EQ(out, c.expected);
        EXPECT_TRUE(printableAscii(out));
    }
}

// Kana in the text, or kanji of the Japanese character set, read as
// Japanese in Hepburn romaji: not as Mandarin, and the katakana bar kept
// as "-", which the plug-in's katakana draws as the bar again.
TEST(Transliterate, JapaneseIsReadAsJapanese) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"\xE5\x9D\x82\xE6\x9C\xAC\xE9\xBE\x8D\xE4\xB8\x80", "sakamotoryuuichi"},  // 坂本龍一
        {"\xE3\x83\xA1\xE3\x83\xAA\xE3\x83\xBC", "meri-"},                        // メリー
        {"\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x92\xE3\x83\xBC", "ko-hi-"},        // コーヒー
        {"\xE3\x82\x89\xE3\x83\xBC\xE3\x82\x81\xE3\x82\x93", "ra-men"},        // らーめん
        {"\xE6\x9D\xB1\xE4\xBA\xAC\xE4\xBA\x8B\xE5\xA4\x89", "toukyou jihen"},  // 東京事変
        // Japanese and other scripts side by side.
        {"\xE3\x83\x92\xE3\x82\xAB\xE3\x83\xAB - First Love", "hikaru - First Love"},  // ヒカル
        {"\xD0\x9C\xD0\xBE\xD0\xB9 \xE6\x9D\xB1\xE4\xBA\xAC", "Moj toukyou"},  // Мой 東京
        {"\xE2\x99\xAA\xE3\x83\xA9\xE3\x83\x96\xE2\x99\xAA", "?rabu?"},       // ♪ラブ♪
        // Simplified Chinese lies outside the Japanese set: ICU's pinyin.
        {"\xE5\x91\xA8\xE6\x9D\xB0\xE4\xBC\xA6", "zhou jie lun"},  // 周杰伦
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transliterateToAscii(c.input), c.expected) << c.input;
    }
}

// Half-width kana after a title of another script: kakasi's own reading of
// half-width kana used a byte left from earlier calls (it gave "]ta" for
// ﾝﾀ now and then, after ICU's work had used the stack), so they reach it
// as full-width katakana.
TEST(Transliterate, HalfWidthKanaAfterOtherTitles) {
    EXPECT_EQ(transliterateToAscii("Beyonc\xC3\xA9"), "Beyonce");
    EXPECT_EQ(transliterateToAscii("\xEF\xBE\x9D\xEF\xBE\x80"), "nta");  // ﾝﾀ
    EXPECT_EQ(transliterateToAscii("\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE"), "Kino");  // Кино
    EXPECT_EQ(transliterateToAscii("\xEF\xBD\xB6\xEF\xBD\xB1"), "kaa");  // ｶｱ
    // Voiced and semi-voiced marks joined to their kana: ｶﾞｷﾞ, ﾊﾟﾝ.
    EXPECT_EQ(transliterateToAscii("\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBD\xB7\xEF\xBE\x9E"), "gagi");
    EXPECT_EQ(transliterateToAscii("\xEF\xBE\x8A\xEF\xBE\x9F\xEF\xBE\x9D"), "pan");
}

// What a window manager is given: valid UTF-8 without controls or
// format characters, the rest kept.
TEST(Transliterate, WindowTitlesAreCleanedNotRomanised) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"Bj\xC3\xB6rk \xE6\x9D\xB1\xE4\xBA\xAC", "Bj\xC3\xB6rk \xE6\x9D\xB1\xE4\xBA\xAC"},
        {"a\xE2\x80\x8D" "b", "ab"},
        {"bell\x07 tab\there\nline", "bell  tab here line"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
        {"C1 \xC2\x85 next", "C1   next"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayableUtf8(c.input), c.expected) << c.input;
    }
}

}  // namespace
}  // namespace glimmerdot::host
