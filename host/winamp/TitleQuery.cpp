// Answers to the plug-in's three lookups.
#include "host/winamp/TitleQuery.h"

#include <cstring>

namespace glimmerdot::winamp {

bool TitleQuery::getInt(const char* key, int32_t* value) {
    if (key == nullptr || value == nullptr) {
        return false;
    }
    const std::optional<int32_t>& known = std::strcmp(key, queryKeyLength) == 0     ? lengthMs_
                                          : std::strcmp(key, queryKeyPosition) == 0 ? positionMs_
                                                                                     : std::nullopt;
    if (!known) {
        return false;
    }
    *value = *known;
    return true;
}

// Each call hands out a copy of its own, which the plug-in gives back.
const char* TitleQuery::getString(const char* key) {
    if (key == nullptr || std::strcmp(key, queryKeyDisplay) != 0) {
        return nullptr;
    }
    char* copy = new char[display_.size() + 1];
    std::memcpy(copy, display_.c_str(), display_.size() + 1);
    ++stringsOut_;
    return copy;
}

void TitleQuery::freeString(const char* text) {
    if (text != nullptr) {
        delete[] text;
        --stringsOut_;
    }
}

}  // namespace glimmerdot::winamp
