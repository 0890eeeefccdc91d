// The HostQuery of the Linux hosts.
#include "host/media/TrackQuery.h"

#include <cstring>

#include "host/media/Transliterate.h"

namespace glimmerdot::host {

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
    char* copy = new char[details_.displayString.size() + 1];
    std::memcpy(copy, details_.displayString.c_str(), details_.displayString.size() + 1);
    ++stringsOut_;
    return copy;
}

void TrackQuery::freeString(const char* text) {
    if (text != nullptr) {
        delete[] text;
        --stringsOut_;
    }
}

std::string displayStringFor(const std::string& artist, const std::string& title, const std::string& path) {
    std::string name = title;
    if (name.empty()) {
        const size_t slash = path.find_last_of('/');
        name = slash == std::string::npos ? path : path.substr(slash + 1);
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos && dot > 0) {
            name.erase(dot);
        }
    }
    const std::string text = artist.empty() ? name : artist + " / " + name;
    return transliterateToAscii(text);
}

}  // namespace glimmerdot::host
