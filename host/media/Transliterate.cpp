// ICU transliteration of track names to printable ASCII.
//
// The transliterator is built once per process: creating it parses ICU's
// rule tables, which costs far more than transliterating a title.
#include "host/media/Transliterate.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace glimmerdot::host {

namespace {

const icu::Transliterator* romaniser() {
    static std::once_flag once;
    static std::unique_ptr<icu::Transliterator> instance;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        instance.reset(icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            instance.reset();
        }
    });
    return instance.get();
}

}  // namespace

std::string transliterateToAscii(const std::string& utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    if (const icu::Transliterator* t = romaniser()) {
        t->transliterate(text);
    }
    std::string converted;
    text.toUTF8String(converted);

    std::string ascii;
    ascii.reserve(converted.size());
    for (const char c : converted) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            ascii += ' ';
        } else if (byte > 127) {
            // Every byte of a leftover multi-byte character would show as
            // its own fallback box; one '?' per character is enough.
            if ((byte & 0xC0) != 0x80) {
                ascii += '?';
            }
        } else {
            ascii += c;
        }
    }
    return ascii;
}

}  // namespace glimmerdot::host
