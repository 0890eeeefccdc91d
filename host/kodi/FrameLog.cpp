/*
 * Appends lines to a log file; with no file named, or one that does not open, file_ stays null and
 * write does nothing.
 */
#include "host/kodi/FrameLog.h"

#include <cstdlib>

namespace glimmerdot::kodi {

FrameLog::FrameLog() {
    const char* path = std::getenv(frameLogVariable);
    if (path != nullptr && *path != '\0') {
        file_ = std::fopen(path, "a");
    }
}

FrameLog::FrameLog(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FrameLog::~FrameLog() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void FrameLog::write(const std::string& line) {
    // Held until the flush, so lines from different threads cannot mix.
    std::lock_guard<std::mutex> hold(lock_);
    if (file_ != nullptr) {
        std::fputs(line.c_str(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }
}

}  // namespace glimmerdot::kodi
