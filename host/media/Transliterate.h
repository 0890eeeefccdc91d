// Turning track names into the printable ASCII the plug-in's stroke font
// can draw: any script is romanised, accents are dropped.
#pragma once

#include <string>

namespace glimmerdot::host {

// Transliterates UTF-8 text with ICU's "Any-Latin; Latin-ASCII", so that
// "Beyoncé" becomes "Beyonce" and kana, kanji or Cyrillic become Latin
// letters. Control characters become blanks; whatever is still outside
// 32..126 afterwards (an emoji, invalid UTF-8) becomes '?'.
std::string transliterateToAscii(const std::string& utf8);

}  // namespace glimmerdot::host
