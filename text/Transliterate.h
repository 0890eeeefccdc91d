// English text to katakana codes, by prefix, suffix, infix and letter rules.
#pragma once

#include "text/GlyphCode.h"

namespace glimmerdot {

// Appends the codes of a zero-terminated text to `codes`.
void transliterate(const char* text, GlyphCodeList& codes);

}  // namespace glimmerdot
