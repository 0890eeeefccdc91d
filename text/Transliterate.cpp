// The katakana transliteration: splitting the text into words, the word
// rewrites and the letter loop.
#include "text/Transliterate.h"

#include <cstring>

#include "text/LetterRules.h"
#include "text/PatternMatcher.h"

namespace glimmerdot {

namespace {

constexpr GlyphCode smallTsu{3, 'u'};

bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upperCase(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<char>(u - 32) : c;
}

char lowerCase(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<char>(u + 32) : c;
}

bool isVowel(char c) {
    switch (lowerCase(c)) {
    case 'a': case 'e': case 'i': case 'o': case 'u': return true;
    default: return false;
    }
}

// The row of a row letter in a kana code string; anything else is the
// literal row.
int32_t rowOfLetter(char letter) {
    switch (letter) {
    case 'A': return 0;
    case 'K': return 1;
    case 'S': return 2;
    case 'T': return 3;
    case 'N': return 4;
    case 'H': return 5;
    case 'M': return 6;
    case 'Y': return 7;
    case 'R': return 8;
    case 'O': return marksRow;
    default: return literalRow;
    }
}

// A prefix rule's letters match the word's first letters or their upper
// case; the pattern is lower case.
bool startsWithRule(const std::string& word, std::string_view pattern) {
    if (word.size() < pattern.size()) {
        return false;
    }
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (word[i] != pattern[i] && word[i] != upperCase(pattern[i])) {
            return false;
        }
    }
    return true;
}

bool endsWithRule(const std::string& word, std::string_view pattern) {
    if (word.size() < pattern.size()) {
        return false;
    }
    const size_t start = word.size() - pattern.size();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (!sameLetter(word[start + i], pattern[i])) {
            return false;
        }
    }
    return true;
}

// The letter loop over a rewritten word.
void convertLetters(const std::string& word, GlyphCodeList& codes) {
    const size_t length = word.size();
    size_t position = 0;
    char prevChar = '\0';
    while (position < length) {
        const char letter = word[position];
        // A doubled letter (same case) is the small tsu; prevChar stays, so
        // a rule anchored at the word start still matches after a doubled
        // first letter.
        if (position + 1 < length && word[position + 1] == letter) {
            codes.push_back(smallTsu);
            ++position;
            continue;
        }
        bool matched = false;
        for (const LetterRule& rule : letterRules(letter)) {
            if (matchPattern(prevChar, word.c_str(), position, rule.pattern)) {
                emitKanaCodes(codes, word, position, rule.codes);
                // A row may consume more than its pattern guarantees; never
                // step past the word's end.
                const size_t step = rule.consumed < length - position ? rule.consumed : length - position;
                position += step;
                prevChar = word[position - 1];
                matched = true;
                break;
            }
        }
        if (!matched) {
            codes.push_back({literalRow, letter});
            ++position;
        }
    }
}

}  // namespace

void emitKanaCodes(GlyphCodeList& codes, std::string_view word, size_t position, std::string_view codeString) {
    for (size_t i = 0; i < codeString.size(); i += 2) {
        const int32_t row = rowOfLetter(codeString[i]);
        char key = i + 1 < codeString.size() ? codeString[i + 1] : '\0';
        if (row <= 8 && (key == '%' || key == '~')) {
            // Every rule with a placeholder guarantees a vowel; without one
            // the key stays and draws the fallback glyph.
            for (size_t p = position; p < word.size(); ++p) {
                if (isVowel(word[p])) {
                    key = key == '%' ? upperCase(word[p]) : lowerCase(word[p]);
                    break;
                }
            }
        }
        codes.push_back({row, key});
    }
}

bool replaceInfix(std::string& word, std::string_view pattern, std::string_view replacement) {
    if (pattern.empty()) {
        return false;
    }
    size_t matched = 0;  // letters of the pattern matched so far
    size_t start = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        if (sameLetter(word[i], pattern[matched])) {
            if (matched == 0) {
                start = i;
            }
            if (++matched == pattern.size()) {
                word.replace(start, i + 1 - start, replacement);
                return true;
            }
        } else {
            // The letter that broke the match is not tried as a new start.
            matched = 0;
        }
    }
    return false;
}

void convertWord(std::string& word, GlyphCodeList& codes) {
    for (const WordRule& rule : prefixRules()) {
        if (startsWithRule(word, rule.pattern)) {
            word.replace(0, rule.pattern.size(), rule.replacement);
        }
    }
    for (const WordRule& rule : suffixRules()) {
        if (endsWithRule(word, rule.pattern)) {
            word.replace(word.size() - rule.pattern.size(), rule.pattern.size(), rule.replacement);
        }
    }
    // Every replacement shortens the word or removes a letter that its
    // pattern needs (q, o, y, s), so each rule runs out.
    for (const WordRule& rule : infixRules()) {
        while (replaceInfix(word, rule.pattern, rule.replacement)) {
        }
    }
    convertLetters(word, codes);
}

void transliterate(const char* text, GlyphCodeList& codes) {
    // The longest word is the whole text; reserving it once keeps the
    // letter collection from reallocating.
    std::string word;
    word.reserve(std::strlen(text));
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (isAsciiLetter(c)) {
            word.push_back(*p);
            continue;
        }
        if (!word.empty()) {
            convertWord(word, codes);
            word.clear();
        }
        const bool mark = c == ',' || c == '.' || c == '(' || c == ')';
        codes.push_back({mark ? marksRow : literalRow, *p});
    }
    if (!word.empty()) {
        convertWord(word, codes);
    }
}

}  // namespace glimmerdot
