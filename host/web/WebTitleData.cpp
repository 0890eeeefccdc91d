// The data the transliteration of titles reads, handed to the module by
// the page when the first title that is not plain ASCII comes (a title in
// printable ASCII is its own transliteration and reads none of it):
// ICU's data items, and kakasi's dictionaries as the files kakasi opens.
//
//   gdTitleBuffer(bytes)  room for one file, returned to the page to fill;
//   gdTitleData(kind)     takes the filled room as kind 0 (ICU's data),
//                         1 (kanwadict, only once itaijidict is in place)
//                         or 2 (itaijidict); 1 when taken.
//   gdTitleDataReady(kind) whether kind is in place (or, for the
//                         dictionaries, not wanted: built without kakasi).
// ICU keeps reading its data where it lies, so that room is never given
// back; a dictionary is written to its file and its room freed.
#include "host/web/WebTitleData.h"

#include <emscripten/emscripten.h>
#include <unicode/udata.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

unsigned char* room = nullptr;
size_t roomBytes = 0;
bool ready[3] = {false, false, false};

constexpr const char* dictionaryDir = "/usr/share/kakasi";
constexpr const char* dictionaries[] = {nullptr, "/usr/share/kakasi/kanwadict", "/usr/share/kakasi/itaijidict"};

void dropRoom() {
    std::free(room);
    room = nullptr;
    roomBytes = 0;
}

bool writeFile(const char* path) {
    mkdir("/usr", 0755);
    mkdir("/usr/share", 0755);
    mkdir(dictionaryDir, 0755);
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(room, 1, roomBytes, file) == roomBytes;
    return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE unsigned char* gdTitleBuffer(int bytes) {
    dropRoom();
    if (bytes <= 0) {
        return nullptr;
    }
    // ICU reads its data in place, aligned as its items are in the file.
    const size_t size = (size_t(bytes) + 15) / 16 * 16;
    room = static_cast<unsigned char*>(std::aligned_alloc(16, size));
    roomBytes = room == nullptr ? 0 : size_t(bytes);
    return room;
}

EMSCRIPTEN_KEEPALIVE int gdTitleData(int kind) {
    if (kind < 0 || kind > 2 || room == nullptr || ready[kind]) {
        dropRoom();
        return kind >= 0 && kind <= 2 && ready[kind] ? 1 : 0;
    }
    if (kind == 0) {
        UErrorCode status = U_ZERO_ERROR;
        udata_setCommonData(room, &status);
        if (U_FAILURE(status)) {
            dropRoom();
            return 0;
        }
        udata_setFileAccess(UDATA_ONLY_PACKAGES, &status);
        room = nullptr;  // ICU's from now on
        roomBytes = 0;
        ready[0] = true;
        return 1;
    }
    // kakasi starts once kanwadict is there, and ends the program when it
    // then finds no itaijidict: that one comes first.
    if (kind == 1 && !ready[2]) {
        dropRoom();
        return 0;
    }
    ready[kind] = writeFile(dictionaries[kind]);
    dropRoom();
    return ready[kind] ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int gdTitleDataReady(int kind) {
#ifndef GLIMMERDOT_HAVE_KAKASI
    // Built without kakasi: there are no dictionaries to wait for.
    if (kind == 1 || kind == 2) {
        return 1;
    }
#endif
    return kind >= 0 && kind <= 2 && ready[kind] ? 1 : 0;
}

}  // extern "C"
