// The player's side of the visualization interface: the header a player
// finds through the DLL's one export, winampVisGetHeader, and the module
// records it drives.
//
// The player fills a module's hwndParent, hDllInstance, sRate and nCh
// before Init, and the 576 bytes per channel of spectrumData and
// waveformData before each Render. The module fixes its own description,
// the latency and delay it wants, and how many channels of each kind of
// data it reads (0, 1 or 2). Everything is called on the player's
// visualization thread, one call at a time, in the platform's default C
// calling convention.
//
// Init returns 0 when the module runs; Render returns 0 to go on and 1
// when the visualization is to end (the player then calls Quit).
//
// The layout is part of the binary contract with the player: 32-bit
// fields in this order, checked on the 32-bit target below.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
// The handles are pointers the module passes on; natively (for the unit
// tests of the platform-independent parts) they are just that.
typedef void* HWND;
typedef void* HINSTANCE;
#endif

namespace glimmerdot::winamp {

constexpr int visHeaderVersion = 0x101;
constexpr int visSamples = 576;  // per channel, of each kind of data

struct VisModule {
    char* description;
    HWND hwndParent;
    HINSTANCE hDllInstance;
    int sRate;  // samples per second of the waveform
    int nCh;    // channels of the music (1 or 2)
    int latencyMs;
    int delayMs;  // the time the player waits between two Render calls
    int spectrumNch;
    int waveformNch;
    unsigned char spectrumData[2][visSamples];  // 0 .. 255 per band
    unsigned char waveformData[2][visSamples];  // signed 8-bit samples
    void (*Config)(VisModule* module);
    int (*Init)(VisModule* module);
    int (*Render)(VisModule* module);
    void (*Quit)(VisModule* module);
    void* userData;
};

struct VisHeader {
    int version;
    char* description;
    VisModule* (*getModule)(int index);  // nullptr past the last module
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(VisModule, sRate) == 12);
static_assert(offsetof(VisModule, spectrumData) == 36);
static_assert(offsetof(VisModule, waveformData) == 36 + 2 * visSamples);
static_assert(offsetof(VisModule, Config) == 36 + 4 * visSamples);
static_assert(offsetof(VisModule, userData) == 52 + 4 * visSamples);
static_assert(sizeof(VisModule) == 56 + 4 * visSamples);
static_assert(sizeof(VisHeader) == 12);
#endif

}  // namespace glimmerdot::winamp

extern "C" {
typedef glimmerdot::winamp::VisHeader* (*VisHeaderEntry)();
}
