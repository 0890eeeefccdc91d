// The host's side of the shared track information, for tests: a block and
// an event under names of this test process's own, created, written and
// finally removed the way a host would, with the system calls directly.
//
// Names carry the process id and a counter, so tests running beside each
// other (and the plug-in's own names) never meet.
#pragma once

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "info/SharedMemory.h"

namespace glimmerdot::testing {

constexpr uint32_t hostBlockSize = 1317;

inline std::string uniqueName(const char* tag) {
    static int counter = 0;
    return "/glimmerdot-test-" + std::to_string(getpid()) + "-" + tag + "-" + std::to_string(++counter);
}

// Reserves a pair of names and removes both objects when it goes, whoever
// created them.
struct TestNames {
    std::string block = uniqueName("block");
    std::string event = uniqueName("event");

    TestNames() = default;
    TestNames(const TestNames&) = delete;
    TestNames& operator=(const TestNames&) = delete;
    ~TestNames() {
        shm_unlink(block.c_str());
        sem_unlink(event.c_str());
    }
    SharedMemoryNames names() const { return {block.c_str(), event.c_str()}; }
};

// A mapping of the named block as the host holds it.
class HostBlock {
public:
    // Creates the block with `size` bytes (or opens it, then sizes it).
    explicit HostBlock(const std::string& name, uint32_t size = hostBlockSize) : size_(size) {
        fd_ = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd_ >= 0 && ftruncate(fd_, off_t(size)) == 0) {
            void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
            bytes_ = view == MAP_FAILED ? nullptr : static_cast<uint8_t*>(view);
        }
    }
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;
    ~HostBlock() {
        if (bytes_ != nullptr) {
            munmap(bytes_, size_);
        }
        if (fd_ >= 0) {
            close(fd_);
        }
    }

    bool ok() const { return bytes_ != nullptr; }
    uint8_t* bytes() { return bytes_; }

    void setWord(uint32_t offset, uint32_t value) {
        for (uint32_t i = 0; i < 4; ++i) {
            bytes_[offset + i] = uint8_t(value >> (8 * i));
        }
    }
    uint32_t word(uint32_t offset) const {
        return uint32_t(bytes_[offset]) | uint32_t(bytes_[offset + 1]) << 8 | uint32_t(bytes_[offset + 2]) << 16 |
               uint32_t(bytes_[offset + 3]) << 24;
    }
    // Writes text with its terminating zero at offset.
    void setText(uint32_t offset, const char* text) { std::memcpy(bytes_ + offset, text, std::strlen(text) + 1); }

    // What a host writes for a track: two lines and two times.
    void writeTrack(const char* first, const char* second, uint32_t totalMs, uint32_t elapsedMs) {
        setWord(8, totalMs);
        setWord(12, elapsedMs);
        setText(16, first);
        setText(272, second);
    }

private:
    uint32_t size_ = 0;
    int fd_ = -1;
    uint8_t* bytes_ = nullptr;
};

}  // namespace glimmerdot::testing
