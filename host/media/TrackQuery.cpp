// The HostQuery of the Linux hosts.
#include "host/media/TrackQuery.h"

#include <cstring>

#include "host/media/Transliterate.h"

namespace glimmerdot::host {

// An unknown key or a null argument returns false and leaves `*value` untouched.
bool TrackQuery::getInt(const char* key, int32_t* value) {
    if (key == nullptr || value == nullptr) {
        return false;
    }
    if (std::strcmp(key, queryKeyLength) == 0) {
        *value = details_.lengthMs;
        return true;
    }
    if (std::strcmp(key, queryKeyPosition) == 0) {
        *value = positionMs_;
        return true;
    }
    return false;
}

// The plug-in owns a returned string until freeString; each call hands out
// a fresh copy so that it may keep one across a later lookup.
const char* TrackQuery::getString(const char* key) {
    if (key == nullptr || std::strcmp(key, queryKeyDisplay) != 0) {
        return nullptr;
    }
    // The extra byte holds the terminating zero that c_str() supplies to the copy.
    char* copy = new char[details_.displayString.size() + 1];
    std::memcpy(copy, details_.displayString.c_str(), details_.displayString.size() + 1);
    ++stringsOut_;
    return copy;
}

// Takes only pointers from getString, since delete[] has to match its new[]; null is ignored, so
// stringsOut_ counts only real copies.
void TrackQuery::freeString(const char* text) {
    if (text != nullptr) {
        delete[] text;
        --stringsOut_;
    }
}

namespace {

std::string trimmedBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A leading dot is no extension: ".hidden" stays whole, while "/a/b.tar.gz" gives "b.tar".
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

// Judged after transliteration, so a title of only tabs or zero-width format characters counts as
// blank too.
bool blank(const std::string& utf8) { return trimmedBlanks(transliterateToAscii(utf8)).empty(); }

}  // namespace

// Transliteration only decides what is blank here; the artist and title themselves go out in their
// original UTF-8, untrimmed and uncut.
std::string fullTitleFor(const std::string& artist, const std::string& title, const std::string& path) {
    const std::string name = blank(title) ? fileNameOf(path) : title;
    return blank(artist) ? name : artist + " / " + name;
}

std::string displayStringFor(const std::string& artist, const std::string& title, const std::string& path) {
    std::string name = trimmedBlanks(transliterateToAscii(title));
    if (name.empty()) {
        name = trimmedBlanks(transliterateToAscii(fileNameOf(path)));
    }
    const std::string by = trimmedBlanks(transliterateToAscii(artist));
    const std::string text = by.empty() ? name : by + " / " + name;
    // The lines as the plug-in splits them.
    const size_t at = text.find(" / ");
    // The first separator may lie inside a name: artist "A / B" with title "C" splits into "A" and
    // "B / C".
    if (at == std::string::npos) {
        return shortenedLine(text);
    }
    // Each part is cut on its own, so the separator survives and the result has at most 32 + 3 +
    // 32 = 67 characters.
    return shortenedLine(text.substr(0, at)) + " / " + shortenedLine(text.substr(at + 3));
}

}  // namespace glimmerdot::host
