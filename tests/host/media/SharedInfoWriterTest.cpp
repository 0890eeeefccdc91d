// The hosts' own shared block: per process, under the plug-in's reader
// names while a host drives it, and gone when the host is done.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/media/SharedInfoWriter.h"
#include "info/SharedInfoBlock.h"

namespace glimmerdot::host {
namespace {

bool blockExists(const std::string& name) {
    const int fd = shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

bool eventExists(const std::string& name) { return access(("/dev/shm/sem." + name.substr(1)).c_str(), F_OK) == 0; }

TEST(SharedInfoWriter, NamesArePerUserAndProcess) {
    const ProcessSharedInfoNames own = processSharedInfoNames();
    std::string suffix = "-";
    suffix += std::to_string(geteuid());
    suffix += "-";
    suffix += std::to_string(getpid());
    EXPECT_EQ(own.block, "/SoniqueInformation" + suffix);
    EXPECT_EQ(own.event, "/SoniqueInformationEvent" + suffix);

    // Two renders at once are two processes: two blocks.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
        const std::string name = processSharedInfoNames().block;
        const bool written = write(pipeEnds[1], name.data(), name.size()) == ssize_t(name.size());
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    char name[256] = {};
    const ssize_t got = read(pipeEnds[0], name, sizeof name - 1);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_GT(got, 0);
    EXPECT_NE(std::string(name), own.block);
}

// What the plug-in creates when Track Info goes on (a reader made without
// names) is this process's block, and it goes with the host's claim.
TEST(SharedInfoWriter, TheHostsClaimPointsTheReadersAndRemovesWhatTheyMade) {
    const ProcessSharedInfoNames own = processSharedInfoNames();
    const std::string user = hostSharedMemoryNames().block;
    {
        const OwnSharedInfoNames claim;
        EXPECT_EQ(std::string(readerNames().block), own.block);
        EXPECT_EQ(std::string(readerNames().event), own.event);
        SharedInfoBlock reader;  // as the Track Info row makes it
        ASSERT_TRUE(reader.open());
        EXPECT_TRUE(blockExists(own.block));
        EXPECT_TRUE(eventExists(own.event));
    }
    EXPECT_FALSE(blockExists(own.block));
    EXPECT_FALSE(eventExists(own.event));
    EXPECT_EQ(std::string(readerNames().block), user);
}

// A block left under the names by a process that died (pids come back)
// is replaced by a fresh one, and the writer removes its names at the end.
TEST(SharedInfoWriter, ALeftoverBlockIsReplacedAndTheNamesGoAtTheEnd) {
    const ProcessSharedInfoNames own = processSharedInfoNames();
    {
        const int fd = shm_open(own.block.c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 4096), 0);
        void* view = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ASSERT_NE(view, MAP_FAILED);
        static_cast<char*>(view)[16] = 'X';
        munmap(view, 4096);
        close(fd);
    }
    {
        SharedInfoWriter writer(own.names());
        EXPECT_EQ(writer.data()[16], 0);  // a fresh block
        writer.write("Artist", "Title", 1000, 500);
        SharedInfoBlock reader(own.names());
        ASSERT_TRUE(reader.open());
        char line[trackLineSize];
        ASSERT_TRUE(reader.readFirstLine(line));
        EXPECT_STREQ(line, "Artist");
        struct stat info {};
        const int fd = shm_open(own.block.c_str(), O_RDONLY, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fstat(fd, &info), 0);
        close(fd);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_size, off_t(sharedBlockSize));
    }
    EXPECT_FALSE(blockExists(own.block));
    EXPECT_FALSE(eventExists(own.event));
}

}  // namespace
}  // namespace glimmerdot::host
