// Placeholder until the stroke fonts are written.
#include "text/Layout.h"
#include "text/Transliterate.h"

namespace glimmerdot {

void layoutLatinText(const char*, double, StrokeList&) {}
void layoutKanaText(const GlyphCodeList&, double, StrokeList&) {}
void transliterate(const char*, GlyphCodeList&) {}

}  // namespace glimmerdot
