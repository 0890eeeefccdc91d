// Output kinds by name, and the temporary files that become the output
// only when the render is complete.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/media/AudioSource.h"
#include "host/render/OutputTarget.h"
#include "tests/support/ScratchDirectory.h"

namespace glimmerdot::host {
namespace {

// Hidden names are listed too, so a leftover temporary file fails a comparison as surely as a
// wrong output does. The set sorts what readdir returns in no fixed order. A directory that cannot
// be opened gives the empty set, the same as an empty one.
std::set<std::string> entries(const std::string& directory) {
    std::set<std::string> names;
    if (DIR* d = opendir(directory.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.insert(name);
            }
        }
        closedir(d);
    }
    return names;
}

// Stands in for the muxer where the contents don't matter. A path that cannot be opened is passed
// over silently, so a wrong path shows only in the checks that follow.
void touch(const std::string& path) {
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs("x", f);
        std::fclose(f);
    }
}

using Scratch = ScratchDirectory;

TEST(OutputTarget, KindFollowsTheName) {
    struct Case {
        const char* target;
        OutputKind kind;
    };
    // The extension counts in either case, and only the last path component's: a.b/video.mkv is
    // MKV, while dir.mp4/noext below has no kind. In 100%%/%03d.PNG the doubled percent is a
    // literal one, not a second conversion.
    const Case cases[] = {
        {"video.mp4", OutputKind::Mp4},           {"VIDEO.MOV", OutputKind::Mov},
        {"a.b/video.mkv", OutputKind::Mkv},       {"clip.webm", OutputKind::Webm},
        {"frames/%05d.png", OutputKind::PngSequence}, {"%d.png", OutputKind::PngSequence},
        {"100%%/%03d.PNG", OutputKind::PngSequence},  {"-", OutputKind::Y4mStream},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outputKindFor(c.target), c.kind) << c.target;
    }
    // A PNG name needs exactly one number, in the file name and not in a folder: picture.png has
    // none, %d%d.png has two, and dir%d/%d.png has one in the folder.
    for (const char* bad : {"video.avi", "noextension", "dir.mp4/noext", "picture.png", "%s.png", "%d%d.png",
                            "dir%d/%d.png", "%05.png"}) {
        EXPECT_THROW(outputKindFor(bad), HostError) << bad;
    }
}

// FFmpeg's image muxer reads every width as zero padding, so a pattern
// whose names are padded otherwise would look for files it never wrote.
TEST(OutputTarget, PngPatternsTakeOnlyPlainOrZeroPaddedNumbers) {
    // One digit of width after the 0 is the limit: %09d is taken here, and %010d is among the
    // refused below.
    for (const char* good : {"%d.png", "%01d.png", "%09d.png", "f/%05d.png", "100%%_%03d.png"}) {
        EXPECT_EQ(outputKindFor(good), OutputKind::PngSequence) << good;
    }
    struct Case {
        const char* pattern;
        const char* named;  // the conversion the message quotes
    };
    const Case cases[] = {{"%5d.png", "'%5d'"},   {"%-3d.png", "'%-3d'"}, {"% d.png", "'% d'"},
                          {"%0d.png", "'%0d'"},   {"%00d.png", "'%00d'"}, {"%+d.png", "'%+d'"},
                          {"%010d.png", "'%010d'"}, {"%x.png", "'%x'"}};
    for (const Case& c : cases) {
        try {
            outputKindFor(c.pattern);
            ADD_FAILURE() << c.pattern << " was accepted";
        } catch (const HostError& e) {
            // The subject is the pattern as the user gave it, and the text must both quote the
            // offending conversion and name the form that works, %0Nd.
            EXPECT_EQ(e.subject, c.pattern);
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("%0Nd"), std::string::npos) << e.what();
        }
    }
}

TEST(OutputTarget, PatternNames) {
    EXPECT_EQ(patternFileName("frames/%05d.png", 7), "frames/00007.png");
    EXPECT_EQ(patternFileName("%d.png", 123), "123.png");
    EXPECT_EQ(patternFileName("100%%_%03d.png", 5), "100%_005.png");
    // The width is a minimum, not a limit: 1234 under %02d keeps its four digits, so numbers past
    // the padding still give distinct names.
    EXPECT_EQ(patternFileName("%02d.png", 1234), "1234.png");
}

TEST(OutputTarget, FileAppearsOnlyOnCommit) {
    Scratch dir;
    const std::string target = dir.path + "/out.mp4";
    {
        OutputFiles files(target, OutputKind::Mp4, false, 10);
        // The muxer path is a URL with FFmpeg's file: prefix, five characters long, which is why
        // the tests take substr(5) to get a path they can open. rfind with position 0 matches at
        // the start only, so it works as a prefix test.
        ASSERT_EQ(files.muxerPath().rfind("file:" + dir.path + "/.out.mp4.", 0), 0u) << files.muxerPath();
        // The temporary file exists as soon as the constructor returns, before anything is written
        // to it.
        EXPECT_EQ(entries(dir.path).size(), 1u);
        EXPECT_NE(access(target.c_str(), F_OK), 0);
        touch(files.muxerPath().substr(5));
        files.commit(10);
    }
    EXPECT_EQ(entries(dir.path), std::set<std::string>{"out.mp4"});
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // 0044 is the read bit of group and others. mkstemp makes files with 0600, which would leave
    // both bits clear if commit did not change the mode.
    EXPECT_NE(info.st_mode & 0044, 0u) << "the finished file keeps the usual mode, not mkstemp's 0600";
}

TEST(OutputTarget, AnAbandonedRenderLeavesNothing) {
    Scratch dir;
    { OutputFiles files(dir.path + "/out.webm", OutputKind::Webm, false, 10); }
    EXPECT_TRUE(entries(dir.path).empty());
    {
        // For a sequence the temporary is a directory, and the frames written into it must go with
        // it when the object is destroyed without a commit.
        OutputFiles files(dir.path + "/%04d.png", OutputKind::PngSequence, false, 3);
        // Cuts the file: prefix and the last component, leaving the directory: in
        // file:/t/.x/%04d.png the last slash is at 10, so 10 - 5 = 5 characters from position 5
        // give /t/.x.
        const std::string temporary = files.muxerPath().substr(5, files.muxerPath().rfind('/') - 5);
        for (int i = 1; i <= 3; ++i) {
            touch(temporary + "/" + patternFileName("%04d.png", i));
        }
    }
    EXPECT_TRUE(entries(dir.path).empty());
}

TEST(OutputTarget, ExistingOutputsNeedOverwrite) {
    Scratch dir;
    touch(dir.path + "/taken.mkv");
    touch(dir.path + "/0002.png");
    EXPECT_THROW(OutputFiles(dir.path + "/taken.mkv", OutputKind::Mkv, false, 1), HostError);
    // One taken name within the frames 1 to 3 is enough to refuse the whole sequence; 0001.png and
    // 0003.png are free here.
    EXPECT_THROW(OutputFiles(dir.path + "/%04d.png", OutputKind::PngSequence, false, 3), HostError);
    // Overwriting is allowed in this case, yet it still throws: taken.mkv is a file, so it cannot
    // serve as the folder of out.mp4.
    EXPECT_THROW(OutputFiles(dir.path + "/taken.mkv/out.mp4", OutputKind::Mp4, true, 1), HostError);
    // The three refused constructors must leave no temporary behind and the existing files where
    // they were.
    EXPECT_EQ(entries(dir.path), (std::set<std::string>{"taken.mkv", "0002.png"}));
    {
        OutputFiles files(dir.path + "/%04d.png", OutputKind::PngSequence, true, 3);
        const std::string temporary = files.muxerPath().substr(5, files.muxerPath().rfind('/') - 5);
        for (int i = 1; i <= 3; ++i) {
            touch(temporary + "/" + patternFileName("%04d.png", i));
        }
        files.commit(3);
    }
    // With overwrite the frame that was in the way is replaced, and the unrelated taken.mkv stays.
    EXPECT_EQ(entries(dir.path), (std::set<std::string>{"taken.mkv", "0001.png", "0002.png", "0003.png"}));
}

// Output names up to the 255-byte limit work: the hidden temporary name
// beside the output is shortened to fit, cut at a character's start.
TEST(OutputTarget, LongOutputNamesFitTheirTemporaryName) {
    Scratch dir;
    // A temporary name adds a dot in front and a dot with six characters behind, eight bytes in
    // all, as in .out.mp4.AbC123 further down. So 247 is the longest name that fits whole, 247 + 8
    // = 255, and the other lengths have to be shortened.
    for (size_t length : {size_t(247), size_t(250), size_t(254), size_t(255)}) {
        for (const char* unit : {"a", "\xc3\xa9"}) {  // one byte, two bytes
            std::string name;
            // Fills up to the four bytes of .mkv in whole characters; the append below makes up an
            // odd byte. For length 247 and the two-byte unit the loop stops at 242 of 243 bytes
            // and one b is added.
            while (name.size() + std::strlen(unit) <= length - 4) {
                name += unit;
            }
            name.append(length - 4 - name.size(), 'b');
            name += ".mkv";
            ASSERT_EQ(name.size(), length);
            const std::string target = dir.path + "/" + name;
            {
                OutputFiles files(target, OutputKind::Mkv, false, 1);
                // Skips the directory, the five characters of file: and the slash, hence + 6.
                const std::string temporary = files.muxerPath().substr(dir.path.size() + 6);
                EXPECT_LE(temporary.size(), 255u);
                EXPECT_EQ(temporary.substr(0, 1 + std::min<size_t>(length, 16)), "." + name.substr(0, 16))
                    << "the temporary name starts as the output's";
                // No character is cut in two.
                const size_t dot = temporary.rfind('.');
                // The temporary is a dot, the kept start of the name, a dot and the suffix. With
                // the last dot at index dot, the kept part is dot - 1 bytes long and starts at
                // index 1; it must equal the start of the name byte for byte.
                EXPECT_EQ(name.compare(0, dot - 1, temporary, 1, dot - 1), 0);
                // Unless the whole name was kept, the first byte cut off must start a character.
                // UTF-8 continuation bytes have 10 as their top bits: 0xA9 & 0xC0 is 0x80, which
                // would mean a cut inside the two-byte unit, while its first byte 0xC3 gives 0xC0.
                EXPECT_TRUE(dot - 1 == name.size() || (static_cast<unsigned char>(name[dot - 1]) & 0xC0) != 0x80)
                    << temporary;
                touch(files.muxerPath().substr(5));
                files.commit(1);
            }
            EXPECT_EQ(entries(dir.path), std::set<std::string>{name}) << length;
            // The next round expects its own name to be the only entry, so this one has to go.
            unlink(target.c_str());
        }
    }
}

TEST(OutputTarget, TheInputIsNeverTheOutput) {
    Scratch dir;
    const std::string song = dir.path + "/song.mp4";
    touch(song);
    touch(dir.path + "/other.mp4");
    ASSERT_EQ(symlink("song.mp4", (dir.path + "/soft.mp4").c_str()), 0);
    ASSERT_EQ(link(song.c_str(), (dir.path + "/hard.mp4").c_str()), 0);
    // Four ways to reach the same file: its own path, a symbolic link, a hard link and a detour
    // through the parent folder. Comparing the path strings would catch just the first, and
    // resolving links would still miss the hard one.
    for (const std::string& output : {song, dir.path + "/soft.mp4", dir.path + "/hard.mp4", dir.path + "/../" +
                                         dir.path.substr(dir.path.rfind('/') + 1) + "/song.mp4"}) {
        EXPECT_THROW(checkOutputIsNotInput(output, OutputKind::Mp4, song), HostError) << output;
        // The check must hold with the roles swapped as well, when the input is the name that
        // leads elsewhere.
        EXPECT_THROW(checkOutputIsNotInput(song, OutputKind::Mp4, output), HostError) << output;
    }
    EXPECT_NO_THROW(checkOutputIsNotInput(dir.path + "/other.mp4", OutputKind::Mp4, song));
    // An output that does not exist yet cannot be the input, so a failed lookup of it is no reason
    // to refuse.
    EXPECT_NO_THROW(checkOutputIsNotInput(dir.path + "/new.mp4", OutputKind::Mp4, song));
    EXPECT_NO_THROW(checkOutputIsNotInput("-", OutputKind::Y4mStream, song));
}

// A test double of the calls that put an output in place: a filesystem
// that refuses RENAME_NOREPLACE (as NFS, 9p and many FUSE filesystems
// do), perhaps hard links too, perhaps fails the n-th move; every call
// is logged with the paths it was given.
struct FakeFileSystem {
    int renameError = 0;        // errno of renameNoReplace, 0: works
    int linkError = 0;          // errno of link, 0: works
    int replaceError = 0;       // errno of rename (-y), 0: works
    int fsyncError = 0;
    int failMove = 0;           // the n-th move fails with EIO (1-based), 0: none
    // Counts the moves tried so far, but only while failMove is set; see failNow.
    int moves = 0;
    std::vector<std::string> log;
};
// The fake calls capture nothing, so they find the state of the running test through this pointer.
// The Placement fixture sets it before each test and clears it after; fakeCalls must not be used
// outside that fixture, since the lambdas dereference it unchecked.
FakeFileSystem* fake = nullptr;

// Turns a descriptor back into a path through Linux's /proc, so that the log can tell which file
// or directory was synced. readlink writes no terminating null, so the string is built from the
// length it returns.
std::string pathOf(int descriptor) {
    char path[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : "?";
}

// The test is for equality, so just one move fails and later ones go through again: with failMove
// 3, calls 1 and 2 pass, 3 fails, 4 passes. That lets a test see what is done with the frames
// already moved.
bool failNow() { return fake->failMove > 0 && ++fake->moves == fake->failMove; }

// The members are positional: rename without replacing, replacing rename, link, fsync, syncfs.
// Each logs first, so refused calls appear in the log too, and a call that is to fail sets errno
// before it returns -1, as the real ones do.
const PlacementCalls fakeCalls{
    [](const char* from, const char* to) {
        fake->log.push_back(std::string("renameNoReplace ") + from + " " + to);
        // A set renameError ends the condition before failNow, so a refused rename does not count
        // as a move; the link tried in its place does. Otherwise each frame would count twice.
        if (fake->renameError != 0 || failNow()) {
            errno = fake->renameError != 0 ? fake->renameError : EIO;
            return -1;
        }
        // Past the injected errors the real call runs on the scratch directory, so the tests can
        // check actual files.
        return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    },
    [](const char* from, const char* to) {
        fake->log.push_back(std::string("rename ") + from + " " + to);
        // Counts as a move only when renameNoReplace works, as it is then the call that replaces
        // an output under -y. With a renameError set the plain rename is a fallback, and failMove
        // leaves it alone.
        if (fake->replaceError != 0 || (fake->renameError == 0 && failNow())) {
            errno = fake->replaceError != 0 ? fake->replaceError : EIO;
            return -1;
        }
        return rename(from, to);
    },
    [](const char* from, const char* to) {
        fake->log.push_back(std::string("link ") + from + " " + to);
        if (fake->linkError != 0 || failNow()) {
            errno = fake->linkError != 0 ? fake->linkError : EIO;
            return -1;
        }
        return link(from, to);
    },
    [](int descriptor) {
        fake->log.push_back("fsync " + pathOf(descriptor));
        if (fake->fsyncError != 0) {
            errno = fake->fsyncError;
            return -1;
        }
        // Nothing is really synced; the tests need just the order of the calls and their results.
        return 0;
    },
    [](int descriptor) {
        fake->log.push_back("syncfs " + pathOf(descriptor));
        return 0;
    },
};

// A missing file reads as empty text, which the tests use to check that a target was not made.
std::string readAll(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        char buffer[256];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            text.append(buffer, n);
        }
        std::fclose(f);
    }
    return text;
}

void writeFile(const std::string& path, const std::string& text) {
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

// GoogleTest builds a new fixture for each test, so the scratch directory, the injected errors and
// the log start fresh.
struct Placement : testing::Test {
    Scratch dir;
    FakeFileSystem fs;
    void SetUp() override { fake = &fs; }
    void TearDown() override { fake = nullptr; }

    // A finished single-file render, committed; the error's text, or
    // empty when it went into place.
    std::string commitFile(const std::string& name, bool overwrite, std::string* temporary = nullptr) {
        // The object is destroyed as this function returns, so what the caller then finds in the
        // directory is what remains after the clean-up, including a render that was kept.
        OutputFiles files(dir.path + "/" + name, OutputKind::Mp4, overwrite, 1, fakeCalls);
        const std::string path = files.muxerPath().substr(5);
        if (temporary != nullptr) {
            *temporary = path;
        }
        writeFile(path, "the video");
        try {
            files.commit(1);
        } catch (const HostError& e) {
            return e.subject + ": " + e.what();
        }
        return {};
    }

    // A finished PNG sequence of `frames` frames whose contents name
    // their number, committed; the error's text, or empty.
    // `expected` is the number checked up front.
    std::string commitFrames(int frames, bool overwrite, const std::function<void()>& meanwhile = {},
                             int expected = 0) {
        // The constructor gets the number of frames foreseen and commit the number rendered. They
        // differ when expected is given, which leaves names that were not checked up front.
        OutputFiles files(dir.path + "/%02d.png", OutputKind::PngSequence, overwrite, expected > 0 ? expected : frames,
                          fakeCalls);
        const std::string temporary = files.muxerPath().substr(5, files.muxerPath().rfind('/') - 5);
        for (int i = 1; i <= frames; ++i) {
            writeFile(temporary + "/" + patternFileName("%02d.png", i), "frame " + std::to_string(i));
        }
        // Runs after the constructor's check for existing files and before the commit, the gap in
        // which another program could make one of the names.
        if (meanwhile) {
            meanwhile();
        }
        try {
            files.commit(frames);
        } catch (const HostError& e) {
            return e.subject + ": " + e.what();
        }
        return {};
    }

    // The hidden directory or file a kept render stays in.
    std::string hidden() const {
        // Gives the first hidden entry in sorted order, so it is meant for directories that hold a
        // single one; empty when nothing was kept.
        for (const std::string& name : entries(dir.path)) {
            if (name[0] == '.') {
                return dir.path + "/" + name;
            }
        }
        return {};
    }
};

TEST_F(Placement, RefusedNoReplaceRenameFallsBackToLink) {
    // EINVAL is what a filesystem without the flag answers, and ENOSYS below what a kernel without
    // the call does. Both must lead to the link.
    fs.renameError = EINVAL;
    EXPECT_EQ(commitFile("out.mp4", false), "");
    // A link leaves the file under two names, so this also checks that the temporary one was
    // removed.
    EXPECT_EQ(entries(dir.path), std::set<std::string>{"out.mp4"});
    EXPECT_EQ(readAll(dir.path + "/out.mp4"), "the video");
    fs.renameError = ENOSYS;
    EXPECT_EQ(commitFile("second.mp4", false), "");
    EXPECT_EQ(entries(dir.path), (std::set<std::string>{"out.mp4", "second.mp4"}));
}

// exFAT and FAT through FUSE: no RENAME_NOREPLACE, no hard links. A name
// that is still free is checked once more and renamed onto; what earlier
// renders of the same output kept goes once one succeeds, but not what a
// render still running holds, nor another output's.
TEST_F(Placement, WithoutNoReplaceOrLinksAFreeNameIsRenamedOnto) {
    fs.renameError = EINVAL;
    fs.linkError = EPERM;
    const std::string keptBefore = dir.path + "/.out.mp4.AbC123";
    const std::string running = dir.path + "/.out.mp4.Run456";
    const std::string other = dir.path + "/.other.mp4.XyZ789";
    for (const std::string& path : {keptBefore, running, other}) {
        writeFile(path, "an earlier render");
        // Sets the access and modification times an hour back, so that the files look left over
        // and not just written.
        const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        utimensat(AT_FDCWD, path.c_str(), anHourAgo, 0);
    }
    // An flock belongs to the open file, not to the process, so this lock stands in the way of
    // another open of the same file even within this test. It has to stay held until the entries
    // are checked.
    const int held = open(running.c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_EQ(commitFile("out.mp4", false), "");
    EXPECT_EQ(readAll(dir.path + "/out.mp4"), "the video");
    EXPECT_EQ(entries(dir.path), (std::set<std::string>{"out.mp4", ".out.mp4.Run456", ".other.mp4.XyZ789"}));
    close(held);
}

// A single output's missing folders are made, and go again with a render
// that does not finish; a finished one keeps them.
TEST(OutputTarget, MissingFoldersAreMadeAndRemovedUnlessCommitted) {
    Scratch dir;
    {
        OutputFiles files(dir.path + "/a/b/out.mp4", OutputKind::Mp4, false, 1);
        EXPECT_TRUE(entries(dir.path + "/a").count("b"));
    }
    EXPECT_TRUE(entries(dir.path).empty());
    {
        OutputFiles files(dir.path + "/c/%03d.png", OutputKind::PngSequence, false, 2);
        // Discarding removes the temporary and the folder made for it at once, without waiting for
        // the destructor: the check is still inside the scope.
        files.discard();
        EXPECT_TRUE(entries(dir.path).empty());
    }
    {
        OutputFiles files(dir.path + "/d/out.mp4", OutputKind::Mp4, false, 1);
        writeFile(files.muxerPath().substr(5), "the video");
        files.commit(1);
    }
    EXPECT_EQ(entries(dir.path + "/d"), std::set<std::string>{"out.mp4"});
}

// Names longer than their folder takes are refused before anything is
// made: each folder's, the file's, a PNG sequence's frame names.
TEST(OutputTarget, NamesTooLongForTheirFolderAreRefused) {
    Scratch dir;
    const std::string long256(256, 'n');
    const std::string long251(251, 'n');
    struct Case {
        std::string target;
        OutputKind kind;
        bool refused;
    };
    // The limit is 255 bytes for each component, extension included: 251 + 4 just fits. For a
    // sequence the longest frame name counts, here of frame 10: 249 + 2 digits + 4 is 255 with %d,
    // but %03d makes three digits and 256.
    const Case cases[] = {
        {dir.path + "/" + long251 + ".mp4", OutputKind::Mp4, false},
        {dir.path + "/" + long256 + ".mp4", OutputKind::Mp4, true},
        {dir.path + "/" + long256 + "/x.mp4", OutputKind::Mp4, true},
        {dir.path + "/new/" + long256 + ".mkv", OutputKind::Mkv, true},
        {dir.path + "/" + std::string(249, 'n') + "%d.png", OutputKind::PngSequence, false},
        {dir.path + "/" + std::string(249, 'n') + "%03d.png", OutputKind::PngSequence, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.substr(dir.path.size()));
        // The lambda turns the exception into a value, so that one comparison serves the refused
        // and the accepted names.
        EXPECT_EQ([&] {
            try {
                checkNameLengths(c.target, c.kind, 10);
            } catch (const HostError&) {
                return true;
            }
            return false;
        }(), c.refused);
        if (c.refused) {
            EXPECT_THROW(OutputFiles(c.target, c.kind, false, 10), HostError);
            // Holds for the target under new/ too: the folder must not have been made before the
            // file's name was found too long.
            EXPECT_TRUE(entries(dir.path).empty());
        }
    }
}

TEST_F(Placement, AFinishedRenderThatCannotBePlacedIsKept) {
    struct Case {
        const char* name;
        int renameError, linkError, replaceError;
        bool overwrite, targetAppears;
        const char* reason;
    };
    // In the second case the link fails with EIO, not EPERM. That is a real error and not a lack
    // of hard links, so the plain rename, which would succeed here with replaceError 0, must not
    // be tried.
    const Case cases[] = {
        {"no NOREPLACE, no hard links, the name appeared", EINVAL, EPERM, 0, false, true,
         "appeared during the render"},
        {"no NOREPLACE, the link fails", EINVAL, EIO, 0, false, false, "cannot be put in place: Input/output error"},
        {"the name appeared meanwhile", 0, 0, 0, false, true, "appeared during the render"},
        {"the name appeared, link fallback", EINVAL, 0, 0, false, true, "appeared during the render"},
        {"-y and the rename fails", 0, 0, EIO, true, false, "cannot be put in place: Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigns into the fixture's own object, so the pointer the fake calls use stays valid
        // while errors and log are reset.
        fs = FakeFileSystem{};
        fs.renameError = c.renameError;
        fs.linkError = c.linkError;
        fs.replaceError = c.replaceError;
        const std::string target = dir.path + "/out.mp4";
        std::string temporary;
        std::string message;
        {
            // Built here and not through commitFile, because the target has to appear between the
            // constructor and the commit.
            OutputFiles files(target, OutputKind::Mp4, c.overwrite, 1, fakeCalls);
            temporary = files.muxerPath().substr(5);
            writeFile(temporary, "the video");
            if (c.targetAppears) {  // after the check up front
                writeFile(target, "someone else's");
            }
            try {
                files.commit(1);
            } catch (const HostError& e) {
                message = e.what();
            }
        }
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(message.find("the finished render is kept as " + temporary), std::string::npos) << message;
        // Checked after the scope has closed: the destructor, which removes an abandoned render,
        // must leave this one alone.
        EXPECT_EQ(readAll(temporary), "the video");
        EXPECT_EQ(readAll(target), c.targetAppears ? "someone else's" : "");
        // The second pattern asks for a dot and at least two more characters, so it takes the kept
        // temporaries but not the entries . and .. themselves.
        std::system(("rm -f '" + dir.path + "'/* '" + dir.path + "'/.??*").c_str());
    }
}

TEST_F(Placement, TheFileIsSyncedBeforeTheRenameAndTheDirectoryAfter) {
    std::string temporary;
    EXPECT_EQ(commitFile("out.mp4", false, &temporary), "");
    // The whole log is compared, so an extra call fails too. If the rename came before the first
    // sync, a crash could leave the final name on a file whose data never reached the disk; the
    // sync of the directory makes the new name itself last.
    const std::vector<std::string> expected = {
        "fsync " + temporary,
        "renameNoReplace " + temporary + " " + dir.path + "/out.mp4",
        "fsync " + dir.path,
    };
    EXPECT_EQ(fs.log, expected);
}

// A failed sync may mean lost data: the name is not given to the file,
// which is kept with a warning.
TEST_F(Placement, AFileThatCannotBeSyncedIsKeptUnderItsTemporaryName) {
    fs.fsyncError = EIO;
    std::string temporary;
    const std::string message = commitFile("out.mp4", false, &temporary);
    EXPECT_EQ(message, dir.path + "/out.mp4: cannot be synced to the disk (Input/output error); nothing was put in "
                                  "place, the finished render, perhaps incomplete, is kept as " + temporary);
    // The target must not exist at all, not even empty.
    EXPECT_EQ(entries(dir.path), std::set<std::string>{temporary.substr(dir.path.size() + 1)});
    unlink(temporary.c_str());
    // Here the error says that syncing is not supported, not that data was lost, so the render
    // goes into place as usual.
    fs.fsyncError = EINVAL;  // a filesystem that cannot sync at all
    EXPECT_EQ(commitFile("out.mp4", false), "");
    EXPECT_EQ(entries(dir.path), std::set<std::string>{"out.mp4"});
}

TEST_F(Placement, APngSequenceGoesIntoPlaceAsAWhole) {
    EXPECT_EQ(commitFrames(3, false), "");
    EXPECT_EQ(entries(dir.path), (std::set<std::string>{"01.png", "02.png", "03.png"}));
    EXPECT_EQ(readAll(dir.path + "/03.png"), "frame 3");
    // One sync of the whole filesystem before the moves, the directory after.
    ASSERT_GE(fs.log.size(), 5u);
    // The log has at least five entries: one syncfs, three moves and one fsync. The syncfs is
    // given the temporary directory, whose name ends in a varying part, so only its start is
    // compared.
    EXPECT_EQ(fs.log.front().rfind("syncfs " + dir.path + "/.glimmerdot-", 0), 0u) << fs.log.front();
    EXPECT_EQ(fs.log.back(), "fsync " + dir.path);
}

TEST_F(Placement, APngSequenceThatCannotGoWhollyIntoPlaceIsKeptWhole) {
    struct Case {
        const char* name;
        int failMove;          // the n-th move fails
        int renameError;
        const char* appears;   // a file made during the render
        const char* subject;
        const char* reason;
    };
    // In the first case the constructor checks 01.png to 03.png, so the 05.png made later is met
    // only at the commit. In the third, renames are refused and the links are what is counted, so
    // the failure again falls on frame 3.
    const Case cases[] = {
        {"a name past the range checked up front", 0, 0, "05.png", "/05.png", "appeared during the render"},
        {"the third move fails", 3, 0, nullptr, "/03.png", "cannot be put in place: Input/output error"},
        {"no NOREPLACE, the third link fails", 3, EINVAL, nullptr, "/03.png", "cannot be put in place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs = FakeFileSystem{};
        fs.failMove = c.failMove;
        fs.renameError = c.renameError;
        // The track's length said 3 frames, the render gave 5.
        const std::string message = commitFrames(
            5, false,
            [&] {
                if (c.appears != nullptr) {
                    writeFile(dir.path + "/" + c.appears, "someone else's");
                }
            },
            3);
        EXPECT_NE(message.find(std::string(c.subject) + ": " + c.reason), std::string::npos) << message;
        const std::string kept = hidden();
        ASSERT_FALSE(kept.empty());
        EXPECT_NE(message.find("nothing was put in place, the 5 finished frames are kept in " + kept),
                  std::string::npos)
            << message;
        std::set<std::string> left = entries(dir.path);
        left.erase(kept.substr(dir.path.size() + 1));
        // No frame may stay under its final name, not even the two whose moves had succeeded; a
        // file someone else made is left as it was.
        EXPECT_EQ(left, c.appears != nullptr ? std::set<std::string>{c.appears} : std::set<std::string>{});
        // All five are together again, and frame 2 below still has its own contents after being
        // moved and brought back.
        EXPECT_EQ(entries(kept).size(), 5u);
        EXPECT_EQ(readAll(kept + "/02.png"), "frame 2");
        std::system(("rm -rf '" + dir.path + "'/* '" + dir.path + "'/.??*").c_str());
    }
}

TEST_F(Placement, AReplacingPngSequenceCutShortSaysWhatIsWhere) {
    // Moves 1 and 2 succeed and the third fails. A rename that replaces cannot give the old file
    // back, so unlike above the frames in place stay there, and the message has to tell the two
    // groups apart: 2 in place, 5 - 2 = 3 kept.
    fs.failMove = 3;
    const std::string message = commitFrames(5, true);
    const std::string kept = hidden();
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(message.find("frames 1 to 2 are in place (" + dir.path + "/01.png to " + dir.path +
                           "/02.png), the other 3 are kept in " + kept),
              std::string::npos)
        << message;
    EXPECT_EQ(readAll(dir.path + "/02.png"), "frame 2");
    // The kept directory holds just the frames not yet moved, under the names they were to get.
    EXPECT_EQ(entries(kept), (std::set<std::string>{"03.png", "04.png", "05.png"}));
}

}  // namespace
}  // namespace glimmerdot::host
