// Output kinds by name, and the temporary files of a render.
#include "host/render/OutputTarget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/media/AudioSource.h"
#include "host/media/Interrupt.h"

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

// Counts the frame numbers of a PNG pattern: %d, or %0Nd for N digits
// with leading zeros (N from 1 to 9); %% is a percent sign. Anything else
// after a % makes the pattern invalid and is left in `bad`: the image
// muxer would number such files differently from their names here.
int patternConversions(const std::string& pattern, std::string& bad) {
    int count = 0;
    bad.clear();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            continue;
        }
        const size_t start = i++;
        if (i < pattern.size() && pattern[i] == '%') {
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i] == '0' && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            i += 2;
        }
        if (i >= pattern.size() || pattern[i] != 'd') {
            // The conversion as written: up to its letter, or to the end.
            size_t end = start + 1;
            while (end < pattern.size() && !std::isalpha(static_cast<unsigned char>(pattern[end])) &&
                   pattern[end] != '%') {
                ++end;
            }
            bad = pattern.substr(start, std::min(end + 1, pattern.size()) - start);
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

int renameNoReplace(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// Errors that say a filesystem does not offer a call at all.
bool unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Why a move failed: the errno, EEXIST when the target appeared
// meanwhile.
struct MoveFailure {
    int error = 0;
};

// Moves without replacing unless `replace`. Where the filesystem refuses
// RENAME_NOREPLACE (NFS, 9p, VirtualBox shared folders and many FUSE
// filesystems answer EINVAL), link and unlink do the same: link refuses
// to replace too, and the name appears complete at once.
MoveFailure moveInto(const PlacementCalls& calls, const std::string& from, const std::string& to, bool replace) {
    if (replace) {
        return {calls.rename(from.c_str(), to.c_str()) == 0 ? 0 : errno};
    }
    if (calls.renameNoReplace(from.c_str(), to.c_str()) == 0) {
        return {};
    }
    if (const int error = errno; !unsupported(error)) {
        return {error};
    }
    if (calls.link(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        if (error != EPERM && !unsupported(error)) {
            return {error};
        }
        // Neither way (exFAT and FAT through FUSE have no hard links): the
        // name is checked once more and the file renamed onto it. Between
        // the two, a file of the same name made by another program would
        // be replaced; the folder is the user's own.
        if (exists(to)) {
            return {EEXIST};
        }
        if (calls.rename(from.c_str(), to.c_str()) != 0) {
            return {errno};
        }
        return {};
    }
    ::unlink(from.c_str());
    return {};
}

// Syncs what `path` names (a file, or with `wholeFileSystem` everything of
// the filesystem it lies on); returns 0 or the errno. A filesystem that
// cannot sync at all is taken at its word.
int syncPath(const PlacementCalls& calls, const std::string& path, bool wholeFileSystem) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0 && errno == EACCES) {  // a umask that leaves the file write-only
        descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (descriptor < 0) {
        return errno;
    }
    const int result = wholeFileSystem ? calls.syncfs(descriptor) : calls.fsync(descriptor);
    const int error = result == 0 ? 0 : errno;
    ::close(descriptor);
    return unsupported(error) ? 0 : error;
}

// A sync that failed may have lost data of the file (or, for a whole
// filesystem, of any file on it): the render is kept, with a warning.
std::string unsyncedText(int error) {
    return std::string("cannot be synced to the disk (") + std::strerror(error) + "); nothing was put in place, ";
}

std::string failureText(const MoveFailure& failure) {
    if (failure.error == EEXIST) {
        return "appeared during the render; not replaced (use -y)";
    }
    return std::string("cannot be put in place: ") + std::strerror(failure.error);
}

// The longest name a directory takes.
size_t nameLimit(const std::string& directory) {
    const long limit = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    return limit > 0 ? size_t(limit) : 255;
}

// The conversion of a PNG pattern split off: the text before and after it
// (with %% as %).
void splitPattern(const std::string& pattern, std::string& before, std::string& after) {
    before.clear();
    after.clear();
    std::string* into = &before;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            *into += pattern[i];
        } else if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            *into += '%';
            ++i;
        } else {
            while (i < pattern.size() && pattern[i] != 'd') {
                ++i;
            }
            into = &after;
        }
    }
}

std::string shownName(const std::string& name) {
    if (name.size() <= 40) {
        return name;
    }
    size_t cut = 37;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return name.substr(0, cut) + "...";
}

// The hidden temporary name for a file called `base`: "." + base +
// ".XXXXXX", the base shortened (at a character's start) where that would
// pass the directory's name limit.
std::string temporaryName(const std::string& base, size_t limit) {
    const size_t room = limit > 8 ? limit - 8 : 1;
    size_t keep = std::min(base.size(), room);
    while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    std::string name(1, '.');
    name.append(base, 0, keep);
    name.append(".XXXXXX");
    return name;
}

}  // namespace

size_t folderNameLimit(const std::string& directory) {
    std::string folder = directory.empty() ? "." : directory;
    while (!isDirectory(folder)) {
        const std::string above = directoryOf(folder);
        if (above == folder) {
            break;
        }
        folder = above;
    }
    return nameLimit(folder);
}

void checkNameLengths(const std::string& target, OutputKind kind, int64_t lastFrame) {
    if (kind == OutputKind::Y4mStream || target.empty()) {
        return;
    }
    std::string folder = target.front() == '/' ? "/" : ".";
    size_t begin = 0;
    while (begin < target.size()) {
        const size_t slash = std::min(target.find('/', begin), target.size());
        std::string name = target.substr(begin, slash - begin);
        const bool last = slash == target.size();
        if (last && kind == OutputKind::PngSequence) {
            name = patternFileName(name, std::max<int64_t>(lastFrame, 1));
        }
        if (!name.empty() && name != "." && name != "..") {
            const size_t limit = folderNameLimit(folder);
            if (name.size() > limit) {
                throw HostError(target, std::string(last ? "the file name" : "the folder name") + " '" +
                                            shownName(name) + "' is " + std::to_string(name.size()) +
                                            " bytes long; names in " + folder + " take at most " +
                                            std::to_string(limit));
            }
        }
        if (!name.empty()) {
            folder = target.substr(0, slash);
        }
        begin = slash + 1;
    }
}

const PlacementCalls& systemPlacementCalls() {
    static const PlacementCalls calls{renameNoReplace, ::rename, ::link, ::fsync, ::syncfs};
    return calls;
}

void checkOutputIsNotInput(const std::string& target, OutputKind kind, const std::string& input) {
    struct stat in {};
    if (input.empty() || ::stat(input.c_str(), &in) != 0) {
        return;
    }
    struct stat out {};
    if (kind == OutputKind::Y4mStream) {
        if (::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) && out.st_dev == in.st_dev &&
            out.st_ino == in.st_ino) {
            throw HostError(input, "standard output is this input file; the stream would overwrite it");
        }
        return;
    }
    if (kind != OutputKind::PngSequence && ::stat(target.c_str(), &out) == 0 && out.st_dev == in.st_dev &&
        out.st_ino == in.st_ino) {
        throw HostError(target, "is the input file" + std::string(target == input ? "" : " (" + input + ")") +
                                    "; choose another output name");
    }
}

OutputKind outputKindFor(const std::string& target) {
    if (target == "-") {
        return OutputKind::Y4mStream;
    }
    const std::string ext = lowerExtension(target);
    if (ext == ".mp4") return OutputKind::Mp4;
    if (ext == ".mov") return OutputKind::Mov;
    if (ext == ".mkv") return OutputKind::Mkv;
    if (ext == ".webm") return OutputKind::Webm;
    if (ext == ".y4m") return OutputKind::Y4mFile;
    if (ext == ".png") {
        std::string bad;
        const int conversions = patternConversions(baseNameOf(target), bad);
        if (!bad.empty()) {
            throw HostError(target, "'" + bad + "' is no frame number a PNG pattern takes: use %d, or %0Nd for N "
                                    "digits with leading zeros, such as frames/%05d.png (%% for a percent sign)");
        }
        if (conversions != 1 || patternConversions(directoryOf(target), bad) != 0 || !bad.empty()) {
            throw HostError(target, "a PNG sequence needs one frame number in its file name, such as frames/%05d.png");
        }
        return OutputKind::PngSequence;
    }
    throw HostError(target, "unknown output type" + (ext.empty() ? std::string() : " '" + ext + "'") +
                                " (use .mp4, .mov, .mkv, .webm, .y4m, a pattern such as frames/%05d.png, or - for Y4M on standard "
                                "output)");
}

const char* describe(OutputKind kind) {
    switch (kind) {
    case OutputKind::Mp4: return "MP4";
    case OutputKind::Mov: return "MOV";
    case OutputKind::Mkv: return "MKV";
    case OutputKind::Webm: return "WebM";
    case OutputKind::PngSequence: return "PNG sequence";
    case OutputKind::Y4mStream: return "Y4M stream";
    case OutputKind::Y4mFile: return "Y4M file";
    }
    return "";
}

bool isYuv420(OutputKind kind) { return kind != OutputKind::PngSequence; }

bool hasAudio(OutputKind kind) { return kind != OutputKind::PngSequence && !isY4m(kind); }

bool isY4m(OutputKind kind) { return kind == OutputKind::Y4mStream || kind == OutputKind::Y4mFile; }

std::string patternFileName(const std::string& pattern, int64_t number) {
    // The pattern was checked by outputKindFor: one %d or %0Nd, and %%.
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

OutputFiles::OutputFiles(const std::string& target, OutputKind kind, bool overwrite, int64_t expectedFrames,
                         const PlacementCalls& calls)
    : calls_(calls), target_(target), kind_(kind), overwrite_(overwrite) {
    if (kind == OutputKind::Y4mStream) {
        muxerPath_ = "pipe:1";
        return;
    }
    checkNameLengths(target, kind, expectedFrames);
    const std::string directory = directoryOf(target);
    makeFolders(directory);
    try {
        if (::access(directory.c_str(), W_OK | X_OK) != 0) {
            throw HostError(target, "cannot write to the directory " + directory + ": " + std::strerror(errno));
        }

        if (kind == OutputKind::PngSequence) {
            for (int64_t i = 1; i <= std::max<int64_t>(expectedFrames, 1); ++i) {
                const std::string name = patternFileName(target, i);
                if (exists(name) && (!overwrite || isDirectory(name))) {
                    throw HostError(name,
                                    isDirectory(name) ? "is a directory" : "already exists (use -y to overwrite)");
                }
            }
            std::string pattern = directory + "/.glimmerdot-XXXXXX";
            if (::mkdtemp(pattern.data()) == nullptr) {
                throw HostError(target, "cannot write to the directory " + directory + ": " + std::strerror(errno));
            }
            temporary_ = pattern;
            setInterruptLeftover(temporary_, true);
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
        std::string pattern = directory + "/" + temporaryName(baseNameOf(target), nameLimit(directory));
        temporaryPrefix_ = baseNameOf(pattern.substr(0, pattern.size() - 6));
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        temporaryMadeAt_ = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
        const int descriptor = ::mkstemp(pattern.data());
        if (descriptor < 0) {
            throw HostError(target, "cannot write to the directory " + directory + ": " + std::strerror(errno));
        }
        // Held locked while the render runs: a later render of the same
        // output, cleaning up the temporaries earlier ones kept, leaves
        // this one alone.
        ::flock(descriptor, LOCK_EX | LOCK_NB);
        giveUsualMode(descriptor);
        lock_ = descriptor;
        temporary_ = pattern;
        setInterruptLeftover(temporary_, false);
        muxerPath_ = "file:" + temporary_;
    } catch (...) {
        removeMadeFolders();
        throw;
    }
}

// Makes the folders of `directory` that do not exist, as a batch does for
// its outputs; they go again unless the render is put in place.
void OutputFiles::makeFolders(const std::string& directory) {
    std::vector<std::string> missing;
    std::string folder = directory;
    while (!exists(folder)) {
        missing.insert(missing.begin(), folder);
        const std::string above = directoryOf(folder);
        if (above == folder) {
            break;
        }
        folder = above;
    }
    if (!isDirectory(folder)) {
        throw HostError(target_, folder + " is not a directory");
    }
    for (const std::string& make : missing) {
        if (::mkdir(make.c_str(), 0777) != 0 && errno != EEXIST) {
            const int error = errno;
            removeMadeFolders();
            throw HostError(target_, "cannot make the folder " + make + ": " + std::strerror(error));
        }
        madeFolders_.push_back(make);
    }
}

// The folders made for the output, innermost first, where nothing else
// was put in them meanwhile.
void OutputFiles::removeMadeFolders() {
    for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder) {
        ::rmdir(folder->c_str());
    }
    madeFolders_.clear();
}

OutputFiles::~OutputFiles() {
    if (!committed_) {
        discard();
    }
}

void OutputFiles::keep(const std::string& subject, const std::string& reason) {
    clearInterruptLeftover();
    committed_ = true;
    if (lock_ >= 0) {
        ::close(lock_);
        lock_ = -1;
    }
    throw HostError(subject, reason);
}

// The temporaries that earlier renders of this output kept (they failed to
// put it in place): same name up to the random part, made before this
// render's own, and locked by no render still running.
void OutputFiles::removeKeptTemporaries() {
    const std::string directory = directoryOf(target_);
    DIR* d = ::opendir(directory.c_str());
    if (d == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name.size() != temporaryPrefix_.size() + 6 || name.compare(0, temporaryPrefix_.size(), temporaryPrefix_) != 0 ||
            !std::all_of(name.end() - 6, name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
            continue;
        }
        const std::string path = directory + "/" + name;
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        struct stat info {};
        const bool old = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
                         int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec < temporaryMadeAt_;
        if (old && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(path.c_str());
        }
        ::close(descriptor);
    }
    ::closedir(d);
}

void OutputFiles::commit(int64_t frames) {
    if (kind_ == OutputKind::Y4mStream) {
        committed_ = true;
        return;
    }
    if (kind_ == OutputKind::PngSequence) {
        commitSequence(frames);
        return;
    }
    // The data reaches the disk before the name does, so that after a
    // power loss the name never points to an empty or cut file.
    if (const int error = syncPath(calls_, temporary_, false); error != 0) {
        keep(target_, unsyncedText(error) + "the finished render, perhaps incomplete, is kept as " + temporary_);
    }
    if (const MoveFailure failure = moveInto(calls_, temporary_, target_, overwrite_); failure.error != 0) {
        keep(target_, failureText(failure) + "; the finished render is kept as " + temporary_);
    }
    temporary_.clear();
    clearInterruptLeftover();
    committed_ = true;
    ::close(lock_);
    lock_ = -1;
    removeKeptTemporaries();
    syncPath(calls_, directoryOf(target_), false);
}

// A PNG sequence goes into place as a whole: every name is checked before
// any moves, and a move that fails half-way takes the moved frames back.
// Only with -y, where frames replaced older files, can part of it stay in
// place; the error then says which part.
void OutputFiles::commitSequence(int64_t frames) {
    const std::string pattern = baseNameOf(target_);
    const std::string directory = directoryOf(target_);
    const std::string kept = "the " + std::to_string(frames) + " finished frames are kept in " + temporary_;
    for (int64_t i = 1; i <= frames; ++i) {
        const std::string to = directory + "/" + patternFileName(pattern, i);
        if (isDirectory(to)) {
            keep(to, "is a directory; nothing was put in place, " + kept);
        }
        if (!overwrite_ && exists(to)) {
            keep(to, "appeared during the render (use -y to replace); nothing was put in place, " + kept);
        }
    }
    // One sync of the filesystem rather than one per frame, each of which
    // would wait for the disk.
    if (const int error = syncPath(calls_, temporary_, true); error != 0) {
        keep(target_, unsyncedText(error) + "the " + std::to_string(frames) +
                          " finished frames, perhaps incomplete, are kept in " + temporary_);
    }
    for (int64_t i = 1; i <= frames; ++i) {
        const std::string name = patternFileName(pattern, i);
        const std::string to = directory + "/" + name;
        const MoveFailure failure = moveInto(calls_, temporary_ + "/" + name, to, overwrite_);
        if (failure.error == 0) {
            continue;
        }
        int64_t placed = i - 1;
        if (!overwrite_) {
            while (placed > 0) {
                const std::string back = patternFileName(pattern, placed);
                if (calls_.rename((directory + "/" + back).c_str(), (temporary_ + "/" + back).c_str()) != 0) {
                    break;
                }
                --placed;
            }
        }
        if (placed == 0) {
            keep(to, failureText(failure) + "; nothing was put in place, " + kept);
        }
        keep(to, failureText(failure) + "; frames 1 to " + std::to_string(placed) + " are in place (" +
                     patternFileName(target_, 1) + " to " + patternFileName(target_, placed) + "), the other " +
                     std::to_string(frames - placed) + " are kept in " + temporary_);
    }
    if (overwrite_) {
        // The frames of an earlier, longer sequence of this pattern would
        // make one sequence of two renders.
        std::string before, after;
        splitPattern(pattern, before, after);
        if (DIR* d = ::opendir(directory.c_str())) {
            while (const dirent* entry = ::readdir(d)) {
                const std::string name = entry->d_name;
                if (name.size() <= before.size() + after.size() || name.compare(0, before.size(), before) != 0 ||
                    name.compare(name.size() - after.size(), after.size(), after) != 0) {
                    continue;
                }
                const std::string digits = name.substr(before.size(), name.size() - before.size() - after.size());
                if (digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), [](char c) {
                        return c >= '0' && c <= '9';
                    })) {
                    continue;
                }
                const int64_t number = std::stoll(digits);
                const std::string path = directory + "/" + name;
                if (number > frames && patternFileName(pattern, number) == name && !isDirectory(path)) {
                    ::unlink(path.c_str());
                }
            }
            ::closedir(d);
        }
    }
    syncPath(calls_, directory, false);
    removeTemporary();  // the emptied directory
    committed_ = true;
}

void OutputFiles::discard() {
    removeTemporary();
    removeMadeFolders();
}

void OutputFiles::removeTemporary() {
    if (lock_ >= 0) {
        ::close(lock_);
        lock_ = -1;
    }
    if (temporary_.empty()) {
        return;
    }
    clearInterruptLeftover();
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
