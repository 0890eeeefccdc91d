// The rule tables of the katakana transliteration: word rewrites on the
// start, the end and letter groups, and one ordered table of letter rules
// per letter a to z.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace glimmerdot {

// A rewrite of letters, both sides lower case.
struct WordRule {
    std::string_view pattern;
    std::string_view replacement;
};

// One row of a letter table. The pattern is in the syntax of matchPattern;
// `consumed` letters (1 to 5) are used up, which may be fewer than the
// pattern looks at. `codes` is a kana code string: pairs of a row letter
// and a key, a final row letter alone pairing with the key NUL.
struct LetterRule {
    const char* pattern = "";
    uint8_t consumed = 1;
    std::string_view codes;
};

// Tried once each, in order, at the start and at the end of a word.
std::span<const WordRule> prefixRules();
std::span<const WordRule> suffixRules();

// Applied in order, each as often as it finds an occurrence.
std::span<const WordRule> infixRules();

// The table of a letter given in lower or upper case; empty for q and for
// anything that is not an ASCII letter. Rows are tried in order; every
// table but q's ends in a row that matches any occurrence of its letter.
std::span<const LetterRule> letterRules(char letter);

}  // namespace glimmerdot
