#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/Transliterate.h"

namespace glimmerdot {
namespace {

std::string describe(const GlyphCodeList& codes) {
    std::string out;
    for (const GlyphCode& c : codes) {
        out += std::to_string(c.row) + ":" + std::to_string(int(static_cast<unsigned char>(c.key))) + " ";
    }
    return out;
}

GlyphCodeList transliterated(const std::string& text) {
    GlyphCodeList codes;
    transliterate(text.c_str(), codes);
    return codes;
}

// Rows: 0 A, 1 K, 2 S, 3 T, 4 N, 5 H, 6 M, 7 Y, 8 R, 10 marks, 11 literal.
TEST(Transliterate, ExamplesGiveTheirRowsAndKeys) {
    struct Case {
        const char* text;
        GlyphCodeList codes;
    };
    const Case cases[] = {
        // fu, small e, long bar, su: the f row for a before a consonant and e,
        // then the c row for a c between a vowel and e.
        {"face", {{5, 'U'}, {0, 'e'}, {10, '-'}, {2, 'U'}}},
        // q becomes k and ee becomes i: kuin.
        {"Queen", {{1, 'U'}, {0, 'I'}, {4, '\0'}}},
        // The prefix rule drops the g: nome.
        {"Gnome", {{4, 'O'}, {6, 'E'}}},
        // The doubled l is the small tsu; W at the word start takes the o too.
        {"Hello World",
         {{5, 'E'}, {3, 'u'}, {8, 'O'}, {11, ' '}, {0, 'U'}, {8, 'U'}, {8, 'U'}, {3, 'O'}, {10, '"'}}},
        // No "th" after two t: the small tsu, then t and h on their own.
        {"Matthew", {{6, 'A'}, {3, 'u'}, {3, 'O'}, {5, 'E'}, {0, 'U'}}},
        {"oops", {{3, 'u'}, {0, 'O'}, {5, 'U'}, {10, '\''}, {2, 'U'}}},
        // O and o differ in case: no small tsu, the o row for a following o.
        {"Oops", {{0, 'U'}, {10, '-'}, {5, 'U'}, {10, '\''}, {2, 'U'}}},
        {"No.1", {{4, 'O'}, {10, '.'}, {11, '1'}}},
        {"Rock (live)",
         {{8, 'O'}, {1, 'U'}, {11, ' '}, {10, '('}, {8, 'A'}, {0, 'i'}, {5, 'E'}, {10, '"'}, {10, ')'}}},
        {"it's", {{0, 'I'}, {3, 'O'}, {11, '\''}, {2, 'U'}}},
        {"moon", {{6, 'U'}, {10, '-'}, {4, '\0'}}},
        {"Ann", {{0, 'A'}, {3, 'u'}, {4, '\0'}}},
        // "th" becomes s: se.
        {"the end", {{2, 'E'}, {11, ' '}, {0, 'E'}, {4, '\0'}, {3, 'O'}, {10, '"'}}},
        // The word who has its own row: fu and the long bar.
        {"who", {{5, 'U'}, {10, '-'}}},
        {"Who?", {{5, 'U'}, {10, '-'}, {11, '?'}}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(transliterated(k.text), k.codes) << k.text << ": " << describe(transliterated(k.text));
    }
}

TEST(Transliterate, WordRulesRunPrefixSuffixInfixInThatOrder) {
    struct Case {
        const char* text;
        GlyphCodeList codes;
    };
    const Case cases[] = {
        // kn becomes n in either case, then the n row for "nigh": na, small i; then to.
        {"Knight", {{4, 'A'}, {0, 'i'}, {3, 'O'}}},
        // The suffix "gue" goes before the infix "ea" makes lig: ri, ku and the voicing mark.
        {"league", {{8, 'I'}, {1, 'U'}, {10, '"'}}},
        // sch at the start becomes sk: su, ku.
        {"sch", {{2, 'U'}, {1, 'U'}}},
        // "cck" holds no "ck" for this scan: the doubled c, then c and k.
        {"cck", {{3, 'u'}, {1, 'U'}, {1, 'U'}}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(transliterated(k.text), k.codes) << k.text << ": " << describe(transliterated(k.text));
    }
}

TEST(Transliterate, AnchoredRowsStillMatchAfterADoubledFirstLetter) {
    // prevChar stays NUL over the small tsu, so "<to" takes the second t.
    EXPECT_EQ(transliterated("tto"), (GlyphCodeList{{3, 'u'}, {3, 'U'}}));
    // T and t differ in case: T alone is to, then "<to" fails after the T
    // and the t row for a following vowel reads to again.
    EXPECT_EQ(transliterated("Tto"), (GlyphCodeList{{3, 'O'}, {3, 'O'}}));
}

TEST(Transliterate, NonLettersPassThroughAndSplitWords) {
    // Bytes above 127, line feeds, digits and spaces become literal codes;
    // only , . ( ) become marks.
    EXPECT_EQ(transliterated("\xe9t\xe9"), (GlyphCodeList{{11, '\xe9'}, {3, 'O'}, {11, '\xe9'}}));
    EXPECT_EQ(transliterated("a\nb"), (GlyphCodeList{{0, 'A'}, {11, '\n'}, {5, 'U'}, {10, '"'}}));
    EXPECT_EQ(transliterated(",.()!7 \t\x80\xff"),
              (GlyphCodeList{{10, ','}, {10, '.'}, {10, '('}, {10, ')'}, {11, '!'}, {11, '7'}, {11, ' '}, {11, '\t'},
                             {11, '\x80'}, {11, '\xff'}}));
    EXPECT_TRUE(transliterated("").empty());
    GlyphCodeList codes = {{1, 'A'}};
    transliterate("a", codes);
    EXPECT_EQ(codes, (GlyphCodeList{{1, 'A'}, {0, 'A'}})) << "appends";
}

TEST(Transliterate, AWordAsLongAsTheWholeText) {
    // 1023 a: each equals the next, so 1022 small tsu and a final a.
    const GlyphCodeList codes = transliterated(std::string(1023, 'a'));
    ASSERT_EQ(codes.size(), 1023u);
    EXPECT_EQ(codes.front(), (GlyphCode{3, 'u'}));
    EXPECT_EQ(codes[1021], (GlyphCode{3, 'u'}));
    EXPECT_EQ(codes.back(), (GlyphCode{0, 'A'}));

    // An a and 511 times "ba", 1023 letters: a, then each "ba" is ha and
    // the voicing mark.
    std::string mixed = "a";
    for (int i = 0; i < 511; ++i) {
        mixed += "ba";
    }
    const GlyphCodeList m = transliterated(mixed);
    ASSERT_EQ(m.size(), 1u + 2u * 511u);
    EXPECT_EQ(m[0], (GlyphCode{0, 'A'}));
    EXPECT_EQ(m[1], (GlyphCode{5, 'A'}));
    EXPECT_EQ(m[2], (GlyphCode{10, '"'}));
    EXPECT_EQ(m.back(), (GlyphCode{10, '"'}));
}

TEST(ReplaceInfix, ScansOnceWithoutRestartingAtTheBreakingLetter) {
    struct Case {
        const char* word;
        const char* pattern;
        const char* replacement;
        const char* after;
        bool found;
    };
    const Case cases[] = {
        {"Matthew", "th", "s", "Matthew", false},
        {"pph", "ph", "f", "pph", false},
        {"Philip", "ph", "f", "filip", true},
        {"photograph", "ph", "f", "fotograph", true},  // one occurrence per call
        {"TH", "th", "s", "s", true},
        {"eee", "ee", "i", "ie", true},
        {"etea", "ea", "i", "eti", true},
        {"tch", "tch", "ch", "ch", true},
        {"tc", "tch", "ch", "tc", false},
        {"", "q", "k", "", false},
        {"Quq", "q", "k", "kuq", true},
    };
    for (const Case& k : cases) {
        std::string word = k.word;
        EXPECT_EQ(replaceInfix(word, k.pattern, k.replacement), k.found) << k.word << " / " << k.pattern;
        EXPECT_EQ(word, k.after) << k.word << " / " << k.pattern;
    }
}

TEST(EmitKanaCodes, ReadsPairsAndFillsPlaceholdersFromTheWord) {
    struct Case {
        const char* codeString;
        const char* word;
        size_t position;
        GlyphCodeList codes;
    };
    const Case cases[] = {
        {"K%", "kite", 0, {{1, 'I'}}},
        {"K%", "kate", 2, {{1, 'E'}}},            // the first vowel at or after the position
        {"K~", "KA", 0, {{1, 'a'}}},              // lower case for ~, from an upper-case vowel
        {"HUA~", "fOx", 0, {{5, 'U'}, {0, 'o'}}},
        {"N", "n", 0, {{4, '\0'}}},               // a lone row letter pairs with NUL
        {"HAO\"", "ba", 0, {{5, 'A'}, {10, '"'}}},
        {"HEO'O-SU", "pace", 0, {{5, 'E'}, {10, '\''}, {10, '-'}, {2, 'U'}}},
        {"O%", "ba", 0, {{10, '%'}}},             // placeholders only in kana rows
        {"Z1", "a", 0, {{11, '1'}}},              // other row letters give the literal row
        {"", "a", 0, {}},
    };
    for (const Case& k : cases) {
        GlyphCodeList codes;
        emitKanaCodes(codes, k.word, k.position, k.codeString);
        EXPECT_EQ(codes, k.codes) << k.codeString << " in " << k.word << ": " << describe(codes);
    }
}

TEST(ConvertWord, RewritesTheWordInPlace) {
    std::string word = "Queen";
    GlyphCodeList codes;
    convertWord(word, codes);
    EXPECT_EQ(word, "kuin");
    word = "school";
    codes.clear();
    convertWord(word, codes);
    EXPECT_EQ(word, "skool");
}

}  // namespace
}  // namespace glimmerdot
