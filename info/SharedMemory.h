// The platform layer under SharedInfoBlock: a named block of shared memory
// and a named event beside it. One file per platform implements it:
// SharedMemoryPosix.cpp (POSIX shared memory and a named semaphore) and
// SharedMemoryWin32.cpp (a mapping backed by the paging file and an event).
//
// Handles say whether they are held. The release functions act on held
// handles only and clear them, so a second release does nothing. Nothing
// here ever removes a name: the host owns both objects.
#pragma once

#include <cstdint>

namespace glimmerdot {

// A mapping, file descriptor or event of the platform, as an integer.
struct SharedHandle {
    intptr_t value = 0;
    bool held = false;
};

// The names of the block and of its event, in the platform's spelling.
struct SharedMemoryNames {
    const char* block = nullptr;
    const char* event = nullptr;
};

// The names under which the host publishes its track information: on
// Windows exactly the host's ("SoniqueInformation" and
// "SoniqueInformationEvent"), on POSIX the same with the user id
// appended ("/SoniqueInformation-1000"), so that every user has a block of
// their own. The strings live as long as the process.
SharedMemoryNames hostSharedMemoryNames();

// Creates the named block of `size` bytes, or opens it when it exists. On
// failure the handle is not held; on POSIX a block of another user's
// counts as a failure.
SharedHandle createSharedBlock(const char* name, uint32_t size);

// Maps the first `size` bytes of the block for reading and writing;
// nullptr on failure.
void* mapSharedBlock(const SharedHandle& block, uint32_t size);

// Creates the named event, or opens it when it exists. It is only kept,
// never waited on or signalled. On failure the handle is not held.
SharedHandle createSharedEvent(const char* name);

void unmapSharedBlock(void*& view, uint32_t size);
void closeSharedEvent(SharedHandle& event);
void closeSharedBlock(SharedHandle& block);

}  // namespace glimmerdot
