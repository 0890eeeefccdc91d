// POSIX shared memory for the shared track block, under the names the
// plug-in's platform layer opens (info/SharedMemory.h).
//
// Layout written: offset 8 total time, 12 elapsed time (little-endian
// 32-bit), 16 the first line (256 bytes), 272 the second line up to the
// end of the block. The word at offset 0 is the plug-in's to write.
#include "host/media/SharedInfoWriter.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/media/AudioSource.h"
#include "info/SharedInfoBlock.h"
#include "info/SharedMemory.h"

namespace glimmerdot::host {

namespace {

constexpr uint32_t totalOffset = 8;
constexpr uint32_t elapsedOffset = 12;
constexpr uint32_t firstLineOffset = 16;
constexpr uint32_t firstLineSize = 256;
constexpr uint32_t secondLineOffset = 272;

void putWord(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

void putLine(uint8_t* at, uint32_t size, const std::string& text) {
    const size_t count = std::min<size_t>(text.size(), size - 1);
    std::memcpy(at, text.data(), count);
    std::memset(at + count, 0, size - count);
}

}  // namespace

SharedInfoWriter::SharedInfoWriter() {
    const SharedMemoryNames names = hostSharedMemoryNames();
    descriptor_ = shm_open(names.block, O_RDWR | O_CREAT, 0600);
    if (descriptor_ < 0 || ftruncate(descriptor_, off_t(sharedBlockSize)) != 0) {
        const std::string reason = std::strerror(errno);
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        throw HostError(std::string("shared memory ") + names.block, "cannot be created: " + reason);
    }
    void* view = mmap(nullptr, sharedBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor_, 0);
    if (view == MAP_FAILED) {
        const std::string reason = std::strerror(errno);
        close(descriptor_);
        shm_unlink(names.block);
        throw HostError(std::string("shared memory ") + names.block, "cannot be mapped: " + reason);
    }
    block_ = static_cast<uint8_t*>(view);
    std::memset(block_, 0, sharedBlockSize);
    sem_t* event = sem_open(names.event, O_CREAT, 0600, 0u);
    event_ = event == SEM_FAILED ? nullptr : event;
}

SharedInfoWriter::~SharedInfoWriter() {
    if (block_ != nullptr) {
        munmap(block_, sharedBlockSize);
    }
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
    if (event_ != nullptr) {
        sem_close(static_cast<sem_t*>(event_));
    }
    removeSharedInfoNames();
}

void SharedInfoWriter::write(const std::string& firstLine, const std::string& secondLine, uint32_t totalMs,
                             uint32_t elapsedMs) {
    putWord(block_ + totalOffset, totalMs);
    putWord(block_ + elapsedOffset, elapsedMs);
    putLine(block_ + firstLineOffset, firstLineSize, firstLine);
    putLine(block_ + secondLineOffset, sharedBlockSize - secondLineOffset, secondLine);
    // The event stands for an auto-reset event: signalled at most once
    // until someone takes it, so its count never grows without bound.
    if (event_ != nullptr) {
        int value = 0;
        if (sem_getvalue(static_cast<sem_t*>(event_), &value) == 0 && value == 0) {
            sem_post(static_cast<sem_t*>(event_));
        }
    }
}

void removeSharedInfoNames() {
    const SharedMemoryNames names = hostSharedMemoryNames();
    shm_unlink(names.block);
    sem_unlink(names.event);
}

bool sharedInfoNamesExist() {
    const int descriptor = shm_open(hostSharedMemoryNames().block, O_RDONLY, 0);
    if (descriptor < 0) {
        return false;
    }
    close(descriptor);
    return true;
}

}  // namespace glimmerdot::host
