// Placeholder until the stroke fonts are written.
#include "text/Layout.h"

namespace glimmerdot {

void layoutLatinText(const char*, double, StrokeList&) {}

}  // namespace glimmerdot
