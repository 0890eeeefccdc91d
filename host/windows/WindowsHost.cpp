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
// Usage: glimmerdot-host [--frames N] [--size WxH] [--no-query] [--reload N] DLL
//   --frames N   run frames 0 .. N-1 of the script (default: all of it)
//   --size WxH   at another frame size, as tools/framehashes --size
//   --no-query   never hand the plug-in a query object, so that with Track
//                Info On it reads the shared block
//   --reload N   load the DLL N times, run the frames in each load and free
//                it again, as a player does that unloads a plug-in without
//                ending: every load must draw the first one's frames (the
//                state goes with the library), the DLL must be gone after
//                each FreeLibrary, and at the end the process must be back
//                to the threads it had before the first load (the
//                plug-in's threads end once it is unloaded, in their own
//                time: they are waited for, up to a minute). Prints the
//                first load's hashes.
// Exit status: 0 when every frame rendered without touching the row padding
// and every string given out came back, 1 when not (or a reload check
// failed), 2 on a usage or load error.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/windows/ProcessThreads.h"
#include "core/Module.h"
#include "tests/support/FrameScript.h"

using namespace glimmerdot;

namespace {

struct Options {
    int32_t frames = scriptFrames;
    bool noQuery = false;
    int32_t reloads = 0;
    ScriptSize size;
    const char* module = nullptr;
};

constexpr long maxReloads = 10000;

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            const long n = std::strtol(argv[++i], nullptr, 10);
            if (n < 0 || n > scriptFrames) {
                return false;
            }
            options.frames = int32_t(n);
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (!parseScriptSize(argv[++i], options.size)) {
                return false;
            }
        } else if (std::strcmp(argv[i], "--no-query") == 0) {
            options.noQuery = true;
        } else if (std::strcmp(argv[i], "--reload") == 0 && i + 1 < argc) {
            const long n = std::strtol(argv[++i], nullptr, 10);
            if (n < 1 || n > maxReloads) {
                return false;
            }
            options.reloads = int32_t(n);
        } else if (options.module == nullptr && argv[i][0] != '-') {
            options.module = argv[i];
        } else {
            return false;
        }
    }
    return options.module != nullptr;
}

const ModuleDescriptor* descriptorOf(HMODULE module, const char* path) {
    // GetProcAddress hands back a generic function pointer; QueryModule
    // takes nothing and returns the descriptor.
    auto query = reinterpret_cast<QueryModuleEntry>(reinterpret_cast<void*>(GetProcAddress(module, "QueryModule")));
    const ModuleDescriptor* descriptor = query != nullptr ? query() : nullptr;
    if (descriptor == nullptr) {
        std::fprintf(stderr, "glimmerdot-host: %s has no QueryModule\n", path);
    }
    return descriptor;
}

PluginCalls callsFor(const ModuleDescriptor& descriptor, const Options& options) {
    PluginCalls calls = callsFromDescriptor(descriptor);
    if (options.noQuery) {
        calls.receiveQuery = [](HostQuery*) {};
    }
    return calls;
}

HMODULE load(const char* path) {
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) {
        std::fprintf(stderr, "glimmerdot-host: cannot load %s (error %lu)\n", path,
                     static_cast<unsigned long>(GetLastError()));
    }
    return module;
}

const char* fileName(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    const char* other = std::strrchr(path, '/');
    return other > slash ? other + 1 : slash != nullptr ? slash + 1 : path;
}

// --reload: see the banner.
int reloadRun(const Options& options) {
    const int32_t threadsBefore = threadsOfThisProcess();
    int32_t threadsLoaded = 0;  // the most seen at the end of a load
    std::vector<uint64_t> first;
    for (int32_t load = 0; load < options.reloads; ++load) {
        HMODULE module = ::load(options.module);
        const ModuleDescriptor* descriptor = module != nullptr ? descriptorOf(module, options.module) : nullptr;
        if (descriptor == nullptr) {
            return 2;
        }
        std::vector<uint64_t> hashes;
        const bool clean = runFrameScript(callsFor(*descriptor, options), options.frames,
                                          [&hashes](int32_t, uint64_t hash, const uint32_t*) { hashes.push_back(hash); },
                                          options.size);
        threadsLoaded = std::max(threadsLoaded, threadsOfThisProcess());
        if (!FreeLibrary(module)) {
            std::fprintf(stderr, "glimmerdot-host: FreeLibrary failed in load %d\n", int(load + 1));
            return 1;
        }
        if (GetModuleHandleA(fileName(options.module)) != nullptr) {
            std::fprintf(stderr, "glimmerdot-host: %s is still loaded after FreeLibrary in load %d\n",
                         options.module, int(load + 1));
            return 1;
        }
        if (!clean) {
            std::fprintf(stderr, "glimmerdot-host: load %d wrote into the row padding or kept a string\n",
                         int(load + 1));
            return 1;
        }
        if (load == 0) {
            first = hashes;
            for (size_t n = 0; n < first.size(); ++n) {
                std::printf("%ld %s\n", static_cast<long>(n), hashText(first[n]).c_str());
            }
            std::fflush(stdout);
        } else if (hashes != first) {
            size_t n = 0;
            while (n < hashes.size() && n < first.size() && hashes[n] == first[n]) {
                ++n;
            }
            std::fprintf(stderr, "glimmerdot-host: load %d drew other frames than the first, from frame %ld\n",
                         int(load + 1), static_cast<long>(n));
            return 1;
        }
    }
    // The pool's threads end after the library has gone, in their own time.
    const int32_t threadsAfter = threadsDownTo(threadsBefore);
    if (threadsBefore < 0 || threadsAfter < 0) {
        std::fprintf(stderr, "glimmerdot-host: the threads of this process could not be listed\n");
        return 1;
    }
    if (threadsAfter > threadsBefore) {
        std::fprintf(stderr, "glimmerdot-host: %d threads before the first load, still %d a minute after the last\n",
                     int(threadsBefore), int(threadsAfter));
        return 1;
    }
    std::fprintf(stderr,
                 "glimmerdot-host: %d loads drew the same %ld frames; threads: %d before the first load, %d at most "
                 "while loaded, %d after the last\n",
                 int(options.reloads), static_cast<long>(first.size()), int(threadsBefore), int(threadsLoaded),
                 int(threadsAfter));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: glimmerdot-host [--frames N] [--size WxH] [--no-query] [--reload N] DLL\n");
        return 2;
    }
    // Plain line feeds, as the native tool prints them.
    _setmode(_fileno(stdout), _O_BINARY);
    if (options.reloads > 0) {
        return reloadRun(options);
    }
    HMODULE module = load(options.module);
    const ModuleDescriptor* descriptor = module != nullptr ? descriptorOf(module, options.module) : nullptr;
    if (descriptor == nullptr) {
        return 2;
    }
    const PluginCalls calls = callsFor(*descriptor, options);
    // The module stays loaded: the player unloads a plug-in only at exit,
    // and the script's query object dies with this function.
    return printFrameHashes(calls, options.frames, "glimmerdot-host", options.size) ? 0 : 1;
}
