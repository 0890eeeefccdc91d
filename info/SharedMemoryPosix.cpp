// The shared block as POSIX shared memory, its event as a named semaphore.
//
// On POSIX the names are this system's own, so they are made per user:
// "/SoniqueInformation-UID" and "/SoniqueInformationEvent-UID", with the
// effective user id. Users of one machine never meet in one block, and a
// block another user left behind does not stop this user's Track Info.
// Both objects are created for the owner only (mode 0600), and a block
// under this user's name that belongs to someone else (made by another
// user before this one) is refused rather than read.
//
// The block is grown to its full size only when it is smaller, so a block
// the host has already filled keeps its content; mapping past the end of
// a shorter object would fault on first touch.
#include "info/SharedMemory.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace glimmerdot {

SharedMemoryNames hostSharedMemoryNames() {
    static const std::string uid = std::to_string(geteuid());
    static const std::string block = "/SoniqueInformation-" + uid;
    static const std::string event = "/SoniqueInformationEvent-" + uid;
    return {block.c_str(), event.c_str()};
}

SharedHandle createSharedBlock(const char* name, uint32_t size) {
    const int fd = shm_open(name, O_RDWR | O_CREAT, 0600);
    if (fd < 0) {
        return {};
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_uid != geteuid() ||
        (info.st_size < off_t(size) && ftruncate(fd, off_t(size)) != 0)) {
        close(fd);
        return {};
    }
    return {intptr_t(fd), true};
}

void* mapSharedBlock(const SharedHandle& block, uint32_t size) {
    if (!block.held) {
        return nullptr;
    }
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, int(block.value), 0);
    return view == MAP_FAILED ? nullptr : view;
}

SharedHandle createSharedEvent(const char* name) {
    sem_t* event = sem_open(name, O_CREAT, 0600, 0u);
    if (event == SEM_FAILED) {
        return {};
    }
    return {reinterpret_cast<intptr_t>(event), true};
}

void unmapSharedBlock(void*& view, uint32_t size) {
    if (view != nullptr) {
        munmap(view, size);
        view = nullptr;
    }
}

void closeSharedEvent(SharedHandle& event) {
    if (event.held) {
        sem_close(reinterpret_cast<sem_t*>(event.value));
        event = {};
    }
}

void closeSharedBlock(SharedHandle& block) {
    if (block.held) {
        close(int(block.value));
        block = {};
    }
}

}  // namespace glimmerdot
