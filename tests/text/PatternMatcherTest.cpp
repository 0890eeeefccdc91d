#include <gtest/gtest.h>

#include "text/PatternMatcher.h"

namespace glimmerdot {
namespace {

TEST(SameLetter, FoldsOnlyAsciiLetters) {
    struct Case {
        char a, b;
        bool equal;
    };
    const Case cases[] = {
        {'a', 'a', true},    {'a', 'A', true},   {'Z', 'z', true},    {'a', 'b', false},
        {'@', '`', false},   {'[', '{', false},  {'^', '~', false},   {'\xc4', '\xe4', false},
        {'\xe4', '\xe4', true}, {'\0', '\0', true}, {'\0', ' ', false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(sameLetter(k.a, k.b), k.equal) << int(k.a) << " " << int(k.b);
        EXPECT_EQ(sameLetter(k.b, k.a), k.equal) << int(k.b) << " " << int(k.a);
    }
}

TEST(MatchPattern, Examples) {
    struct Case {
        char prev;
        const char* word;
        size_t position;
        const char* pattern;
        bool matches;
    };
    const char* consonantThenEY = "*ba[bcdfghjklmnprstvwxz][ey]*";
    const Case cases[] = {
        // "*" first: any preceding character or none.
        {'a', "abc", 1, "*b*", true},
        {'\0', "b", 0, "*b*", true},
        {'\xff', "xb", 1, "*b*", true},
        // The second element is the current letter itself.
        {'a', "abc", 2, "*b*", false},
        {'\0', "abc", 0, "*b*", false},
        // A class first tests the preceding character; NUL is in no class.
        {'a', "face", 2, "[aiueo]ce*", true},
        {'n', "once", 2, "[aiueo]ce*", false},
        {'\0', "ce", 0, "[aiueo]ce*", false},
        {'A', "fAce", 2, "[aiueo]ce*", true},
        // "<" needs the word start; a pattern without a final "*" needs the word end.
        {'\0', "to", 0, "<to", true},
        {'\0', "toe", 0, "<to", false},
        {'\0', "TO", 0, "<to", true},
        {'o', "oto", 1, "<to", false},
        {'a', "amy", 1, "*my", true},
        {'\0', "myth", 0, "*my", false},
        {'\0', "myth", 0, "*my*", true},
        {'\0', "m", 0, "*my*", false},
        // A letter first tests the preceding character, in either case.
        {'o', "oops", 1, "oo*", true},
        {'O', "Oops", 1, "oo*", true},
        {'a', "aops", 1, "oo*", false},
        {'\0', "oops", 0, "oo*", false},
        {'\0', "bye", 0, "*bye", true},
        {'\0', "byes", 0, "*bye", false},
        {'\0', "by", 0, "*bye", false},
        // Case never matters for letters, also inside classes.
        {'\0', "BAKE", 0, consonantThenEY, true},
        {'\0', "baby", 0, consonantThenEY, true},
        {'\0', "bay", 0, consonantThenEY, false},
        {'\0', "bak", 0, consonantThenEY, false},
        {'\0', "ba", 0, consonantThenEY, false},
        // A class at the word's end fails; "*" after the last letter matches.
        {'\0', "c", 0, "*c[iy]*", false},
        {'\0', "c", 0, "*c*", true},
        {'x', "xa", 1, "*a", true},
        {'x', "xab", 1, "*a", false},
        // Bytes above 127 are no letters: they equal only themselves.
        {'\0', "\xe9", 0, "*\xc9*", false},
        {'\0', "\xe9", 0, "*\xe9", true},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(matchPattern(k.prev, k.word, k.position, k.pattern), k.matches)
            << k.pattern << " at " << k.position << " of " << k.word << " after " << int(k.prev);
    }
}

}  // namespace
}  // namespace glimmerdot
