// The thread setting; the pool itself is in one file per platform.
#include <algorithm>
#include <cstdlib>

#include "core/BandPool.h"

namespace glimmerdot {

int32_t renderThreadsFor(int32_t setting) {
    if (setting >= 1) {
        return std::min(setting, maxRenderThreads);
    }
    return std::clamp(machineThreads(), 1, defaultRenderThreads);
}

int32_t threadSettingFromEnvironment() {
    const char* text = std::getenv("GLIMMERDOT_THREADS");
    if (text == nullptr) {
        return 0;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || value < 1) {
        return 0;
    }
    return int32_t(std::min<long>(value, maxRenderThreads));
}

}  // namespace glimmerdot
