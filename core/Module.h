// The host boundary: the records the media player and the plug-in share.
//
// Everything here is part of a binary contract with a 32-bit Windows host,
// so the layouts are fixed: field order, widths and offsets are checked
// with static_asserts. Entry points use the platform's default C calling
// convention.
#pragma once

#include <cstddef>
#include <cstdint>

namespace glimmerdot {

// One frame of audio as the host hands it to render(). Little-endian.
struct AudioFrame {
    int32_t timeStamp = 0;          // milliseconds of the host's clock
    int16_t waveform[2][256] = {};  // two channels of signed samples
    uint8_t spectrum[2][256] = {};  // unsigned magnitudes per channel
};
static_assert(offsetof(AudioFrame, timeStamp) == 0);
static_assert(offsetof(AudioFrame, waveform) == 4);
static_assert(offsetof(AudioFrame, waveform) + sizeof(int16_t) * 256 == 516);
static_assert(offsetof(AudioFrame, spectrum) == 1028);
static_assert(sizeof(AudioFrame) == 1540);

// The host's lookup object. Only the first three slots of its table of
// virtual operations are called, in this slot order, so nothing (not even
// a virtual destructor) may come before them.
class HostQuery {
public:
    virtual bool getInt(const char* key, int32_t* value) = 0;
    virtual const char* getString(const char* key) = 0;
    virtual void freeString(const char* text) = 0;
};

extern "C" {
typedef void (*InitialiseEntry)();
typedef int (*RenderEntry)(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                           const AudioFrame* audio);
typedef int (*IdleEntry)(...);
typedef int (*ClickedEntry)(int32_t x, int32_t y, ...);
typedef int (*ReceiveQueryEntry)(HostQuery* query);
}

// What QueryModule returns: fields in this order, each one 32 bits wide on
// the player's 32-bit target.
struct ModuleDescriptor {
    int32_t version;
    const char* name;
    int32_t requiredData;  // bit 0: waveform, bit 1: spectrum
    InitialiseEntry initialise;
    RenderEntry render;
    IdleEntry idle6;
    IdleEntry idle7;
    IdleEntry idle8;
    ClickedEntry clicked;
    ReceiveQueryEntry receiveQuery;
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ModuleDescriptor) == 40);
static_assert(offsetof(ModuleDescriptor, requiredData) == 8);
static_assert(offsetof(ModuleDescriptor, clicked) == 32);
static_assert(offsetof(ModuleDescriptor, receiveQuery) == 36);
#endif

constexpr int32_t moduleVersion = 3;
constexpr int32_t moduleRequiredData = 3;
constexpr const char* moduleName = "Varel: Glimmerdot v2.3 (2001/01/12)";

// The key strings the plug-in asks the host's query object for.
constexpr const char* queryKeyLength = "currentsonglength";
constexpr const char* queryKeyPosition = "currentsongposition";
constexpr const char* queryKeyDisplay = "currentsongdisplaystring";

}  // namespace glimmerdot

extern "C" {
typedef glimmerdot::ModuleDescriptor* (*QueryModuleEntry)();
}
