// The plug-in linked into a host library (the GStreamer element, the VLC
// module), and the one claim on it.
//
// The plug-in keeps everything in one process-wide record: one screen,
// one set of settings, one query pointer. Two elements (or VLC filters)
// drawing through it at once would draw into each other's pictures, so one
// at a time holds the lease; a second one is refused until the first lets
// go. What the plug-in's settings are now outlives a lease, as the
// plug-in's state does.
#pragma once

#include <memory>

#include "host/media/Settings.h"
#include "host/media/SharedInfoWriter.h"
#include "core/Module.h"

namespace glimmerdot::host {

class ModuleLease {
public:
    // The lease, or nothing while someone else holds it.
    static std::unique_ptr<ModuleLease> acquire();
    // Takes the query pointer back from the plug-in and removes the names
    // of the process's own shared block, which the plug-in's Track Info
    // opens during the lease (host::OwnSharedInfoNames).
    ~ModuleLease();
    ModuleLease(const ModuleLease&) = delete;
    ModuleLease& operator=(const ModuleLease&) = delete;

    const ModuleDescriptor& module() const { return module_; }

    // What the plug-in's settings are, as far as its hosts know.
    struct Settings {
        bool untouched = true;  // no frame rendered since the library was loaded
        PanelSettings held = loadSettings;       // what the panel made of...
        PanelSettings requested = loadSettings;  // ...the settings last asked for
        // A user's click reached the panel: what it holds is the user's
        // choice now, and no longer known to the hosts.
        bool clicked = false;
    };
    Settings& settings();

private:
    explicit ModuleLease(const ModuleDescriptor& module);

    const ModuleDescriptor& module_;
    std::unique_ptr<OwnSharedInfoNames> ownNames_;
};

}  // namespace glimmerdot::host
