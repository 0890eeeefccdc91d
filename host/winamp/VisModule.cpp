// vis_glimmerdot.dll: the plug-in as a module of the player's visualization
// interface. The DLL's one export, winampVisGetHeader, gives the header
// with one module, "Glimmerdot", which drives the plug-in linked into this
// same DLL through its descriptor:
//
// - Init reads the settings file, opens the window and brings the
//   settings in on silent frames at the window's size (host/media/Settings.h);
//   a plug-in that ran before in this load is first reset
//   (host/media/SettingsChange.h).
// - Render handles the window's messages, gives the plug-in a click that
//   is due, maps the player's data (VisAudio.h), renders at the window's
//   inner size and shows the frame. It returns 1 once the user has closed
//   the window, so that the player ends the visualization.
// - Quit destroys the window, keeps the settings the user changed on the
//   panel (or the window's new size) in the file and stops the plug-in's
//   threads (a player may keep the DLL loaded; the next Render starts
//   them again).
//
// The track: the player's window title gives "Artist / Title" and the
// player's own messages the times (TitleQuery); where the title is not
// the player's, the plug-in reads the shared track block as glimmerdot.dll
// does.
//
// The clock: the plug-in's time stamps are milliseconds since Init on
// the performance counter. GLIMMERDOT_VIS_FRAME_MS=N in the environment
// makes every Render advance them by N instead, so that the same data
// gives the same frames (tests, recordings).
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "host/media/PanelState.h"
#include "host/media/Settings.h"
#include "host/media/SettingsChange.h"
#include "host/winamp/ConfigDialog.h"
#include "host/winamp/PlayerTitle.h"
#include "host/winamp/SettingsFile.h"
#include "host/winamp/TitleQuery.h"
#include "host/winamp/VisAudio.h"
#include "host/winamp/VisInterface.h"
#include "host/winamp/VisWindow.h"
#include "core/Module.h"
#include "plugin/RenderThreads.h"

extern "C" glimmerdot::ModuleDescriptor* QueryModule();

using namespace glimmerdot;
using namespace glimmerdot::winamp;

namespace {

// The player's messages for the playing track's times (sent to its main
// window): position in milliseconds, length in seconds; -1 without one.
constexpr UINT playerMessage = WM_USER;
constexpr WPARAM askPositionMs = 0;
constexpr WPARAM askLengthSeconds = 1;
constexpr LPARAM askOutputTime = 105;
// How long the module waits for the player's window to answer, and how
// often it asks for the title again.
constexpr UINT answerTimeoutMs = 50;
constexpr uint64_t titleEveryMs = 250;
constexpr int32_t initialTimeStamp = 100000;  // where initialise sets the clock

struct Session {
    VisWindow window;
    std::string settingsPath;
    VisSettings fileSettings;  // as read at Init
    host::PanelSettings applied;  // what the plug-in holds after Init
    host::PanelFollower panel;
    TitleQuery query;
    bool titleKnown = false;
    uint64_t titleAskedMs = 0;
    bool titleAsked = false;
    std::vector<uint32_t> pixels;
    AudioFrame frame{};
    LARGE_INTEGER start{};
    LARGE_INTEGER ticksPerSecond{};
    int32_t fixedFrameMs = 0;  // 0: the performance counter
    int64_t frames = 0;
};

std::unique_ptr<Session> session;
// What the plug-in holds once a session has brought its settings in; it
// keeps them until the DLL is unloaded.
std::optional<host::PanelSettings> pluginHolds;

const ModuleDescriptor& plugin() { return *QueryModule(); }

// This DLL's own handle, for its resources, its window class and the
// folder of its settings file: the one the player fills in may be
// missing.
HINSTANCE thisDll() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&plugin), &self);
    return self;
}

uint64_t clockMs(const Session& s) {
    if (s.fixedFrameMs > 0) {
        return uint64_t(s.frames) * uint64_t(s.fixedFrameMs);
    }
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return uint64_t(now.QuadPart - s.start.QuadPart) * 1000u / uint64_t(s.ticksPerSecond.QuadPart);
}

int32_t fixedFrameMsFromEnvironment() {
    char text[32] = {};
    const DWORD n = GetEnvironmentVariableA("GLIMMERDOT_VIS_FRAME_MS", text, sizeof text);
    if (n == 0 || n >= sizeof text) {
        return 0;
    }
    const long ms = std::strtol(text, nullptr, 10);
    return ms > 0 && ms <= 1000 ? int32_t(ms) : 0;
}

std::optional<int32_t> askPlayer(HWND player, WPARAM what) {
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutA(player, playerMessage, what, askOutputTime, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                            answerTimeoutMs, &answer) == 0) {
        return std::nullopt;
    }
    const auto value = int32_t(answer);
    return value < 0 ? std::nullopt : std::optional<int32_t>(value);
}

std::optional<std::string> playerTitle(HWND player) {
    if (player == nullptr) {
        return std::nullopt;
    }
    // Asked with a time limit: the player's window lives on another thread,
    // which may be waiting for this one.
    std::vector<uint16_t> text(1024, 0);
    DWORD_PTR copied = 0;
    if (SendMessageTimeoutW(player, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                            SMTO_ABORTIFHUNG | SMTO_BLOCK, answerTimeoutMs, &copied) == 0) {
        return std::nullopt;
    }
    text.back() = 0;
    return trackFromWindowText(asciiText(text));
}

// The track as the plug-in is to see it in the next frame.
void updateTrack(Session& s, HWND player, uint64_t nowMs) {
    if (!s.titleAsked || nowMs - s.titleAskedMs >= titleEveryMs) {
        s.titleAsked = true;
        s.titleAskedMs = nowMs;
        const std::optional<std::string> title = playerTitle(player);
        s.titleKnown = title.has_value();
        if (title) {
            s.query.setDisplay(*title);
            const std::optional<int32_t> seconds = askPlayer(player, askLengthSeconds);
            s.query.setLength(seconds && *seconds < INT32_MAX / 1000 ? std::optional<int32_t>(*seconds * 1000)
                                                                     : std::nullopt);
        }
    }
    if (s.titleKnown) {
        s.query.setPosition(askPlayer(player, askPositionMs));
    }
    // Without the player's title the plug-in reads the shared block.
    plugin().receiveQuery(s.titleKnown ? &s.query : nullptr);
}

void keepSettings(const Session& s) {
    VisSettings now = readSettingsFile(s.settingsPath);  // Config may have written it meanwhile
    VisSettings keep = now;
    if (!host::sameSettings(s.panel.shown.settings, s.applied)) {
        keep.panel = s.panel.shown.settings;
    }
    int32_t width = 0;
    int32_t height = 0;
    innerSize(s.window, width, height);
    if (!s.window.fullscreen && width >= minWindowSize && height >= minWindowSize &&
        (width != s.fileSettings.width || height != s.fileSettings.height)) {
        keep.width = width;
        keep.height = height;
    }
    if (!sameVisSettings(keep, now)) {
        writeSettingsFile(s.settingsPath, keep);
    }
}

extern "C" {

void configEntry(VisModule* module) {
    showConfigDialog(thisDll(), module->hwndParent);
}

int initEntry(VisModule* module) {
    if (session) {
        return 1;  // one visualization at a time
    }
    auto s = std::make_unique<Session>();
    s->settingsPath = settingsPath(thisDll());
    s->fileSettings = readSettingsFile(s->settingsPath);
    if (!openVisWindow(s->window, module->hwndParent, thisDll(), s->fileSettings.width,
                       s->fileSettings.height)) {
        return 1;
    }
    s->fixedFrameMs = fixedFrameMsFromEnvironment();
    QueryPerformanceFrequency(&s->ticksPerSecond);
    int32_t width = 0;
    int32_t height = 0;
    innerSize(s->window, width, height);
    width = std::max(width, minWindowSize);
    height = std::max(height, minWindowSize);
    s->pixels.assign(size_t(width) * size_t(height), 0);
    const double frameMs = module->delayMs > 0 ? module->delayMs : 25.0;
    const host::PanelSettings& wanted = s->fileSettings.panel;
    if (pluginHolds) {
        pluginHolds = host::changeSettings(plugin(), &*pluginHolds, wanted, width, height, frameMs, s->pixels);
    } else {
        host::applySettings(plugin(), wanted, width, height, frameMs, s->pixels);
        pluginHolds = host::settingsAfter(wanted, width);
    }
    s->applied = *pluginHolds;
    s->panel.shown = host::PanelState{false, s->applied};
    QueryPerformanceCounter(&s->start);
    session = std::move(s);
    return 0;
}

int renderEntry(VisModule* module) {
    if (!session) {
        return 1;
    }
    Session& s = *session;
    ++s.frames;
    const uint64_t nowMs = clockMs(s);
    s.window.nowMs = nowMs;
    pumpVisWindow(s.window);
    if (s.window.closed) {
        return 1;
    }
    int32_t width = 0;
    int32_t height = 0;
    innerSize(s.window, width, height);
    if (width <= 0 || height <= 0) {
        return 0;  // minimised: nothing to show
    }
    updateTrack(s, module->hwndParent, nowMs);
    int32_t x = 0;
    int32_t y = 0;
    if (host::takeDueClick(s.window.clicks, nowMs, x, y)) {
        plugin().clicked(x, y);
        host::clickGiven(s.panel, x, y);
    }
    mapVisAudio(module->waveformData, module->spectrumData, module->nCh, module->sRate, s.frame);
    s.frame.timeStamp = int32_t(initialTimeStamp + int64_t(nowMs % 2000000000u));
    const size_t needed = size_t(width) * size_t(height);
    if (s.pixels.size() != needed) {
        s.pixels.assign(needed, 0);
    }
    plugin().render(s.pixels.data(), width, height, width, &s.frame);
    host::frameRendered(s.panel, width, height);
    present(s.window, s.pixels.data(), width, height);
    return 0;
}

// A player that keeps the DLL loaded may start it again: the plug-in is
// left with its panel closed, holding the settings the clicks gave it,
// from which the next Init changes them.
void closePanel(Session& s) {
    // At the size of the last frame, for which the panel's rows were laid out.
    const int32_t width = s.window.width;
    const int32_t height = s.window.height;
    if (width > 0 && height > 0 && host::panelOpenNext(s.panel, width, height)) {
        const host::CloseClick close = host::closeClick(s.panel, height);
        plugin().clicked(close.x, close.y);
        host::clickGiven(s.panel, close.x, close.y);
        AudioFrame silence{};
        silence.timeStamp = s.frame.timeStamp + 1;
        s.pixels.assign(size_t(width) * size_t(height), 0);
        plugin().render(s.pixels.data(), width, height, width, &silence);
        host::frameRendered(s.panel, width, height);
    }
    pluginHolds = s.panel.shown.settings;
}

void quitEntry(VisModule*) {
    if (!session) {
        return;
    }
    keepSettings(*session);
    closePanel(*session);
    closeVisWindow(session->window);
    plugin().receiveQuery(nullptr);
    stopRenderThreads();
    session.reset();
}

}  // extern "C"

char moduleDescription[] = "Glimmerdot";
char headerDescription[] = "Glimmerdot 2.3";

VisModule glimmerdotModule = {
    moduleDescription,
    nullptr,  // hwndParent
    nullptr,  // hDllInstance
    0,        // sRate
    0,        // nCh
    25,       // latencyMs
    25,       // delayMs
    2,        // spectrumNch
    2,        // waveformNch
    {},       // spectrumData
    {},       // waveformData
    configEntry,
    initEntry,
    renderEntry,
    quitEntry,
    nullptr,  // userData
};

VisModule* getModuleEntry(int index) { return index == 0 ? &glimmerdotModule : nullptr; }

VisHeader header = {visHeaderVersion, headerDescription, getModuleEntry};

}  // namespace

extern "C" VisHeader* winampVisGetHeader() { return &header; }
