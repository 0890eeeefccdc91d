// Calls through the descriptor.
#include "host/web/WebModule.h"

// The module's one export, linked into the same WebAssembly module.
extern "C" glimmerdot::ModuleDescriptor* QueryModule();

namespace glimmerdot::web {

bool loadModule(WebModule& module) {
    module.descriptor = QueryModule();
    return module.descriptor != nullptr;
}

void initialiseModule(const WebModule& module) { module.descriptor->initialise(); }

int renderModule(const WebModule& module, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const AudioFrame& audio) {
    return module.descriptor->render(pixels, width, height, pitch, &audio);
}

int clickModule(const WebModule& module, int32_t x, int32_t y) { return module.descriptor->clicked(x, y); }

int handQuery(const WebModule& module, HostQuery* query) { return module.descriptor->receiveQuery(query); }

int callIdleEntries(const WebModule& module) {
    const ModuleDescriptor& d = *module.descriptor;
    // As a player may call them: with nothing, and with arguments.
    return d.idle6() + d.idle7(1) + d.idle8(2, 3);
}

}  // namespace glimmerdot::web
