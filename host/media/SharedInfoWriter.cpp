// POSIX shared memory for the shared track block, under names the
// plug-in's readers are pointed at (info/SharedInfoBlock.h).
// The layout is info/SharedBlockLayout.h's; the announcement word is the
// plug-in's to write.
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
#include "info/SharedBlockLayout.h"
#include "info/SharedInfoBlock.h"
#include "info/SharedMemory.h"

namespace glimmerdot::host {

namespace {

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

ProcessSharedInfoNames processSharedInfoNames() {
    const SharedMemoryNames user = hostSharedMemoryNames();
    const std::string pid = std::to_string(getpid());
    return {std::string(user.block) + "-" + pid, std::string(user.event) + "-" + pid};
}

OwnSharedInfoNames::OwnSharedInfoNames() : names_(processSharedInfoNames()) { setReaderNames(names_.names()); }

OwnSharedInfoNames::~OwnSharedInfoNames() {
    removeSharedInfoNames(names_.names());
    setReaderNames(hostSharedMemoryNames());
}

void removeSharedInfoNames(const SharedMemoryNames& names) {
    shm_unlink(names.block);
    sem_unlink(names.event);
}

SharedInfoWriter::SharedInfoWriter(const SharedMemoryNames& names) : blockName_(names.block), eventName_(names.event) {
    // O_EXCL, so that the block is this writer's own, made with its mode;
    // a name left over from a process that died goes first.
    descriptor_ = shm_open(blockName_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (descriptor_ < 0 && errno == EEXIST && shm_unlink(blockName_.c_str()) == 0) {
        descriptor_ = shm_open(blockName_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    }
    if (descriptor_ < 0 || ftruncate(descriptor_, off_t(sharedBlockSize)) != 0) {
        const std::string reason = std::strerror(errno);
        if (descriptor_ >= 0) {
            close(descriptor_);
            shm_unlink(blockName_.c_str());
        }
        throw HostError("shared memory " + blockName_, "cannot be created: " + reason);
    }
    void* view = mmap(nullptr, sharedBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor_, 0);
    if (view == MAP_FAILED) {
        const std::string reason = std::strerror(errno);
        close(descriptor_);
        shm_unlink(blockName_.c_str());
        throw HostError("shared memory " + blockName_, "cannot be mapped: " + reason);
    }
    block_ = static_cast<uint8_t*>(view);
    std::memset(block_, 0, sharedBlockSize);
    sem_t* event = sem_open(eventName_.c_str(), O_CREAT, 0600, 0u);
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
    removeSharedInfoNames({blockName_.c_str(), eventName_.c_str()});
}

void SharedInfoWriter::write(const std::string& firstLine, const std::string& secondLine, uint32_t totalMs,
                             uint32_t elapsedMs) {
    putWord(block_ + totalTimeOffset, totalMs);
    putWord(block_ + elapsedTimeOffset, elapsedMs);
    putLine(block_ + firstLineOffset, firstLineSize, firstLine);
    putLine(block_ + secondLineOffset, secondLineSize, secondLine);
    // The event stands for an auto-reset event: signalled at most once
    // until someone takes it, so its count never grows without bound.
    if (event_ != nullptr) {
        int value = 0;
        if (sem_getvalue(static_cast<sem_t*>(event_), &value) == 0 && value == 0) {
            sem_post(static_cast<sem_t*>(event_));
        }
    }
}

}  // namespace glimmerdot::host
