// The pattern matcher of the letter rules.
#include "text/PatternMatcher.h"

namespace glimmerdot {

namespace {

// Tests c against the listed characters of a class that starts after its
// "["; points `p` after the "]". NUL is never one of them. A class left
// open runs to the pattern's end.
bool inClass(char c, const char*& p) {
    bool found = false;
    for (; *p != '\0' && *p != ']'; ++p) {
        if (!found && c != '\0' && sameLetter(c, *p)) {
            found = true;
        }
    }
    if (*p == ']') {
        ++p;
    }
    return found;
}

}  // namespace

bool matchPattern(char prevChar, const char* word, size_t position, const char* pattern) {
    const char* p = pattern;
    // The first element looks one character back.
    switch (*p) {
    case '\0':
        return false;
    case '*':
        ++p;
        break;
    case '<':
        if (prevChar != '\0') {
            return false;
        }
        ++p;
        break;
    case '[':
        ++p;
        if (!inClass(prevChar, p)) {
            return false;
        }
        break;
    default:
        if (prevChar == '\0' || !sameLetter(prevChar, *p)) {
            return false;
        }
        ++p;
        break;
    }
    // The later elements read the word from the current letter; a failed
    // comparison at the word's NUL stops the read there.
    const char* w = word + position;
    for (;;) {
        switch (*p) {
        case '\0':
            return *w == '\0';
        case '*':
            return true;
        case '[':
            ++p;
            if (!inClass(*w, p)) {
                return false;
            }
            ++w;
            break;
        default:
            if (*w == '\0' || !sameLetter(*w, *p)) {
                return false;
            }
            ++p;
            ++w;
            break;
        }
    }
}

}  // namespace glimmerdot
