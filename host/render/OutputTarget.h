// Where a render goes: the output kind chosen by the target's name, and
// the temporary file beside the target that is renamed into place only
// when the render is complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimmerdot::host {

enum class OutputKind {
    Mp4,          // H.264 yuv420p with AAC
    Mov,          // H.264 yuv420p with AAC
    Mkv,          // H.264 yuv420p with FLAC
    Webm,         // VP9 yuv420p with Opus
    PngSequence,  // a pattern such as frames/%05d.png, no audio
    Y4mStream,    // "-": YUV4MPEG2 on standard output, no audio
};

// The kind for a target name; throws HostError naming the target when no
// kind fits.
OutputKind outputKindFor(const std::string& target);

const char* describe(OutputKind kind);
bool isYuv420(OutputKind kind);
bool hasAudio(OutputKind kind);

// The file name of frame `number` of a PNG pattern (printf style, one
// integer conversion).
std::string patternFileName(const std::string& pattern, int64_t number);

// The files of a render in progress. For a single file: one temporary
// file in the target's directory. For a PNG sequence: a temporary
// directory beside the frames. Nothing is left behind unless commit()
// ran: the destructor removes what was made.
class OutputFiles {
public:
    // Checks the target (refusing an existing one unless overwrite) and
    // creates the temporary file or directory; throws HostError.
    OutputFiles(const std::string& target, OutputKind kind, bool overwrite, int64_t expectedFrames);
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // What the muxer writes to: the temporary file, the temporary pattern,
    // or "pipe:1" for a stream.
    const std::string& muxerPath() const { return muxerPath_; }

    // Moves the finished output into place; frames is the number of PNG
    // files written. Throws HostError.
    void commit(int64_t frames);
    // Removes whatever temporary files exist now. Safe to call from the
    // interrupt path more than once.
    void discard();

private:
    std::string target_;
    OutputKind kind_;
    bool overwrite_;
    std::string muxerPath_;
    std::string temporary_;  // the file or the directory
    bool committed_ = false;
};

}  // namespace glimmerdot::host
