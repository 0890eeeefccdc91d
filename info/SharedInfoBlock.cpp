// The shared block reader: open and release in the host's order, and
// bounded reads of its lines and times.
#include "info/SharedInfoBlock.h"

namespace glimmerdot {

namespace {

// Process-wide, kept as copies so that the caller's strings may go.
struct ReaderNames {
    std::string block;
    std::string event;
};

ReaderNames& currentReaderNames() {
    static ReaderNames names{hostSharedMemoryNames().block, hostSharedMemoryNames().event};
    return names;
}

// Little-endian word at offset, whatever the host's byte order.
uint32_t wordAt(const uint8_t* data, uint32_t offset) {
    return uint32_t(data[offset]) | (uint32_t(data[offset + 1]) << 8) | (uint32_t(data[offset + 2]) << 16) |
           (uint32_t(data[offset + 3]) << 24);
}

void storeWord(uint8_t* data, uint32_t offset, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i) {
        data[offset + i] = uint8_t(value >> (8 * i));
    }
}

// Copies the text at offset up to its zero, but at most 511 characters and
// never past the block's last byte, then terminates the copy. Each byte is
// read once, so a host writing meanwhile cannot move the end.
void copyLine(const uint8_t* data, uint32_t offset, char* destination) {
    const uint32_t room = sharedBlockSize - offset;
    const uint32_t limit = room < trackLineSize - 1 ? room : trackLineSize - 1;
    uint32_t n = 0;
    for (; n < limit; ++n) {
        const uint8_t c = data[offset + n];
        if (c == 0) {
            break;
        }
        destination[n] = char(c);
    }
    destination[n] = 0;
}

}  // namespace

SharedMemoryNames readerNames() {
    const ReaderNames& names = currentReaderNames();
    return {names.block.c_str(), names.event.c_str()};
}

void setReaderNames(const SharedMemoryNames& names) {
    currentReaderNames() = ReaderNames{names.block, names.event};
}

SharedInfoBlock::SharedInfoBlock() : SharedInfoBlock(readerNames()) {}

SharedInfoBlock::SharedInfoBlock(const SharedMemoryNames& names) : blockName_(names.block), eventName_(names.event) {}

SharedInfoBlock::~SharedInfoBlock() { release(); }

bool SharedInfoBlock::open() {
    release();
    mapping_ = createSharedBlock(blockName_.c_str(), sharedBlockSize);
    if (!mapping_.held) {
        return false;
    }
    view_ = mapSharedBlock(mapping_, sharedBlockSize);
    if (view_ == nullptr) {
        closeSharedBlock(mapping_);
        return false;
    }
    // The event is kept whether or not it could be had; nothing waits on it.
    event_ = createSharedEvent(eventName_.c_str());
    data_ = static_cast<uint8_t*>(view_);
    storeWord(data_, announceOffset, readerAnnouncement);
    return true;
}

// Releases what open took, the view first, then the event and the mapping.
// Only held handles are released, and each is cleared.
void SharedInfoBlock::release() {
    data_ = nullptr;
    unmapSharedBlock(view_, sharedBlockSize);
    closeSharedEvent(event_);
    closeSharedBlock(mapping_);
}

bool SharedInfoBlock::readFirstLine(char* destination) const {
    if (data_ == nullptr) {
        return false;
    }
    copyLine(data_, firstLineOffset, destination);
    return true;
}

bool SharedInfoBlock::readSecondLine(char* destination) const {
    if (data_ == nullptr) {
        return false;
    }
    copyLine(data_, secondLineOffset, destination);
    return true;
}

bool SharedInfoBlock::readTotalTime(uint32_t* value) const {
    if (data_ == nullptr) {
        return false;
    }
    *value = wordAt(data_, totalTimeOffset);
    return true;
}

bool SharedInfoBlock::readElapsedTime(uint32_t* value) const {
    if (data_ == nullptr) {
        return false;
    }
    *value = wordAt(data_, elapsedTimeOffset);
    return true;
}

}  // namespace glimmerdot
