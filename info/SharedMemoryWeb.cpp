// The shared block in the browser, where a page has no shared memory
// between programs: named blocks live in this module's own memory, created
// zero-filled on first use and kept (with their content) for the life of
// the module, so a host in the same module could still fill one. Events
// are names only; nothing waits on them anywhere.
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "info/SharedMemory.h"

namespace glimmerdot {

namespace {

struct NamedBlock {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
};

std::map<std::string, NamedBlock>& blocks() {
    static std::map<std::string, NamedBlock> named;
    return named;
}

}  // namespace

SharedMemoryNames hostSharedMemoryNames() { return {"/SoniqueInformation", "/SoniqueInformationEvent"}; }

SharedHandle createSharedBlock(const char* name, uint32_t size) {
    if (name == nullptr) {
        return {};
    }
    NamedBlock& block = blocks()[name];
    if (block.size < size) {
        auto grown = std::make_unique<uint8_t[]>(size);  // zero-filled
        if (block.size > 0) {
            std::memcpy(grown.get(), block.bytes.get(), block.size);
        }
        block.bytes = std::move(grown);
        block.size = size;
    }
    return {reinterpret_cast<intptr_t>(&block), true};
}

void* mapSharedBlock(const SharedHandle& block, uint32_t size) {
    if (!block.held) {
        return nullptr;
    }
    const auto* named = reinterpret_cast<const NamedBlock*>(block.value);
    return named->size >= size ? named->bytes.get() : nullptr;
}

SharedHandle createSharedEvent(const char* name) { return {1, name != nullptr}; }

void unmapSharedBlock(void*& view, uint32_t) { view = nullptr; }

void closeSharedEvent(SharedHandle& event) { event = {}; }

void closeSharedBlock(SharedHandle& block) { block = {}; }

}  // namespace glimmerdot
