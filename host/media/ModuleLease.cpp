// The lease is a flag taken with compare-and-swap, so that two hosts
// (elements, VLC filters) starting on two threads cannot both get it.
#include "host/media/ModuleLease.h"

#include <atomic>

#include "host/media/SharedInfoWriter.h"

extern "C" glimmerdot::ModuleDescriptor* QueryModule();

namespace glimmerdot::host {

namespace {

std::atomic<bool> leased{false};

// Touched only by the lease holder.
ModuleLease::Settings pluginSettings;

}  // namespace

std::unique_ptr<ModuleLease> ModuleLease::acquire() {
    bool expected = false;
    if (!leased.compare_exchange_strong(expected, true)) {
        return nullptr;
    }
    return std::unique_ptr<ModuleLease>(new ModuleLease(*QueryModule()));
}

ModuleLease::ModuleLease(const ModuleDescriptor& module)
    : module_(module), ownNames_(std::make_unique<OwnSharedInfoNames>()) {}

ModuleLease::~ModuleLease() {
    module_.receiveQuery(nullptr);
    ownNames_.reset();
    leased.store(false);
}

ModuleLease::Settings& ModuleLease::settings() { return pluginSettings; }

}  // namespace glimmerdot::host
