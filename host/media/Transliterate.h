// Turning track names into the printable ASCII the plug-in's stroke font
// can draw: any script is romanised, accents are dropped.
#pragma once

#include <string>

namespace glimmerdot::host {

// Transliterates UTF-8 text to printable ASCII:
//
// - Format characters (zero-width joiners and spaces, bidirectional
//   marks, soft hyphens) and variation selectors are dropped first, so
//   that they neither split a word nor show as marks.
// - Text with kana in it, or with kanji and no Hangul whose kanji all
//   lie in the Japanese character set, is read as Japanese: its kana and
//   kanji become Hepburn romaji (with kakasi where it was built in), long
//   vowels kept ("toukyou"; the katakana bar as "-": "meri-").
// - Everything else goes through ICU's "Any-Latin; Latin-ASCII", so that
//   "Beyoncé" becomes "Beyonce" and Cyrillic or Greek Latin letters.
// - Control characters become blanks; whatever is still not ASCII then
//   (an emoji, invalid UTF-8) becomes one '?' per grapheme, so that a
//   family emoji of seven code points gives one mark.
std::string transliterateToAscii(const std::string& utf8);

// A title as a window manager can show it: valid UTF-8 (invalid bytes
// become U+FFFD), control characters as blanks, format characters such as
// U+200D dropped. Everything else is kept as it is.
std::string displayableUtf8(const std::string& utf8);

}  // namespace glimmerdot::host
