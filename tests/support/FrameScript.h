// A fixed, seeded script of frames for whole-run checks: a synthetic song
// (kicks, snares, hats, a bass line, rests and a loud passage), clicks that
// open the options panel and change settings, and a host query object.
//
// Everything is computed in integers, so the frames are the same on every
// compiler and platform; the native regression test and the Windows test
// host drive the plug-in through exactly the same calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Module.h"

namespace glimmerdot {

constexpr int32_t scriptWidth = 320;
constexpr int32_t scriptHeight = 240;
constexpr int32_t scriptPitch = scriptWidth + 8;  // the host's row padding
constexpr int32_t scriptFps = 30;
constexpr int32_t scriptFrames = 6000;

// The seed of the song's noise. The default is chosen so that the run
// reaches every scene kind, effect kind and colour event early (tools/
// scriptsearch finds another when the plug-in's random draws change).
constexpr uint64_t defaultScriptSeed = 102;
uint64_t& scriptSeed();

// The audio of frame n (time stamp, 256 samples per channel, spectrum).
void scriptAudio(int32_t n, AudioFrame& audio);

// What the script does before rendering frame n.
struct ScriptEvent {
    enum Kind { Click, Initialise } kind = Click;
    int32_t x = 0;
    int32_t y = 0;
};
std::vector<ScriptEvent> scriptEventsBefore(int32_t n);

// Answers the track lookups as a player would; counts the strings it hands
// out and gets back.
class ScriptQuery : public HostQuery {
public:
    bool getInt(const char* key, int32_t* value) override;
    const char* getString(const char* key) override;
    void freeString(const char* text) override;

    int32_t position = 0;  // milliseconds, set per frame by the driver
    int32_t stringsOut = 0;
    int32_t stringsBack = 0;
};

// The entry points as a host reaches them.
struct PluginCalls {
    std::function<void()> initialise;
    std::function<void(uint32_t*, int32_t, int32_t, int32_t, const AudioFrame*)> render;
    std::function<void(int32_t, int32_t)> clicked;
    std::function<void(HostQuery*)> receiveQuery;
};

PluginCalls callsFromDescriptor(const ModuleDescriptor& descriptor);

// FNV-1a over the frame's visible pixels, row by row.
uint64_t hashFrame(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);

// The host's frame size for a run of the script; pitch in pixels, at least
// the width.
struct ScriptSize {
    int32_t width = scriptWidth;
    int32_t height = scriptHeight;
    int32_t pitch = scriptPitch;
};

// Runs frames 0 .. frames - 1 of the script: initialise, receiveQuery, then
// per frame its events and one render into a padded buffer. Calls
// `onFrame` after every render with the frame index, its hash and pixels.
// At another size than the script's the clicks are scaled from 320 x 240,
// so that they hit the same rows of the panel. Returns false when a render
// wrote into the padding.
bool runFrameScript(const PluginCalls& calls, int32_t frames,
                    const std::function<void(int32_t, uint64_t, const uint32_t*)>& onFrame,
                    const ScriptSize& size = {});

std::string hashText(uint64_t hash);

// A frame size given as "WxH", each side 1 .. 16384, into `size` with rows
// padded by 8 pixels as at the script's own size; false when the text is
// not one.
bool parseScriptSize(const char* text, ScriptSize& size);

// Runs the script and prints "FRAME HASH" per line on standard output, the
// form in which native and Windows runs are compared. On a broken host
// contract it says so on standard error, naming `program`, and returns
// false.
bool printFrameHashes(const PluginCalls& calls, int32_t frames, const char* program, const ScriptSize& size = {});

}  // namespace glimmerdot
