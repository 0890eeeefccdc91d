// A log of what the add-on did, one line per event, for tests: written
// only when the environment names a file (GLIMMERDOT_KODI_LOG=PATH).
//
//   start CHANNELS RATE BITS SONGNAME   Kodi started the add-on
//   size WIDTH HEIGHT                   the picture's size
//   audio VALUES V1 .. V16              the first block of audio: its
//                                       size and first values as 16 bits
//   title TEXT                          what the plug-in is told to show
//   frame N MD5                         frame N of this start, drawn; the
//                                       MD5 of its RGB bytes
//                                       (host::rgbDigest)
//   held N                              Kodi asked N times in a row for
//                                       a picture and there was nothing
//                                       new (logged every 100)
//   stop DRAWN                          Kodi stopped it
//   cost ...                            per-frame costs (Visualization)
//
// Lines are appended and flushed one by one, so a reader sees each as it
// comes; any thread may write.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace glimmerdot::kodi {

constexpr const char* frameLogVariable = "GLIMMERDOT_KODI_LOG";

class FrameLog {
public:
    // Opens the file the environment names, if it does.
    FrameLog();
    explicit FrameLog(const std::string& path);
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    bool on() const { return file_ != nullptr; }
    void write(const std::string& line);

private:
    std::mutex lock_;
    std::FILE* file_ = nullptr;
};

}  // namespace glimmerdot::kodi
