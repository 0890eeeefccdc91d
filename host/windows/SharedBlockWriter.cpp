// glimmerdot-sharedwriter: stands in for the player's side of the shared
// track information, in a process of its own.
//
// It creates "SoniqueInformation" (1317 bytes, backed by the paging file)
// and the auto-reset event "SoniqueInformationEvent" with the Win32 calls
// and arguments the plug-in opens them with, writes two text lines and two
// times, signals the event, then runs the given command (normally
// glimmerdot-host --no-query) while it holds both objects, so that the
// plug-in in the child opens this very block. After the child has ended it
// checks that the plug-in announced itself (the word 1316 at offset 0) and
// left the lines and times alone.
//
// Usage: glimmerdot-sharedwriter FIRST SECOND TOTAL ELAPSED COMMAND [ARGS...]
//   TOTAL and ELAPSED are milliseconds, unsigned 32-bit.
// Exit status: the child's when it failed (1 when that does not fit in a
// byte), 1 when the block does not read back as expected, 2 on a usage or
// system error or when the child could not be run, else 0.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "info/SharedBlockLayout.h"

namespace {

using namespace glimmerdot;

constexpr DWORD childTimeoutMs = 10 * 60 * 1000;

void storeWord(uint8_t* block, uint32_t offset, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i) {
        block[offset + i] = uint8_t(value >> (8 * i));
    }
}

uint32_t wordAt(const uint8_t* block, uint32_t offset) {
    return uint32_t(block[offset]) | (uint32_t(block[offset + 1]) << 8) | (uint32_t(block[offset + 2]) << 16) |
           (uint32_t(block[offset + 3]) << 24);
}

bool parseTime(const char* text, uint32_t& value) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != 0 || v > 0xFFFFFFFFull) {
        return false;
    }
    value = uint32_t(v);
    return true;
}

// One argument for a Windows command line, in double quotes. Backslashes
// before a quote and the quote itself are escaped as the C run-time's
// argument parser expects.
std::string quoted(const char* argument) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (const char* p = argument; *p != 0; ++p) {
        if (*p == '\\') {
            ++backslashes;
            continue;
        }
        if (*p == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += *p;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

// Runs the command with this process's standard handles. False when it
// could not be run or did not end in time; else its exit status is stored.
bool runChild(int argc, char** argv, DWORD& status) {
    std::string commandLine;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) {
            commandLine += ' ';
        }
        commandLine += quoted(argv[i]);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        if (h != nullptr && h != INVALID_HANDLE_VALUE) {
            SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        }
    }
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        std::fprintf(stderr, "glimmerdot-sharedwriter: cannot run %s (error %lu)\n", commandLine.c_str(),
                     static_cast<unsigned long>(GetLastError()));
        return false;
    }
    CloseHandle(child.hThread);
    bool ended = false;
    if (WaitForSingleObject(child.hProcess, childTimeoutMs) == WAIT_OBJECT_0) {
        ended = GetExitCodeProcess(child.hProcess, &status) != 0;
    } else {
        std::fprintf(stderr, "glimmerdot-sharedwriter: %s did not end in time\n", commandLine.c_str());
        TerminateProcess(child.hProcess, 1);
    }
    CloseHandle(child.hProcess);
    return ended;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t total = 0;
    uint32_t elapsed = 0;
    if (argc < 6 || !parseTime(argv[3], total) || !parseTime(argv[4], elapsed) ||
        std::strlen(argv[1]) >= firstLineSize || std::strlen(argv[2]) >= secondLineSize) {
        std::fprintf(stderr,
                     "usage: glimmerdot-sharedwriter FIRST SECOND TOTAL ELAPSED COMMAND [ARGS...]\n"
                     "  FIRST below %u characters, SECOND below %u, times in milliseconds\n",
                     static_cast<unsigned>(firstLineSize), static_cast<unsigned>(secondLineSize));
        return 2;
    }

    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, sharedBlockSize,
                                        "SoniqueInformation");
    // A block that already exists belongs to another host; its content is
    // not ours to check.
    if (mapping == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "glimmerdot-sharedwriter: cannot create a fresh SoniqueInformation (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        return 2;
    }
    auto* block = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "SoniqueInformationEvent");
    if (block == nullptr || event == nullptr) {
        std::fprintf(stderr, "glimmerdot-sharedwriter: cannot map the block or create its event (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        return 2;
    }

    // A fresh mapping is all zeros, so both lines are already terminated.
    storeWord(block, announceOffset, 0);
    storeWord(block, totalTimeOffset, total);
    storeWord(block, elapsedTimeOffset, elapsed);
    std::memcpy(block + firstLineOffset, argv[1], std::strlen(argv[1]));
    std::memcpy(block + secondLineOffset, argv[2], std::strlen(argv[2]));
    SetEvent(event);  // announces the update; the plug-in never waits on it

    DWORD status = 0;
    const bool ended = runChild(argc - 5, argv + 5, status);

    int result = 0;
    if (!ended) {
        result = 2;
    } else if (status != 0) {
        std::fprintf(stderr, "glimmerdot-sharedwriter: the command ended with status %lu\n",
                     static_cast<unsigned long>(status));
        result = status < 256 ? int(status) : 1;
    } else if (wordAt(block, announceOffset) != readerAnnouncement) {
        std::fprintf(stderr, "glimmerdot-sharedwriter: the plug-in did not announce itself (word 0 is %lu)\n",
                     static_cast<unsigned long>(wordAt(block, announceOffset)));
        result = 1;
    } else if (wordAt(block, totalTimeOffset) != total || wordAt(block, elapsedTimeOffset) != elapsed ||
               std::strcmp(reinterpret_cast<const char*>(block + firstLineOffset), argv[1]) != 0 ||
               std::strcmp(reinterpret_cast<const char*>(block + secondLineOffset), argv[2]) != 0) {
        std::fprintf(stderr, "glimmerdot-sharedwriter: the plug-in changed the lines or times\n");
        result = 1;
    } else {
        std::fprintf(stderr, "glimmerdot-sharedwriter: the plug-in opened the block and announced itself\n");
    }
    UnmapViewOfFile(block);
    CloseHandle(event);
    CloseHandle(mapping);
    return result;
}
