// The shared block reader against blocks a test host creates under names
// of its own: what open creates and announces, the bounded reads, and that
// every handle is released once and only once.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "info/SharedInfoBlock.h"
#include "tests/info/HostBlock.h"

namespace glimmerdot {
namespace {

using testing::HostBlock;
using testing::TestNames;

// The count includes the "." and ".." entries and the descriptor opendir itself uses. These extras
// are the same in each count, so compare two results and do not read one as an absolute number.
int openDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) {
            ++count;
        }
        closedir(dir);
    }
    return count;
}

// Mappings of this process whose file name ends in `name`.
int mappingsOf(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        // The length test must come first: for a shorter line the subtraction would wrap and
        // compare would throw. The comparison adds 1 or 0. Linux appends " (deleted)" to the path
        // of an unlinked object, so names must still exist when their mappings are counted.
        count += line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0;
    }
    return count;
}

struct Lines {
    std::string first;
    std::string second;
};

// Needs an open reader, since both reads are expected to succeed. Each returned string ends at the
// first zero of its buffer.
Lines readLines(const SharedInfoBlock& reader) {
    char first[trackLineSize];
    char second[trackLineSize];
    // A filler other than zero makes the terminator checks mean something: a zero found later was
    // put there by the read.
    std::memset(first, '#', sizeof first);
    std::memset(second, '#', sizeof second);
    EXPECT_TRUE(reader.readFirstLine(first));
    EXPECT_TRUE(reader.readSecondLine(second));
    // Both copies are terminated inside their 512 bytes.
    EXPECT_NE(std::memchr(first, 0, sizeof first), nullptr);
    EXPECT_NE(std::memchr(second, 0, sizeof second), nullptr);
    return {first, second};
}

TEST(SharedInfoBlock, ReaderThatWasNeverOpenedReadsNothing) {
    TestNames names;
    SharedInfoBlock reader(names.names());
    EXPECT_FALSE(reader.isOpen());
    char line[trackLineSize];
    // The '#' bytes and the 77 are markers. A refused read must return false and also leave the
    // caller's buffer and number as they were.
    std::memset(line, '#', sizeof line);
    uint32_t value = 77;
    EXPECT_FALSE(reader.readFirstLine(line));
    EXPECT_FALSE(reader.readSecondLine(line));
    EXPECT_FALSE(reader.readTotalTime(&value));
    EXPECT_FALSE(reader.readElapsedTime(&value));
    EXPECT_EQ(line[0], '#');
    EXPECT_EQ(value, 77u);
    // Nothing was created either.
    EXPECT_LT(shm_open(names.block.c_str(), O_RDONLY, 0), 0);
}

TEST(SharedInfoBlock, OpenCreatesAnOwnerOnlyBlockAndEventAndAnnouncesItself) {
    TestNames names;
    {
        SharedInfoBlock reader(names.names());
        ASSERT_TRUE(reader.open());
        EXPECT_TRUE(reader.isOpen());

        // The host attaches after the reader has created the block. Its creation mode applies only
        // to a new object, so the 0600 checked below is the reader's own choice.
        HostBlock host(names.block);
        ASSERT_TRUE(host.ok());
        // 1316 = 0x524, little-endian at offset 0; everything else is zero.
        EXPECT_EQ(host.bytes()[0], 0x24);
        EXPECT_EQ(host.bytes()[1], 0x05);
        EXPECT_EQ(host.bytes()[2], 0);
        EXPECT_EQ(host.bytes()[3], 0);
        // Covers offsets 4 to 1316, the last byte included. ASSERT stops at the first wrong byte
        // instead of reporting over a thousand.
        for (uint32_t i = 4; i < testing::hostBlockSize; ++i) {
            ASSERT_EQ(host.bytes()[i], 0) << i;
        }
        const Lines lines = readLines(reader);
        EXPECT_EQ(lines.first, "");
        EXPECT_EQ(lines.second, "");
        // Starting from 9 shows that the zeros come from the block and not from the variables.
        uint32_t total = 9;
        uint32_t elapsed = 9;
        EXPECT_TRUE(reader.readTotalTime(&total));
        EXPECT_TRUE(reader.readElapsedTime(&elapsed));
        EXPECT_EQ(total, 0u);
        EXPECT_EQ(elapsed, 0u);

        struct stat info {};
        ASSERT_EQ(stat(("/dev/shm" + names.block).c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 1317);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // On Linux glibc keeps a named semaphore as a file with "sem." before its name, so the
        // leading slash is cut off first. The block's file carries its name unchanged.
        ASSERT_EQ(stat(("/dev/shm/sem." + names.event.substr(1)).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // The event starts unsignalled and the reader never signals it.
        sem_t* event = sem_open(names.event.c_str(), 0);
        // With no creation flag, sem_open finds existing semaphores only, so success here proves
        // that the reader made one.
        ASSERT_NE(event, SEM_FAILED);
        int value = -1;
        EXPECT_EQ(sem_getvalue(event, &value), 0);
        EXPECT_EQ(value, 0);
        sem_close(event);
    }
    // The host owns both names: the reader never removes them.
    struct stat info {};
    EXPECT_EQ(stat(("/dev/shm" + names.block).c_str(), &info), 0);
    EXPECT_EQ(stat(("/dev/shm/sem." + names.event.substr(1)).c_str(), &info), 0);
}

TEST(SharedInfoBlock, ReadsBoundedLinesAndLittleEndianTimes) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each
        // works on the block it is given.
        void (*write)(HostBlock&);
        std::string first;
        std::string second;
        uint32_t total;
        uint32_t elapsed;
    };
    // The first line starts at offset 16 and the second at 272. 700 bytes from 16 end at 715, so
    // the second line holds 716 - 272 = 444 of them, while the first is cut at 511 to leave room
    // for its zero. In the block of 'z' bytes (0x7a), open rewrites the word at 0 and the times at
    // 8 and 12 keep 0x7a7a7a7a.
    const Case cases[] = {
        {"a track",
         [](HostBlock& b) { b.writeTrack("Artist", "Title", 245300, 1500); },
         "Artist", "Title", 245300, 1500},
        {"all bits set and mixed bytes in the times",
         [](HostBlock& b) {
             b.setWord(8, 4294967295u);
             // Four different bytes expose a wrong byte order, and 0x84 in the top place exposes
             // sign extension. Lowest byte first gives 0x84030201.
             const uint8_t mixed[4] = {0x01, 0x02, 0x03, 0x84};
             std::memcpy(b.bytes() + 12, mixed, 4);
         },
         "", "", 4294967295u, 0x84030201u},
        {"a first line without its zero runs on into the second",
         [](HostBlock& b) {
             // 256 bytes fill offsets 16 to 271 exactly, so the first zero met is the one after
             // "Title".
             std::memset(b.bytes() + 16, 'a', 256);
             b.setText(272, "Title");
         },
         std::string(256, 'a') + "Title", "Title", 0, 0},
        {"a first line without any zero stops at 511 characters",
         [](HostBlock& b) { std::memset(b.bytes() + 16, 'b', 700); },
         std::string(511, 'b'), std::string(444, 'b'), 0, 0},
        {"a block without a single zero",
         [](HostBlock& b) { std::memset(b.bytes(), 'z', testing::hostBlockSize); },
         std::string(511, 'z'), std::string(511, 'z'), 0x7a7a7a7au, 0x7a7a7a7au},
        {"bytes above 127 pass unchanged",
         [](HostBlock& b) { b.writeTrack("\xc3\xa9t\xe9", "\xff", 1, 2); },
         "\xc3\xa9t\xe9", "\xff", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the host and the reader, so it is destroyed after them: the names are
        // unlinked once both have let go. Fresh names for each case keep one case's bytes out of
        // the next.
        TestNames names;
        HostBlock host(names.block);
        ASSERT_TRUE(host.ok());
        // Writing before the reader opens also checks that open leaves the lines and times of an
        // existing block alone.
        c.write(host);
        SharedInfoBlock reader(names.names());
        ASSERT_TRUE(reader.open());
        const Lines lines = readLines(reader);
        EXPECT_EQ(lines.first, c.first);
        EXPECT_EQ(lines.second, c.second);
        uint32_t total = 0;
        uint32_t elapsed = 0;
        EXPECT_TRUE(reader.readTotalTime(&total));
        EXPECT_TRUE(reader.readElapsedTime(&elapsed));
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(elapsed, c.elapsed);
    }
}

TEST(SharedInfoBlock, GrowsAShortBlockAndKeepsALongOne) {
    TestNames shortNames;
    {
        // Leaving the scope unmaps the 100 bytes, but a shared memory object lives until it is
        // unlinked, so the reader finds the text and has to grow the block around it.
        HostBlock host(shortNames.block, 100);
        ASSERT_TRUE(host.ok());
        host.setText(16, "Kept");
    }
    SharedInfoBlock reader(shortNames.names());
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(readLines(reader).first, "Kept");
    struct stat info {};
    ASSERT_EQ(stat(("/dev/shm" + shortNames.block).c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 1317);

    TestNames longNames;
    // This host stays mapped while the reader opens. Cutting the block to 1317 would take away
    // bytes the host still counts as its own.
    HostBlock host(longNames.block, 4096);
    ASSERT_TRUE(host.ok());
    SharedInfoBlock longReader(longNames.names());
    ASSERT_TRUE(longReader.open());
    ASSERT_EQ(stat(("/dev/shm" + longNames.block).c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 4096);
}

TEST(SharedInfoBlock, ReopenReleasesFirstAndDestructionReleasesEverything) {
    TestNames names;
    const int descriptorsBefore = openDescriptors();
    {
        SharedInfoBlock reader(names.names());
        // Repeating the open makes a leak plain: one handle lost per call would leave about 40
        // mappings or descriptors where one is expected.
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(reader.open());
        }
        EXPECT_EQ(mappingsOf(names.block), 1);
        EXPECT_EQ(mappingsOf("sem." + names.event.substr(1)), 1);
        // The semaphore adds none, because glibc closes its descriptor once the semaphore is
        // mapped.
        EXPECT_EQ(openDescriptors(), descriptorsBefore + 1);  // the block's descriptor
    }
    EXPECT_EQ(mappingsOf(names.block), 0);
    EXPECT_EQ(mappingsOf("sem." + names.event.substr(1)), 0);
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

TEST(SharedInfoBlock, FailedOpenLeavesNothingHeld) {
    TestNames names;
    const int descriptorsBefore = openDescriptors();
    {
        // No descriptor can be had: the reopen releases the first open and
        // then fails to create the block.
        SharedInfoBlock reader(names.names());
        // The first open has to succeed, so that the failing one has a mapping, a descriptor and
        // an event to let go.
        ASSERT_TRUE(reader.open());
        rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit none = saved;
        // Lowering the soft limit stops new descriptors but leaves open ones usable. The hard
        // limit stays as it was, so the soft one can be raised again without privileges.
        none.rlim_cur = 0;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
        const bool reopened = reader.open();
        // The limit is restored before any result is checked, because the helpers below need
        // descriptors of their own to read /proc.
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
        EXPECT_FALSE(reopened);
        EXPECT_FALSE(reader.isOpen());
        char line[trackLineSize];
        EXPECT_FALSE(reader.readFirstLine(line));
        EXPECT_EQ(mappingsOf(names.block), 0);
        EXPECT_EQ(mappingsOf("sem." + names.event.substr(1)), 0);
        EXPECT_EQ(openDescriptors(), descriptorsBefore);
    }
    // Counted again after the destructor, which must have nothing left to release following the
    // failed open.
    EXPECT_EQ(openDescriptors(), descriptorsBefore);

    // A name the system refuses.
    SharedInfoBlock refused(SharedMemoryNames{"/no/such/block", names.event.c_str()});
    EXPECT_FALSE(refused.open());
    EXPECT_FALSE(refused.isOpen());
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    // The event name is valid here, so this shows that a refused block leaves no event mapped
    // either.
    EXPECT_EQ(mappingsOf("sem." + names.event.substr(1)), 0);
}

TEST(SharedInfoBlock, AnEventThatCannotBeHadDoesNotStopTheBlock) {
    TestNames names;
    HostBlock host(names.block);
    ASSERT_TRUE(host.ok());
    host.writeTrack("One", "Two", 3, 4);
    // The slashes inside the event name make sem_open refuse it, while the block name is good.
    // Only the block decides whether open succeeds.
    SharedInfoBlock reader(SharedMemoryNames{names.block.c_str(), "/no/such/event"});
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(readLines(reader).first, "One");
    // The reader still announces itself in the word at offset 0 without an event.
    EXPECT_EQ(host.word(0), 1316u);
}

// On POSIX the names are per user, so that one user's block never stands
// in another's way; the readers open them unless a host moves them.
TEST(SharedInfoBlock, DefaultNamesAreTheUsersUnlessAHostMovesThem) {
    // The names in force are kept so that they can be put back below; the setting is shared by the
    // whole process.
    const SharedMemoryNames host = hostSharedMemoryNames();
    const std::string uid = std::to_string(geteuid());
    EXPECT_EQ(std::string(host.block), "/SoniqueInformation-" + uid);
    EXPECT_EQ(std::string(host.event), "/SoniqueInformationEvent-" + uid);
    EXPECT_STREQ(readerNames().block, host.block);
    EXPECT_STREQ(readerNames().event, host.event);

    TestNames names;
    {
        HostBlock writer(names.block);
        ASSERT_TRUE(writer.ok());
        writer.setText(16, "Moved");
        setReaderNames(names.names());
    }
    // The reader is built while the moved names are in force, and these are put back before it
    // opens. Reading "Moved" therefore proves that a reader takes its names at construction, and
    // that later changes do not redirect it.
    SharedInfoBlock reader;
    setReaderNames(host);
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(readLines(reader).first, "Moved");
    EXPECT_STREQ(readerNames().block, host.block);
}

// A block under this user's name that belongs to someone else was put
// there by that someone: it is refused, not read or announced into.
TEST(SharedInfoBlock, ABlockOfAnotherUserIsRefused) {
    TestNames names;
    HostBlock other(names.block);
    ASSERT_TRUE(other.ok());
    other.setText(16, "Not yours");
    const int fd = shm_open(names.block.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // The -1 leaves the group unchanged. The mapping in `other` stays valid after the owner
    // changes, so the untouched first word can still be checked at the end.
    const bool given = fchown(fd, geteuid() + 1, uid_t(-1)) == 0;
    close(fd);
    if (!given) {
        GTEST_SKIP() << "giving a block to another user needs CAP_CHOWN";
    }
    SharedInfoBlock reader(names.names());
    // A process allowed to give files away is usually root, which mode 0600 does not keep out, so
    // the refusal has to rest on who owns the block.
    EXPECT_FALSE(reader.open());
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(other.word(0), 0u);  // nothing announced
}

// The host is another process: it creates the block and writes a track,
// the reader here opens it, and a later write shows through the same view.
TEST(SharedInfoBlock, ReadsWhatAnotherProcessWrites) {
    TestNames names;
    // Returns true only if the child exited normally with status 0, so a crash in the child counts
    // as a failed write.
    auto writeInChild = [&](const char* first, const char* second, uint32_t total, uint32_t elapsed) {
        const pid_t pid = fork();
        if (pid == 0) {
            HostBlock block(names.block);
            if (!block.ok()) {
                _exit(1);
            }
            block.writeTrack(first, second, total, elapsed);
            // _exit skips destructors and the test framework's exit work. A normal exit path could
            // run the child's copy of `names` and unlink the block the parent is about to read.
            _exit(0);
        }
        int status = 0;
        // Waiting also orders the two processes: the child's writes are complete before the parent
        // reads.
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    ASSERT_TRUE(writeInChild("Some Artist", "Some Title", 245300, 1500));
    SharedInfoBlock reader(names.names());
    ASSERT_TRUE(reader.open());
    Lines lines = readLines(reader);
    EXPECT_EQ(lines.first, "Some Artist");
    EXPECT_EQ(lines.second, "Some Title");
    uint32_t elapsed = 0;
    EXPECT_TRUE(reader.readElapsedTime(&elapsed));
    EXPECT_EQ(elapsed, 1500u);

    // The reader is not reopened. The second child maps the same object, and sizing it to the same
    // length leaves the reader's view intact.
    ASSERT_TRUE(writeInChild("Next Artist", "Next Title", 180000, 2500));
    lines = readLines(reader);
    EXPECT_EQ(lines.first, "Next Artist");
    EXPECT_EQ(lines.second, "Next Title");
    EXPECT_TRUE(reader.readElapsedTime(&elapsed));
    EXPECT_EQ(elapsed, 2500u);
}

}  // namespace
}  // namespace glimmerdot
