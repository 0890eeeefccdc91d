// framehashes: the native side of the cross-platform check. Prints one line
// per frame of the frame script, "<frame> <hash>", exactly as the Windows
// test host glimmerdot-host.exe does, so the two outputs compare line by
// line.
//
// By default it loads the module with dlopen and reaches it only through
// QueryModule, as a host does. With --linked it drives a PluginState of its
// own through the same entry functions instead; both give the same hashes,
// since either way one fresh state runs the same calls.
//
// --shared-block stands in for the player's shared track information: the
// tool creates the block, writes the two lines and times into it, keeps it
// for the run and removes it afterwards. It goes with --no-query, without
// which the plug-in prefers the query object, and needs --linked: the block
// then gets a name of this process's own, so that runs side by side never
// share it. (Through dlopen the plug-in's names cannot be changed, and the
// player's name may be in use by another run.)
//
// --size WxH runs the script at another frame size (rows padded by 8
// pixels as at the script's own size), for comparing builds on large
// frames.
//
// --threads N draws with N threads (0 the default); a loaded module is
// given it through GLIMMERDOT_THREADS, which it reads when it loads.
//
// Usage: framehashes [--frames N] [--size WxH] [--threads N] [--no-query] (--linked | MODULE)
//        framehashes [--frames N] --no-query --linked
//                    --shared-block FIRST SECOND TOTAL ELAPSED
#include <dlfcn.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/Module.h"
#include "info/SharedBlockLayout.h"
#include "info/SharedInfoBlock.h"
#include "info/SharedMemory.h"
#include "plugin/Pipeline.h"
#include "plugin/PluginState.h"
#include "tests/support/FrameScript.h"
#include "tests/support/StateCalls.h"

using namespace glimmerdot;

namespace {

struct SharedContent {
    const char* firstLine = nullptr;
    const char* secondLine = nullptr;
    uint32_t totalTime = 0;
    uint32_t elapsedTime = 0;
};

struct Options {
    int32_t frames = scriptFrames;
    bool noQuery = false;
    bool linked = false;
    bool sharedBlock = false;
    SharedContent content;
    ScriptSize size;
    const char* threads = nullptr;
    const char* module = nullptr;
};

bool parseTime(const char* text, uint32_t& value) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != 0 || v > 0xFFFFFFFFull) {
        return false;
    }
    value = uint32_t(v);
    return true;
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--frames") == 0 && i + 1 < argc) {
            const long n = std::strtol(argv[++i], nullptr, 10);
            if (n < 0 || n > scriptFrames) {
                return false;
            }
            options.frames = int32_t(n);
        } else if (std::strcmp(a, "--size") == 0 && i + 1 < argc) {
            if (!parseScriptSize(argv[++i], options.size)) {
                return false;
            }
        } else if (std::strcmp(a, "--threads") == 0 && i + 1 < argc) {
            options.threads = argv[++i];
            char* end = nullptr;
            const long n = std::strtol(options.threads, &end, 10);
            if (end == options.threads || *end != 0 || n < 0 || n > maxRenderThreads) {
                return false;
            }
        } else if (std::strcmp(a, "--no-query") == 0) {
            options.noQuery = true;
        } else if (std::strcmp(a, "--linked") == 0) {
            options.linked = true;
        } else if (std::strcmp(a, "--shared-block") == 0 && i + 4 < argc) {
            options.sharedBlock = true;
            options.content.firstLine = argv[i + 1];
            options.content.secondLine = argv[i + 2];
            if (!parseTime(argv[i + 3], options.content.totalTime) ||
                !parseTime(argv[i + 4], options.content.elapsedTime)) {
                return false;
            }
            i += 4;
        } else if (options.module == nullptr && a[0] != '-') {
            options.module = a;
        } else {
            return false;
        }
    }
    return options.linked != (options.module != nullptr) && (!options.sharedBlock || options.linked);
}

void storeWord(uint8_t* block, uint32_t offset, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i) {
        block[offset + i] = uint8_t(value >> (8 * i));
    }
}

// The player's side of the shared block for one run: created and filled
// before the first frame, and removed again afterwards, since this process
// stands in for its owner.
class SharedBlockWriter {
public:
    SharedBlockWriter(const SharedMemoryNames& names, const SharedContent& content)
        : blockName_(names.block), eventName_(names.event) {
        block_ = createSharedBlock(names.block, sharedBlockSize);
        view_ = mapSharedBlock(block_, sharedBlockSize);
        event_ = createSharedEvent(names.event);
        if (view_ == nullptr) {
            return;
        }
        auto* data = static_cast<uint8_t*>(view_);
        std::memset(data, 0, sharedBlockSize);
        storeWord(data, totalTimeOffset, content.totalTime);
        storeWord(data, elapsedTimeOffset, content.elapsedTime);
        std::strncpy(reinterpret_cast<char*>(data + firstLineOffset), content.firstLine, firstLineSize - 1);
        std::strncpy(reinterpret_cast<char*>(data + secondLineOffset), content.secondLine, secondLineSize - 1);
    }
    ~SharedBlockWriter() {
        unmapSharedBlock(view_, sharedBlockSize);
        closeSharedEvent(event_);
        closeSharedBlock(block_);
        shm_unlink(blockName_.c_str());
        sem_unlink(eventName_.c_str());
    }
    SharedBlockWriter(const SharedBlockWriter&) = delete;
    SharedBlockWriter& operator=(const SharedBlockWriter&) = delete;

    bool ready() const { return view_ != nullptr; }

private:
    std::string blockName_;
    std::string eventName_;
    SharedHandle block_;
    void* view_ = nullptr;
    SharedHandle event_;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: framehashes [--frames N] [--size WxH] [--threads N] [--no-query] (--linked | MODULE)\n"
                     "       framehashes [--frames N] --no-query --linked --shared-block FIRST SECOND TOTAL ELAPSED\n");
        return 2;
    }

    // Names of this process's own for a linked run; set before the state
    // exists, so every reader it makes opens them.
    const std::string ownBlock = "/glimmerdot-framehashes-" + std::to_string(getpid());
    const std::string ownEvent = ownBlock + "-event";
    std::unique_ptr<SharedBlockWriter> writer;
    if (options.sharedBlock) {
        const SharedMemoryNames names{ownBlock.c_str(), ownEvent.c_str()};
        setReaderNames(names);
        writer = std::make_unique<SharedBlockWriter>(names, options.content);
        if (!writer->ready()) {
            std::fprintf(stderr, "framehashes: cannot create the shared block\n");
            return 2;
        }
    }

    if (options.threads != nullptr) {
        setenv("GLIMMERDOT_THREADS", options.threads, 1);
    }
    std::unique_ptr<PluginState> state;
    PluginCalls calls;
    if (options.linked) {
        state = std::make_unique<PluginState>();
        calls = callsFromState(*state);
    } else {
        void* handle = dlopen(options.module, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::fprintf(stderr, "framehashes: %s\n", dlerror());
            return 2;
        }
        auto query = reinterpret_cast<QueryModuleEntry>(dlsym(handle, "QueryModule"));
        const ModuleDescriptor* descriptor = query != nullptr ? query() : nullptr;
        if (descriptor == nullptr) {
            std::fprintf(stderr, "framehashes: %s has no QueryModule\n", options.module);
            return 2;
        }
        calls = callsFromDescriptor(*descriptor);
    }
    if (options.noQuery) {
        calls.receiveQuery = [](HostQuery*) {};
    }

    return printFrameHashes(calls, options.frames, "framehashes", options.size) ? 0 : 1;
}
