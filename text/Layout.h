// Text layout into a StrokeList that fills the unit square.
#pragma once

#include "text/GlyphCode.h"
#include "text/StrokeList.h"

namespace glimmerdot {

// Lays out a zero-terminated string of 8-bit characters (line feed breaks
// the line) and appends its strokes.
void layoutLatinText(const char* text, double spacing, StrokeList& strokes);

// Lays out a list of kana codes ({11, '\n'} breaks the line).
void layoutKanaText(const GlyphCodeList& codes, double spacing, StrokeList& strokes);

}  // namespace glimmerdot
