// Output kinds by name, and the temporary files of a render.
#include "host/render/OutputTarget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/media/AudioSource.h"

namespace glimmerdot::host {

namespace {

std::string lowerExtension(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string ext = name.substr(dot);
    for (char& c : ext) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Counts the integer conversions of a printf pattern, accepting only
// %d with an optional 0 flag and width, and %%.
int patternConversions(const std::string& pattern, bool& valid) {
    int count = 0;
    valid = true;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            continue;
        }
        ++i;
        if (i < pattern.size() && pattern[i] == '%') {
            continue;
        }
        size_t digits = 0;
        while (i < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[i])) && digits < 2) {
            ++i;
            ++digits;
        }
        if (i >= pattern.size() || pattern[i] != 'd') {
            valid = false;
            return count;
        }
        ++count;
    }
    return count;
}

// Files made by mkstemp are private; the finished output gets the mode
// any new file of the user's would get.
void giveUsualMode(int descriptor) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
}

// Renames without replacing unless `replace`; false with errno EEXIST
// when the target appeared meanwhile.
bool moveInto(const std::string& from, const std::string& to, bool replace) {
    if (replace) {
        return ::rename(from.c_str(), to.c_str()) == 0;
    }
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

OutputKind outputKindFor(const std::string& target) {
    if (target == "-") {
        return OutputKind::Y4mStream;
    }
    const std::string ext = lowerExtension(target);
    if (ext == ".mp4") return OutputKind::Mp4;
    if (ext == ".mov") return OutputKind::Mov;
    if (ext == ".mkv") return OutputKind::Mkv;
    if (ext == ".webm") return OutputKind::Webm;
    if (ext == ".png") {
        bool valid = false;
        const int conversions = patternConversions(baseNameOf(target), valid);
        if (!valid || conversions != 1 || patternConversions(directoryOf(target), valid) != 0 || !valid) {
            throw HostError(target, "a PNG sequence needs one frame number in its file name, such as frames/%05d.png");
        }
        return OutputKind::PngSequence;
    }
    throw HostError(target, "unknown output type" + (ext.empty() ? std::string() : " '" + ext + "'") +
                                " (use .mp4, .mov, .mkv, .webm, a pattern such as frames/%05d.png, or - for Y4M)");
}

const char* describe(OutputKind kind) {
    switch (kind) {
    case OutputKind::Mp4: return "MP4 (H.264, AAC)";
    case OutputKind::Mov: return "QuickTime (H.264, AAC)";
    case OutputKind::Mkv: return "Matroska (H.264, FLAC)";
    case OutputKind::Webm: return "WebM (VP9, Opus)";
    case OutputKind::PngSequence: return "PNG sequence";
    case OutputKind::Y4mStream: return "Y4M stream";
    }
    return "";
}

bool isYuv420(OutputKind kind) { return kind != OutputKind::PngSequence; }

bool hasAudio(OutputKind kind) { return kind != OutputKind::PngSequence && kind != OutputKind::Y4mStream; }

std::string patternFileName(const std::string& pattern, int64_t number) {
    // The pattern was checked by outputKindFor: one %d with a width of at
    // most two digits, and %%.
    std::string name;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            name += pattern[i];
            continue;
        }
        ++i;
        if (i < pattern.size() && pattern[i] == '%') {
            name += '%';
            continue;
        }
        const size_t start = i;
        while (i < pattern.size() && pattern[i] != 'd') {
            ++i;
        }
        std::string conversion(1, '%');
        conversion.append(pattern, start, i - start);
        conversion += "lld";
        char digits[64];
        std::snprintf(digits, sizeof digits, conversion.c_str(), static_cast<long long>(number));
        name += digits;
    }
    return name;
}

OutputFiles::OutputFiles(const std::string& target, OutputKind kind, bool overwrite, int64_t expectedFrames)
    : target_(target), kind_(kind), overwrite_(overwrite) {
    if (kind == OutputKind::Y4mStream) {
        muxerPath_ = "pipe:1";
        return;
    }
    const std::string directory = directoryOf(target);
    if (!isDirectory(directory)) {
        struct stat info {};
        if (::stat(directory.c_str(), &info) == 0) {
            throw HostError(target, directory + " is not a directory");
        }
        throw HostError(target, "the directory " + directory + " does not exist");
    }
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        throw HostError(target, "cannot write to the directory " + directory + ": " + std::strerror(errno));
    }

    if (kind == OutputKind::PngSequence) {
        for (int64_t i = 1; i <= std::max<int64_t>(expectedFrames, 1); ++i) {
            const std::string name = patternFileName(target, i);
            if (exists(name) && (!overwrite || isDirectory(name))) {
                throw HostError(name, isDirectory(name) ? "is a directory" : "already exists (use -y to overwrite)");
            }
        }
        std::string pattern = directory + "/.glimmerdot-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw HostError(target, "cannot write to the directory " + directory + ": " + std::strerror(errno));
        }
        temporary_ = pattern;
        muxerPath_ = "file:" + temporary_ + "/" + baseNameOf(target);
        return;
    }

    if (exists(target)) {
        if (isDirectory(target)) {
            throw HostError(target, "is a directory");
        }
        if (!overwrite) {
            throw HostError(target, "already exists (use -y to overwrite)");
        }
    }
    std::string pattern = directory + "/." + baseNameOf(target) + ".XXXXXX";
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        throw HostError(target, "cannot write to the directory " + directory + ": " + std::strerror(errno));
    }
    giveUsualMode(descriptor);
    ::close(descriptor);
    temporary_ = pattern;
    muxerPath_ = "file:" + temporary_;
}

OutputFiles::~OutputFiles() {
    if (!committed_) {
        discard();
    }
}

void OutputFiles::commit(int64_t frames) {
    if (kind_ == OutputKind::Y4mStream) {
        committed_ = true;
        return;
    }
    if (kind_ != OutputKind::PngSequence) {
        if (!moveInto(temporary_, target_, overwrite_)) {
            const int error = errno;
            throw HostError(target_, error == EEXIST ? "appeared during the render; not replaced (use -y)"
                                                     : std::string("cannot be written: ") + std::strerror(error));
        }
        temporary_.clear();
        committed_ = true;
        return;
    }
    const std::string pattern = baseNameOf(target_);
    const std::string directory = directoryOf(target_);
    for (int64_t i = 1; i <= frames; ++i) {
        const std::string name = patternFileName(pattern, i);
        const std::string to = directory + "/" + name;
        if (!moveInto(temporary_ + "/" + name, to, overwrite_)) {
            const int error = errno;
            throw HostError(to, error == EEXIST ? "appeared during the render; not replaced (use -y)"
                                                : std::string("cannot be written: ") + std::strerror(error));
        }
    }
    discard();  // the emptied directory
    committed_ = true;
}

void OutputFiles::discard() {
    if (temporary_.empty()) {
        return;
    }
    if (kind_ == OutputKind::PngSequence) {
        if (DIR* d = ::opendir(temporary_.c_str())) {
            while (const dirent* entry = ::readdir(d)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                    ::unlink((temporary_ + "/" + entry->d_name).c_str());
                }
            }
            ::closedir(d);
        }
        ::rmdir(temporary_.c_str());
    } else {
        ::unlink(temporary_.c_str());
    }
    temporary_.clear();
}

}  // namespace glimmerdot::host
