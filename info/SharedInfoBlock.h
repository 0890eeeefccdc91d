// Reader of the host's shared track information block (1317 bytes) and
// its event. The platform layer behind it maps the named block.
#pragma once

#include <cstdint>

namespace glimmerdot {

constexpr uint32_t sharedBlockSize = 1317;
constexpr uint32_t trackLineSize = 512;  // 511 characters and a zero

class SharedInfoBlock {
public:
    SharedInfoBlock();
    virtual ~SharedInfoBlock();
    SharedInfoBlock(const SharedInfoBlock&) = delete;
    SharedInfoBlock& operator=(const SharedInfoBlock&) = delete;

    // Acquires the mapping, the view and the event, and announces the
    // reader by writing 1316 at offset 0. Releases a previous open first.
    bool open();
    bool readFirstLine(char* destination) const;   // 512 bytes
    bool readSecondLine(char* destination) const;  // 512 bytes
    bool readTotalTime(uint32_t* value) const;
    bool readElapsedTime(uint32_t* value) const;
    bool isOpen() const { return data_ != nullptr; }

private:
    void release();

    void* mapping_ = nullptr;
    void* view_ = nullptr;
    void* event_ = nullptr;
    uint8_t* data_ = nullptr;
};

}  // namespace glimmerdot
