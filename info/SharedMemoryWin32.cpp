// The shared block as a named mapping backed by the paging file, its event
// as a named auto-reset event, exactly as the host creates them.
//
// Both keep the default security: the host, which may start after the
// plug-in, must be able to open what the plug-in created.
#include "info/SharedMemory.h"

#include <windows.h>

namespace glimmerdot {

SharedMemoryNames hostSharedMemoryNames() { return {"SoniqueInformation", "SoniqueInformationEvent"}; }

SharedHandle createSharedBlock(const char* name, uint32_t size) {
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, DWORD(size), name);
    if (mapping == nullptr) {
        return {};
    }
    return {reinterpret_cast<intptr_t>(mapping), true};
}

// The view covers the whole mapping (size 0), which is the block's size.
void* mapSharedBlock(const SharedHandle& block, uint32_t) {
    if (!block.held) {
        return nullptr;
    }
    return MapViewOfFile(reinterpret_cast<HANDLE>(block.value), FILE_MAP_ALL_ACCESS, 0, 0, 0);
}

SharedHandle createSharedEvent(const char* name) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, name);
    if (event == nullptr) {
        return {};
    }
    return {reinterpret_cast<intptr_t>(event), true};
}

void unmapSharedBlock(void*& view, uint32_t) {
    if (view != nullptr) {
        UnmapViewOfFile(view);
        view = nullptr;
    }
}

void closeSharedEvent(SharedHandle& event) {
    if (event.held) {
        CloseHandle(reinterpret_cast<HANDLE>(event.value));
        event = {};
    }
}

void closeSharedBlock(SharedHandle& block) {
    if (block.held) {
        CloseHandle(reinterpret_cast<HANDLE>(block.value));
        block = {};
    }
}

}  // namespace glimmerdot
