// The host's side of the shared track information: the named block
// (1317 bytes) and its event, created by the host, written every frame
// and removed when the host ends.
//
// A host that drives the plug-in itself gives it a block of the
// process's own (OwnSharedInfoNames): two hosts running at once then
// never write into, or remove, each other's block, and whatever the
// plug-in creates under those names when Track Info goes on is removed
// with them.
#pragma once

#include <cstdint>
#include <string>

#include "info/SharedMemory.h"

namespace glimmerdot::host {

// The names of this process's own block and event: the user's names
// (hostSharedMemoryNames) with the process id appended, as in
// "/SoniqueInformation-1000-4242".
struct ProcessSharedInfoNames {
    std::string block;
    std::string event;
    SharedMemoryNames names() const { return {block.c_str(), event.c_str()}; }
};
ProcessSharedInfoNames processSharedInfoNames();

// While it lives, the plug-in's readers made without names (the Track
// Info row of the panel) open this process's own names. When it goes, it
// removes both names, whoever created the objects, and points the
// readers back at the user's names. One at a time per process.
class OwnSharedInfoNames {
public:
    OwnSharedInfoNames();
    ~OwnSharedInfoNames();
    OwnSharedInfoNames(const OwnSharedInfoNames&) = delete;
    OwnSharedInfoNames& operator=(const OwnSharedInfoNames&) = delete;

    SharedMemoryNames names() const { return names_.names(); }

private:
    ProcessSharedInfoNames names_;
};

// Removes a block's and an event's names; the objects go once the last
// process that maps them lets go.
void removeSharedInfoNames(const SharedMemoryNames& names);

class SharedInfoWriter {
public:
    // Creates the block and the event under `names` (a fresh block: one
    // left under them by a process that died is replaced); throws
    // HostError naming the block when that fails.
    explicit SharedInfoWriter(const SharedMemoryNames& names);
    // Unmaps, closes and removes both names.
    ~SharedInfoWriter();
    SharedInfoWriter(const SharedInfoWriter&) = delete;
    SharedInfoWriter& operator=(const SharedInfoWriter&) = delete;

    // Writes the two text lines (cut to their areas, zero-terminated)
    // and the times in milliseconds.
    void write(const std::string& firstLine, const std::string& secondLine, uint32_t totalMs, uint32_t elapsedMs);

    const uint8_t* data() const { return block_; }

private:
    std::string blockName_;
    std::string eventName_;
    int descriptor_ = -1;
    uint8_t* block_ = nullptr;
    void* event_ = nullptr;
};

}  // namespace glimmerdot::host
