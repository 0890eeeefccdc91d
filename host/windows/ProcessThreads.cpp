/*
 * Counts this process's threads in a system-wide snapshot, and polls that count until it falls to
 * a limit or the wait runs out.
 */
#include "host/windows/ProcessThreads.h"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

namespace glimmerdot {

int32_t threadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const DWORD self = GetCurrentProcessId();
    int32_t n = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        n += entry.th32OwnerProcessID == self ? 1 : 0;
    }
    CloseHandle(snapshot);
    return n;
}

int32_t threadsDownTo(int32_t most) {
    int32_t n = threadsOfThisProcess();
    // A failed count of -1 is below a limit of zero or more, so it ends the wait.
    for (int32_t waited = 0; n > most && waited < 60000; waited += 10) {
        Sleep(10);
        n = threadsOfThisProcess();
    }
    return n;
}

}  // namespace glimmerdot
