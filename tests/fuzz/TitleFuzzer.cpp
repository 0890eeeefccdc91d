// Fuzzes the hosts' handling of tag text: any bytes as artist, title and
// file name (split at the first two zero bytes) must give a display
// string of printable ASCII whose two lines, as the plug-in splits them,
// fit titleLineLimit, and a window title of valid UTF-8 without control
// or format characters.
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/media/TrackQuery.h"
#include "host/media/Transliterate.h"
#include "tests/fuzz/FuzzChecks.h"

namespace {

using glimmerdot::fuzzCheck;

void checkAsciiLines(const std::string& display) {
    for (const char c : display) {
        fuzzCheck(c >= 32 && c < 127, "the display string is printable ASCII");
    }
    const size_t at = display.find(" / ");
    const size_t first = at == std::string::npos ? display.size() : at;
    fuzzCheck(first <= glimmerdot::host::titleLineLimit, "the first line fits");
    if (at != std::string::npos) {
        fuzzCheck(display.size() - at - 3 <= glimmerdot::host::titleLineLimit, "the second line fits");
    }
}

void checkWindowTitle(const std::string& shown) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(shown);
    std::string back;
    text.toUTF8String(back);
    fuzzCheck(back == shown, "the window title is valid UTF-8");
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const int8_t type = u_charType(text.char32At(i));
        fuzzCheck(type != U_CONTROL_CHAR && type != U_FORMAT_CHAR, "no control or format characters in the window title");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t a = bytes.find('\0');
    const size_t b = a == std::string::npos ? std::string::npos : bytes.find('\0', a + 1);
    const std::string artist = a == std::string::npos ? "" : bytes.substr(0, a);
    const std::string title = a == std::string::npos ? bytes : bytes.substr(a + 1, b == std::string::npos ? b : b - a - 1);
    const std::string path = b == std::string::npos ? "x.flac" : bytes.substr(b + 1);
    checkAsciiLines(glimmerdot::host::displayStringFor(artist, title, path));
    const std::string ascii = glimmerdot::host::transliterateToAscii(bytes);
    for (const char c : ascii) {
        fuzzCheck(c >= 32 && c < 127, "the transliteration is printable ASCII");
    }
    checkWindowTitle(glimmerdot::host::displayableUtf8(bytes));
    return 0;
}
