// Reader of the host's shared track information block (1317 bytes, laid
// out as info/SharedBlockLayout.h says) and its event. The platform layer
// behind it (info/SharedMemory.h) maps the named block.
//
// The host may rewrite the block at any time, so no read trusts its
// terminators: every copy is bounded by the line size and the block's end.
#pragma once

#include <cstdint>
#include <string>

#include "info/SharedBlockLayout.h"
#include "info/SharedMemory.h"

namespace glimmerdot {

// The size of a line as the reader hands it out; the first line's copy
// may run on into the second line's area when the host left it
// unterminated.
constexpr uint32_t trackLineSize = 512;  // 511 characters and a zero

// The names every reader made without names opens. They are the host's;
// only tests point them at objects of their own, so that runs beside each
// other never share a block.
SharedMemoryNames readerNames();
void setReaderNames(const SharedMemoryNames& names);

class SharedInfoBlock {
public:
    SharedInfoBlock();
    explicit SharedInfoBlock(const SharedMemoryNames& names);
    virtual ~SharedInfoBlock();
    SharedInfoBlock(const SharedInfoBlock&) = delete;
    SharedInfoBlock& operator=(const SharedInfoBlock&) = delete;

    // Acquires the mapping, the view and the event, and announces the
    // reader by writing 1316 at offset 0. Releases a previous open first;
    // a failed open leaves nothing held.
    bool open();
    bool readFirstLine(char* destination) const;   // 512 bytes
    bool readSecondLine(char* destination) const;  // 512 bytes
    bool readTotalTime(uint32_t* value) const;
    bool readElapsedTime(uint32_t* value) const;
    bool isOpen() const { return data_ != nullptr; }

private:
    void release();

    std::string blockName_;
    std::string eventName_;
    SharedHandle mapping_;
    void* view_ = nullptr;
    SharedHandle event_;
    uint8_t* data_ = nullptr;
};

}  // namespace glimmerdot
