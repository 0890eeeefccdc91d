// The exported entry of the plug-in module and the entry points the host
// reaches through the descriptor.
//
// The process-wide state is this file's one static object, so its
// construction at load (and with it the order of the first random draws)
// does not depend on the order in which static objects of other files are
// built. It goes when the library unloads; on Windows that is while the
// system holds the loader lock, which the thread pool allows for
// (core/BandPoolWin32.cpp).
#ifdef _WIN32
#include <windows.h>
#endif

#include "plugin/LinkedState.h"
#include "core/Module.h"
#include "plugin/Pipeline.h"
#include "plugin/PluginState.h"
#include "plugin/RenderThreads.h"

using namespace glimmerdot;

namespace {

PluginState state;

}  // namespace

const PluginState& glimmerdot::linkedState() { return state; }

// 0 (or less) is the setting the library loaded with: GLIMMERDOT_THREADS,
// or else the default.
void glimmerdot::setRenderThreads(int32_t threads) {
    state.threadSetting = threads > 0 ? threads : state.loadedThreadSetting;
}

int32_t glimmerdot::renderThreads() { return renderThreadsFor(state.threadSetting); }

void glimmerdot::stopRenderThreads() { state.bandPool.reset(); }

#ifdef _WIN32
// Called before the static objects are destroyed. When the process ends
// (reserved is not null) Windows has already stopped every other thread,
// the pool's among them, and what they held is in whatever state they left
// it: the pool is left alone rather than closed.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr) {
        static_cast<void>(state.bandPool.release());
    }
    return TRUE;
}
#endif

extern "C" {

static void initialiseEntry() { initialise(state); }

static int renderEntry(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, const AudioFrame* audio) {
    renderFrame(state, pixels, width, height, pitch, audio);
    return 1;
}

// Entries 6 to 8: one function that ignores whatever it is given.
static int idleEntry(...) { return 1; }

// Only stores the position; the next frame hands it to the options panel.
static int clickedEntry(int32_t x, int32_t y, ...) {
    state.clickX = x;
    state.clickY = y;
    return 1;
}

static int receiveQueryEntry(HostQuery* query) {
    state.hostQuery = query;
    return 1;
}

static ModuleDescriptor descriptor = {
    moduleVersion,   moduleName, moduleRequiredData, initialiseEntry, renderEntry,
    idleEntry,       idleEntry,  idleEntry,          clickedEntry,    receiveQueryEntry,
};

__attribute__((visibility("default"))) ModuleDescriptor* QueryModule() { return &descriptor; }

}  // extern "C"
