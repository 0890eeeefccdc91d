// The settings file on disk.
#include "host/winamp/SettingsFile.h"

#include <cstdio>

namespace glimmerdot::winamp {

namespace {

// Finds, reads and replaces the settings file, leaving its text format to parseSettings and
// formatSettings. settingsPath picks the path, which is then passed to readSettingsFile and
// writeSettingsFile. Nothing is cached between calls, so each read sees what is on disk then.
constexpr const char* fileName = "vis_glimmerdot.ini";

bool fileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string settingsPath(HINSTANCE dll) {
    char module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(dll, module, MAX_PATH);
    // A length of MAX_PATH means the path was cut short; as on failure, the bare file name is
    // used, relative to the current directory.
    const std::string beside =
        length > 0 && length < MAX_PATH ? folderOf(module) + "\\" + fileName : std::string(fileName);
    if (fileExists(beside)) {
        return beside;
    }
    char appData[MAX_PATH] = {};
    const DWORD found = GetEnvironmentVariableA("APPDATA", appData, MAX_PATH);
    // With too small a buffer the call returns the size it needs, so MAX_PATH or more means
    // appData holds no usable value.
    if (found == 0 || found >= MAX_PATH) {
        return beside;
    }
    return std::string(appData) + "\\Glimmerdot\\" + fileName;
}

VisSettings readSettingsFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return {};
    }
    std::string text;
    char buffer[4096];
    size_t n = 0;
    // A settings file is small; anything past 64 KiB is not one.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < 65536) {
        text.append(buffer, n);
    }
    std::fclose(file);
    return parseSettings(text);
}

bool writeSettingsFile(const std::string& path, const VisSettings& settings) {
    const std::string folder = folderOf(path);
    if (!folder.empty()) {
        // Creates only the last folder of the path; its parent must exist already.
        CreateDirectoryA(folder.c_str(), nullptr);  // fails harmlessly when it exists
    }
    const std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const std::string text = formatSettings(settings);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It also has to
    // come before the move, which needs the file closed.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace glimmerdot::winamp
