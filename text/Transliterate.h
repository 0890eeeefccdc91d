// English text to katakana codes, by prefix, suffix, infix and letter rules.
//
// A word is a run of ASCII letters. It is rewritten by the rules on its
// start, its end and its letter groups, then converted from left to right:
// a letter equal to the next one (same case) gives the small tsu, every
// other letter the codes of the first row of its table that matches.
// The characters , . ( ) become kana marks; every other character that is
// not a letter (spaces, digits, line feeds, bytes above 127) passes through
// as a literal code, drawn as a Latin glyph.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/GlyphCode.h"

namespace glimmerdot {

// Appends the codes of a zero-terminated text to `codes`.
void transliterate(const char* text, GlyphCodeList& codes);

// Rewrites one word in place (prefix, suffix, then infix rules) and
// appends its codes.
void convertWord(std::string& word, GlyphCodeList& codes);

// Replaces one occurrence of `pattern` in `word`, ignoring case, and
// reports whether it found one. The scan never restarts an occurrence at
// the letter that broke a partial match, so "th" is not found in "tth".
bool replaceInfix(std::string& word, std::string_view pattern, std::string_view replacement);

// Appends the codes of one kana code string. The keys % and ~ of a kana
// row become the first vowel of `word` at or after `position`, in upper
// and in lower case; a string of odd length ends in a row with key NUL.
void emitKanaCodes(GlyphCodeList& codes, std::string_view word, size_t position, std::string_view codeString);

}  // namespace glimmerdot
