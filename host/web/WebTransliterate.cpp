// Track names in the browser: the page romanises them before they reach
// the module (with an npm transliterator, in place of ICU, which the web
// build leaves out), so what is left here is to keep the stroke font's
// printable ASCII: a control character becomes a blank, any other
// character outside it one '?'.
#include "host/media/Transliterate.h"

namespace glimmerdot::host {

std::string transliterateToAscii(const std::string& utf8) {
    std::string out;
    for (const char c : utf8) {
        const unsigned byte = static_cast<unsigned char>(c);
        const bool continuation = (byte & 0xC0u) == 0x80u;
        if (byte >= 32 && byte < 127) {
            out.push_back(c);
        } else if (byte < 128) {
            out.push_back(' ');
        } else if (!continuation) {
            out.push_back('?');
        }
    }
    return out;
}

}  // namespace glimmerdot::host
