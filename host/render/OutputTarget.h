// Where a render goes: the output kind chosen by the target's name, and
// the temporary file beside the target that is renamed into place only
// when the render is complete. A finished render is never thrown away:
// when it cannot be put in place, it stays where it was written and the
// error says where that is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimmerdot::host {

// The four containers take yuv420p video in the codecs of VideoCodec.h
// and sound (MP4 and MOV: AAC, MKV: FLAC, WebM: Opus; or the source's
// stream copied).
enum class OutputKind {
    Mp4,
    Mov,
    Mkv,
    Webm,
    PngSequence,  // a pattern such as frames/%05d.png, no audio
    Y4mStream,    // "-": YUV4MPEG2 on standard output, no audio
    Y4mFile,      // a .y4m file: the same stream, put in place as any file is
};

// The kind for a target name; throws HostError naming the target when no
// kind fits.
OutputKind outputKindFor(const std::string& target);

// The kind's name in messages and help: "MP4", "MOV", "MKV", "WebM",
// "PNG sequence", "Y4M stream", "Y4M file". It names no codec: those
// follow --codec and --audio.
const char* describe(OutputKind kind);
bool isYuv420(OutputKind kind);
bool hasAudio(OutputKind kind);
bool isY4m(OutputKind kind);

// The longest name (in bytes) the folder takes; for a folder that does
// not exist yet, that of the nearest one above it that does.
size_t folderNameLimit(const std::string& directory);

// Refuses (HostError naming the target) an output path any part of which
// is longer than its folder takes: each folder's name, the file's name,
// and for a PNG sequence the name of its frame `lastFrame`.
void checkNameLengths(const std::string& target, OutputKind kind, int64_t lastFrame);

// The file name of frame `number` of a PNG pattern (printf style, one
// integer conversion).
std::string patternFileName(const std::string& pattern, int64_t number);

// Refuses (HostError naming the target) an output that is the input file
// itself, also through a symbolic or hard link; for a Y4M stream, a
// standard output redirected into the input. Nothing may have started:
// a replaced input would be lost.
void checkOutputIsNotInput(const std::string& target, OutputKind kind, const std::string& input);

// The system calls that put a finished output in place. Tests replace
// them to act as filesystems that refuse some of them.
struct PlacementCalls {
    int (*renameNoReplace)(const char* from, const char* to);
    int (*rename)(const char* from, const char* to);
    int (*link)(const char* from, const char* to);
    int (*fsync)(int descriptor);
    int (*syncfs)(int descriptor);
};
const PlacementCalls& systemPlacementCalls();

// The files of a render in progress. For a single file: one temporary
// file in the target's directory. For a PNG sequence: a temporary
// directory beside the frames. The target's folders that do not exist
// are made. Nothing is left behind unless commit() ran: the destructor
// removes what was made, the folders made for it too.
class OutputFiles {
public:
    // Checks the target (refusing an existing one unless overwrite, and
    // names too long for their folder), makes its missing folders and
    // creates the temporary file or directory; throws HostError.
    OutputFiles(const std::string& target, OutputKind kind, bool overwrite, int64_t expectedFrames,
                const PlacementCalls& calls = systemPlacementCalls());
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // What the muxer writes to: the temporary file, the temporary pattern,
    // or "pipe:1" for a stream.
    const std::string& muxerPath() const { return muxerPath_; }

    // Syncs the finished output and moves it into place, a PNG sequence
    // as a whole; frames is the number of PNG files written. A file's
    // temporaries that earlier renders of the same output kept are
    // removed; with -y, the frames of an earlier, longer sequence of the
    // same pattern too. Throws HostError when that fails; whatever was not
    // put in place is then kept, and the error says where.
    void commit(int64_t frames);
    // Removes whatever temporary files exist now. Safe to call from the
    // interrupt path more than once.
    void discard();

private:
    void makeFolders(const std::string& directory);
    void removeMadeFolders();
    void removeTemporary();
    void removeKeptTemporaries();
    void commitSequence(int64_t frames);
    [[noreturn]] void keep(const std::string& subject, const std::string& reason);

    PlacementCalls calls_;
    std::string target_;
    OutputKind kind_;
    bool overwrite_;
    std::string muxerPath_;
    std::string temporary_;  // the file or the directory
    std::string temporaryPrefix_;  // a file's temporary name up to its random part
    int64_t temporaryMadeAt_ = 0;  // when it was made, in nanoseconds of the system clock
    int lock_ = -1;  // the temporary file, open and locked while this render owns it
    std::vector<std::string> madeFolders_;  // outermost first
    bool committed_ = false;
};

}  // namespace glimmerdot::host
