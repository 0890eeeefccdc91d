// The web host's hold on the plug-in: every call goes through the
// descriptor QueryModule returns, with the entry points' own declared
// types. In WebAssembly an indirect call through a pointer of another type
// than the function's traps (a variadic entry called as a plain one, say),
// so nothing here casts an entry point.
#pragma once

#include <cstdint>

#include "core/Module.h"

namespace glimmerdot::web {

struct WebModule {
    const ModuleDescriptor* descriptor = nullptr;
};

// QueryModule; false when it gives no descriptor.
bool loadModule(WebModule& module);

void initialiseModule(const WebModule& module);
int renderModule(const WebModule& module, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const AudioFrame& audio);
int clickModule(const WebModule& module, int32_t x, int32_t y);
int handQuery(const WebModule& module, HostQuery* query);
// Entries 6, 7 and 8, which a host may call with whatever it likes; the
// web page never needs them.
int callIdleEntries(const WebModule& module);

}  // namespace glimmerdot::web
