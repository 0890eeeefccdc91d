// The pattern language of the letter rules: a glob-like string whose
// first element is tested against the character before the current
// position, and whose later elements are tested against the word from the
// current letter on.
//
//   element   as the first element               as a later element
//   *         any preceding character, or none   matches at once
//   <         no preceding character (NUL)       (not used)
//   [chars]   preceding one of the chars         current one of the chars, consumed
//   other c   preceding equals c                 current equals c, consumed
//   end       (a pattern is never empty)         the word must end here
#pragma once

#include <cstddef>

namespace glimmerdot {

// Two characters are equal when identical, or when both are ASCII letters
// that differ only in case. No other folding: bytes above 127 only equal
// themselves.
inline bool sameLetter(char a, char b) {
    const unsigned char x = static_cast<unsigned char>(a);
    const unsigned char y = static_cast<unsigned char>(b);
    if (x == y) {
        return true;
    }
    // Different bytes that agree with bit 5 set differ only in that bit;
    // they are one letter in two cases exactly when that is a letter.
    const unsigned char lower = static_cast<unsigned char>(x | 0x20);
    return lower == static_cast<unsigned char>(y | 0x20) && lower >= 'a' && lower <= 'z';
}

// Tests a pattern at `position` of the zero-terminated `word`; prevChar is
// the character before it (NUL at the start of a word). Reads the word only
// up to the pattern's end or its first later "*".
bool matchPattern(char prevChar, const char* word, size_t position, const char* pattern);

}  // namespace glimmerdot
