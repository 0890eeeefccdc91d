// The host's side of the shared track information: the named block
// "SoniqueInformation" (1317 bytes) and its event, created by the host,
// written every frame and removed when the host ends.
#pragma once

#include <cstdint>
#include <string>

namespace glimmerdot::host {

class SharedInfoWriter {
public:
    // Creates (or takes over) the block and the event; throws HostError
    // naming the block when that fails.
    SharedInfoWriter();
    // Unmaps, closes and removes both names.
    ~SharedInfoWriter();
    SharedInfoWriter(const SharedInfoWriter&) = delete;
    SharedInfoWriter& operator=(const SharedInfoWriter&) = delete;

    // Writes the two text lines (cut to their areas, zero-terminated)
    // and the times in milliseconds.
    void write(const std::string& firstLine, const std::string& secondLine, uint32_t totalMs, uint32_t elapsedMs);

    const uint8_t* data() const { return block_; }

private:
    int descriptor_ = -1;
    uint8_t* block_ = nullptr;
    void* event_ = nullptr;
};

// Removes the block's and the event's names; what the plug-in creates
// when it switches Track Info on outlives the process otherwise.
void removeSharedInfoNames();

// Whether the block's name exists now (made by another process, or left
// over): such a block is not this process's to remove.
bool sharedInfoNamesExist();

}  // namespace glimmerdot::host
