// glimmerdot-host: a Windows host of our own for the plug-in DLL.
//
// It loads the module as a Windows player loads a plug-in, with LoadLibrary
// and GetProcAddress("QueryModule"), and drives the frame script through the
// descriptor: the same frames, clicks and query object as the native
// whole-run check. It prints one line per frame, "<frame> <hash>", so that
// the output compares line by line with the native build's.
//
// The query object is the script's ScriptQuery, compiled here by MinGW g++.
// On i686 that compiler lays out a class with virtual functions as the
// Windows C++ compilers do (the table pointer at offset 0, slots in
// declaration order) and calls member functions as __thiscall (`this` in
// ECX, the callee pops its arguments), so the DLL calls this object exactly
// as it calls the query object of a player built with those compilers.
//
// Usage: glimmerdot-host [--frames N] [--no-query] DLL
//   --frames N   run frames 0 .. N-1 of the script (default: all of it)
//   --no-query   never hand the plug-in a query object, so that with Track
//                Info On it reads the shared block
// Exit status: 0 when every frame rendered without touching the row padding
// and every string given out came back, 1 when not, 2 on a usage or load
// error.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Module.h"
#include "tests/support/FrameScript.h"

using namespace glimmerdot;

namespace {

struct Options {
    int32_t frames = scriptFrames;
    bool noQuery = false;
    const char* module = nullptr;
};

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            const long n = std::strtol(argv[++i], nullptr, 10);
            if (n < 0 || n > scriptFrames) {
                return false;
            }
            options.frames = int32_t(n);
        } else if (std::strcmp(argv[i], "--no-query") == 0) {
            options.noQuery = true;
        } else if (options.module == nullptr && argv[i][0] != '-') {
            options.module = argv[i];
        } else {
            return false;
        }
    }
    return options.module != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: glimmerdot-host [--frames N] [--no-query] DLL\n");
        return 2;
    }
    HMODULE module = LoadLibraryA(options.module);
    if (module == nullptr) {
        std::fprintf(stderr, "glimmerdot-host: cannot load %s (error %lu)\n", options.module,
                     static_cast<unsigned long>(GetLastError()));
        return 2;
    }
    // GetProcAddress hands back a generic function pointer; QueryModule
    // takes nothing and returns the descriptor.
    auto query = reinterpret_cast<QueryModuleEntry>(reinterpret_cast<void*>(GetProcAddress(module, "QueryModule")));
    const ModuleDescriptor* descriptor = query != nullptr ? query() : nullptr;
    if (descriptor == nullptr) {
        std::fprintf(stderr, "glimmerdot-host: %s has no QueryModule\n", options.module);
        return 2;
    }

    // Plain line feeds, as the native tool prints them.
    _setmode(_fileno(stdout), _O_BINARY);
    PluginCalls calls = callsFromDescriptor(*descriptor);
    if (options.noQuery) {
        calls.receiveQuery = [](HostQuery*) {};
    }
    // The module stays loaded: the player unloads a plug-in only at exit,
    // and the script's query object dies with this function.
    return printFrameHashes(calls, options.frames, "glimmerdot-host") ? 0 : 1;
}
