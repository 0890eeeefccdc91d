// glimmerdot-vistest: a player of our own for vis_glimmerdot.dll, as the
// players of the Winamp visualization interface drive such a DLL.
//
// Check mode (the default) loads the DLL and checks, failing with a
// message that says what did not happen:
//   - winampVisGetHeader gives the interface's version and one module
//     (getModule(0), and nothing at 1);
//   - Init, with a main window of this program's own as hwndParent
//     (titled like the player's: "1. Test Artist - Test Title - Winamp",
//     or --title TEXT, and answering the player's time messages), opens
//     one visible window owned by it;
//   - Render, once per delayMs of the module, with waveform and spectrum
//     made from the WAV as a player makes them (PlayerVis.h), keeps it
//     going; the window's picture is never black after the first frames
//     and moves from frame to frame;
//   - a click in the middle of the window opens the options panel: its
//     light green text shows up in the picture;
//   - Quit destroys the window and stops the plug-in's threads though the
//     DLL stays loaded (the process is back to the threads it had before
//     Init, waited for up to a minute); Init again without unloading
//     starts with the panel closed; after the next Quit the DLL unloads;
//   - a second load: a double click makes the window fullscreen without
//     opening the panel, Alt+Enter takes it back, a key pressed in it
//     reaches the player's window, and closing the window makes the next
//     Render return 1.
// It prints "<frame> <hash>" for each frame of the first load, a hash of
// the window's inner pixels as read back from it, so that two runs
// compare line by line.
//
// --config calls Config and, from a second thread, waits for the dialog,
// clicks its Visual FX box and OK: the script then finds the setting
// turned over in the settings file. --toggle-visual-fx opens the panel
// with a click, clicks its Visual FX row and quits: the module is to keep
// that change in the settings file.
//
// Bench mode (--bench N) renders N frames with the module and the same N
// with the plug-in's own DLL (glimmerdot.dll, brought to the same
// settings and told the same track) on the same mapped audio, one after
// the other in turns, and prints the time of each per frame and their
// ratio.
//
// Usage: glimmerdot-vistest [--frames N] [--click-at N] [--expect-size WxH] [--title TEXT] VIS_DLL WAV
//        glimmerdot-vistest --config VIS_DLL WAV
//        glimmerdot-vistest --toggle-visual-fx VIS_DLL WAV
//        glimmerdot-vistest --bench N VIS_DLL WAV PLUGIN_DLL
//   --frames N          frames to hash (default 120)
//   --click-at N        the frame after which to click (default 60)
//   --expect-size WxH   the window's inner size the module must open with
//   --title TEXT        the player's window title
// Exit status: 0 when every check held, 1 when one failed, 2 on a usage
// or load error.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/media/Settings.h"
#include "host/winamp/ConfigDialog.h"
#include "host/winamp/PlayerTitle.h"
#include "host/winamp/TitleQuery.h"
#include "options/PanelRows.h"
#include "host/winamp/VisAudio.h"
#include "host/winamp/VisInterface.h"
#include "host/winamp/VisWindow.h"
#include "host/winamp/test/PlayerVis.h"
#include "host/winamp/test/WavReader.h"
#include "host/windows/ProcessThreads.h"
#include "core/Module.h"

using namespace glimmerdot;
using namespace glimmerdot::winamp;

namespace {

constexpr const char* defaultParentTitle = "1. Test Artist - Test Title - Winamp";
constexpr uint32_t panelTextColour = 0xA0FFA0;  // the panel's rows, (160, 255, 160)
constexpr int32_t panelPixels = 300;            // of that colour: the panel is open
constexpr int blackFrames = 3;                  // the first frames may still be dark
constexpr int panelFrameLimit = 200;            // frames the click may take to show

struct Options {
    int frames = 120;
    int clickAt = 60;
    int bench = 0;
    const char* title = defaultParentTitle;  // of the player's window
    bool config = false;
    bool toggleVisualFx = false;
    int expectWidth = 0;  // 0: any size
    int expectHeight = 0;
    const char* vis = nullptr;
    const char* wav = nullptr;
    const char* plugin = nullptr;
};

[[noreturn]] void fail(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("glimmerdot-vistest: FAIL: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
    std::exit(1);
}

[[noreturn]] void usage() {
    std::fputs("usage: glimmerdot-vistest [--frames N] [--click-at N] [--expect-size WxH] [--title TEXT] VIS_DLL WAV\n"
               "       glimmerdot-vistest --config VIS_DLL WAV\n"
               "       glimmerdot-vistest --toggle-visual-fx VIS_DLL WAV\n"
               "       glimmerdot-vistest --bench N VIS_DLL WAV PLUGIN_DLL\n",
               stderr);
    std::exit(2);
}

Options parseOptions(int argc, char** argv) {
    Options o;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const auto number = [&](int& field) {
            if (i + 1 >= argc) {
                usage();
            }
            field = std::atoi(argv[++i]);
        };
        if (std::strcmp(argv[i], "--frames") == 0) {
            number(o.frames);
        } else if (std::strcmp(argv[i], "--click-at") == 0) {
            number(o.clickAt);
        } else if (std::strcmp(argv[i], "--bench") == 0) {
            number(o.bench);
        } else if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
            o.title = argv[++i];
        } else if (std::strcmp(argv[i], "--config") == 0) {
            o.config = true;
        } else if (std::strcmp(argv[i], "--toggle-visual-fx") == 0) {
            o.toggleVisualFx = true;
        } else if (std::strcmp(argv[i], "--expect-size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &o.expectWidth, &o.expectHeight) != 2) {
                usage();
            }
        } else if (argv[i][0] == '-') {
            usage();
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != (o.bench > 0 ? 3u : 2u) || o.frames < 1 || o.clickAt < 0 || o.clickAt >= o.frames) {
        usage();
    }
    o.vis = files[0];
    o.wav = files[1];
    o.plugin = o.bench > 0 ? files[2] : nullptr;
    return o;
}

// --- The player's main window.

struct Player {
    HWND hwnd = nullptr;
    int32_t positionMs = 0;
    int32_t lengthMs = 0;
    WPARAM lastKey = 0;  // the last key pressed on the player's window
};
Player player;

LRESULT CALLBACK playerProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The time messages: position in ms (0) and length in s (1).
    if (message == WM_USER && lParam == 105) {
        return wParam == 0 ? player.positionMs : wParam == 1 ? player.lengthMs / 1000 : -1;
    }
    if (message == WM_KEYDOWN) {
        player.lastKey = wParam;
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void openPlayerWindow(const char* title) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = playerProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "GlimmerdotTestPlayer";
    RegisterClassA(&windowClass);
    player.hwnd = CreateWindowExA(0, windowClass.lpszClassName, title, WS_OVERLAPPEDWINDOW, 0, 0, 300, 100,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    if (player.hwnd == nullptr) {
        std::fprintf(stderr, "glimmerdot-vistest: cannot open the player's window\n");
        std::exit(2);
    }
    ShowWindow(player.hwnd, SW_SHOWNORMAL);
}

// Handles this thread's messages while waiting ms milliseconds, as a
// player's visualization thread waits between frames.
void waitPumping(DWORD ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= until) {
            return;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(until - now), QS_ALLINPUT);
    }
}

// --- The module.

struct Loaded {
    HMODULE dll = nullptr;
    VisModule* module = nullptr;
};

Loaded load(const char* path) {
    Loaded l;
    l.dll = LoadLibraryA(path);
    if (l.dll == nullptr) {
        std::fprintf(stderr, "glimmerdot-vistest: cannot load %s (error %lu)\n", path,
                     static_cast<unsigned long>(GetLastError()));
        std::exit(2);
    }
    auto entry = reinterpret_cast<VisHeaderEntry>(reinterpret_cast<void*>(GetProcAddress(l.dll, "winampVisGetHeader")));
    if (entry == nullptr) {
        fail("%s has no winampVisGetHeader", path);
    }
    VisHeader* header = entry();
    if (header == nullptr || header->version != visHeaderVersion || header->description == nullptr ||
        header->getModule == nullptr) {
        fail("the header is not one of version 0x%x with a description and getModule", visHeaderVersion);
    }
    l.module = header->getModule(0);
    if (l.module == nullptr || l.module->description == nullptr || std::strcmp(l.module->description, "Glimmerdot") != 0) {
        fail("getModule(0) is not the module \"Glimmerdot\"");
    }
    if (header->getModule(1) != nullptr) {
        fail("getModule(1) gives a second module");
    }
    if (l.module->Init == nullptr || l.module->Render == nullptr || l.module->Quit == nullptr ||
        l.module->Config == nullptr) {
        fail("the module lacks one of Config, Init, Render and Quit");
    }
    if (l.module->delayMs < 0 || l.module->spectrumNch != 2 || l.module->waveformNch != 2) {
        fail("the module asks for %d spectrum and %d waveform channels, delay %d ms", l.module->spectrumNch,
             l.module->waveformNch, l.module->delayMs);
    }
    return l;
}

HWND moduleWindow() { return FindWindowExA(nullptr, nullptr, visWindowClass, nullptr); }

void init(const Loaded& l, const WavSound& sound) {
    l.module->hwndParent = player.hwnd;
    l.module->hDllInstance = l.dll;
    l.module->sRate = sound.rate;
    l.module->nCh = sound.channels;
    if (l.module->Init(l.module) != 0) {
        fail("Init did not start the module");
    }
}

// The data of the moment `frame` frames of delayMs into the sound, as the
// player hands it over (the sound loops).
void fillData(VisModule& module, const WavSound& sound, const PlayerVisAnalyser& analyser, int frame) {
    const int64_t delay = module.delayMs > 0 ? module.delayMs : 25;
    const int64_t start = (int64_t(frame) * delay * sound.rate / 1000) % (sound.frames() - playerWindow);
    player.positionMs = int32_t(start * 1000 / sound.rate);
    analyser.fill(sound.stereo.data() + 2 * start, module.waveformData, module.spectrumData);
}

// The window's inner pixels as 0x00RRGGBB, read back from it.
std::vector<uint32_t> windowPixels(HWND hwnd, int32_t& width, int32_t& height) {
    RECT inner{};
    GetClientRect(hwnd, &inner);
    width = inner.right;
    height = inner.bottom;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
    if (width <= 0 || height <= 0) {
        return pixels;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC window = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY);
        GdiFlush();
        std::memcpy(pixels.data(), bits, pixels.size() * sizeof(uint32_t));
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(hwnd, window);
    return pixels;
}

// FNV-1a, 64 bits, over the pixels' low 24 bits.
uint64_t hashOf(const std::vector<uint32_t>& pixels) {
    uint64_t h = 1469598103934665603ull;
    for (const uint32_t p : pixels) {
        for (int b = 0; b < 3; ++b) {
            h = (h ^ ((p >> (8 * b)) & 0xFF)) * 1099511628211ull;
        }
    }
    return h;
}

int32_t countColour(const std::vector<uint32_t>& pixels, uint32_t colour) {
    int32_t n = 0;
    for (const uint32_t p : pixels) {
        n += (p & 0xFFFFFF) == colour ? 1 : 0;
    }
    return n;
}

size_t litPixels(const std::vector<uint32_t>& pixels) {
    size_t n = 0;
    for (const uint32_t p : pixels) {
        n += (p & 0xFFFFFF) != 0 ? 1 : 0;
    }
    return n;
}

void unload(Loaded& l, const char* path) {
    if (!FreeLibrary(l.dll)) {
        fail("FreeLibrary failed");
    }
    const char* slash = std::strrchr(path, '\\');
    const char* other = std::strrchr(path, '/');
    const char* name = other > slash ? other + 1 : slash != nullptr ? slash + 1 : path;
    if (GetModuleHandleA(name) != nullptr) {
        fail("%s is still loaded after FreeLibrary", name);
    }
    l = Loaded{};
}

int check(const Options& o, const WavSound& sound) {
    const PlayerVisAnalyser analyser;
    Loaded l = load(o.vis);
    const int32_t threadsBeforeInit = threadsOfThisProcess();
    init(l, sound);
    HWND hwnd = moduleWindow();
    if (hwnd == nullptr || !IsWindowVisible(hwnd)) {
        fail("Init opened no visible window of class %s", visWindowClass);
    }
    if (GetWindow(hwnd, GW_OWNER) != player.hwnd) {
        fail("the module's window is not owned by the player's window");
    }
    if (FindWindowExA(nullptr, hwnd, visWindowClass, nullptr) != nullptr) {
        fail("Init opened more than one window");
    }
    RECT inner{};
    GetClientRect(hwnd, &inner);
    if (o.expectWidth > 0 && (inner.right != o.expectWidth || inner.bottom != o.expectHeight)) {
        fail("the window opened at %ldx%ld, not %dx%d", inner.right, inner.bottom, o.expectWidth, o.expectHeight);
    }

    const int delay = l.module->delayMs > 0 ? l.module->delayMs : 25;
    uint64_t previous = 0;
    int moved = 0;
    int panelFrame = -1;
    const int last = o.frames + panelFrameLimit;
    for (int frame = 0; frame < last; ++frame) {
        fillData(*l.module, sound, analyser, frame);
        if (l.module->Render(l.module) != 0) {
            fail("Render ended the visualization at frame %d", frame);
        }
        int32_t width = 0;
        int32_t height = 0;
        const std::vector<uint32_t> pixels = windowPixels(hwnd, width, height);
        const uint64_t hash = hashOf(pixels);
        const int32_t panel = countColour(pixels, panelTextColour);
        if (frame < o.frames) {
            std::printf("%d %016llx\n", frame, static_cast<unsigned long long>(hash));
            if (frame >= blackFrames && litPixels(pixels) < pixels.size() / 100) {
                fail("frame %d of %dx%d is black (%zu pixels lit)", frame, width, height, litPixels(pixels));
            }
            moved += frame > 0 && hash != previous ? 1 : 0;
        }
        previous = hash;
        if (frame <= o.clickAt && panel >= panelPixels) {
            fail("frame %d shows the panel's text (%d pixels) before any click", frame, panel);
        }
        if (frame > o.clickAt && panel >= panelPixels && panelFrame < 0) {
            panelFrame = frame;
            std::fprintf(stderr, "glimmerdot-vistest: the click after frame %d opened the panel in frame %d\n",
                         o.clickAt, frame);
        }
        if (frame == o.clickAt) {
            const LPARAM at = MAKELPARAM(width / 2, height / 2);
            PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
            PostMessageA(hwnd, WM_LBUTTONUP, 0, at);
        }
        if (frame >= o.frames - 1 && panelFrame >= 0) {
            break;
        }
        waitPumping(DWORD(delay));
    }
    if (panelFrame < 0) {
        fail("the click after frame %d did not open the panel within %d frames", o.clickAt, panelFrameLimit);
    }
    if (moved < (o.frames - 1) * 9 / 10) {
        fail("the picture moved in only %d of %d frames", moved, o.frames - 1);
    }

    l.module->Quit(l.module);
    if (IsWindow(hwnd) || moduleWindow() != nullptr) {
        fail("Quit left the module's window");
    }
    const int32_t threadsAfterQuit = threadsDownTo(threadsBeforeInit);
    if (threadsBeforeInit < 0 || threadsAfterQuit > threadsBeforeInit) {
        fail("%d threads before Init, still %d a minute after Quit", int(threadsBeforeInit), int(threadsAfterQuit));
    }
    // Started again without unloading (some players keep the DLL): the
    // panel that was open at Quit is closed.
    init(l, sound);
    hwnd = moduleWindow();
    if (hwnd == nullptr) {
        fail("Init after Quit opened no window");
    }
    for (int frame = 0; frame < 30; ++frame) {
        fillData(*l.module, sound, analyser, frame);
        if (l.module->Render(l.module) != 0) {
            fail("Render after a restart ended the visualization at frame %d", frame);
        }
        int32_t width = 0;
        int32_t height = 0;
        const int32_t panel = countColour(windowPixels(hwnd, width, height), panelTextColour);
        if (panel >= panelPixels) {
            fail("after Quit and Init, frame %d shows the panel (%d pixels)", frame, panel);
        }
    }
    l.module->Quit(l.module);
    unload(l, o.vis);

    // Closing the window ends the visualization.
    l = load(o.vis);
    init(l, sound);
    hwnd = moduleWindow();
    if (hwnd == nullptr) {
        fail("the second Init opened no window");
    }
    const auto renderOne = [&](int frame) {
        fillData(*l.module, sound, analyser, frame);
        if (l.module->Render(l.module) != 0) {
            fail("Render ended the second visualization at frame %d", frame);
        }
    };
    const auto innerOf = [](HWND window) {
        RECT inner{};
        GetClientRect(window, &inner);
        return inner;
    };
    renderOne(0);
    const RECT windowed = innerOf(hwnd);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const LONG screenWidth = monitor.rcMonitor.right - monitor.rcMonitor.left;
    const LONG screenHeight = monitor.rcMonitor.bottom - monitor.rcMonitor.top;
    // A double click: fullscreen, and no panel from its first press.
    const LPARAM middle = MAKELPARAM(windowed.right / 2, windowed.bottom / 2);
    PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    PostMessageA(hwnd, WM_LBUTTONUP, 0, middle);
    PostMessageA(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, middle);
    PostMessageA(hwnd, WM_LBUTTONUP, 0, middle);
    renderOne(1);
    inner = innerOf(hwnd);
    if (inner.right != screenWidth || inner.bottom != screenHeight) {
        fail("a double click made the window %ldx%ld, not the screen's %ldx%ld", inner.right, inner.bottom,
             screenWidth, screenHeight);
    }
    for (int frame = 2; frame < 40; ++frame) {  // past the double-click time
        renderOne(frame);
    }
    int32_t width = 0;
    int32_t height = 0;
    if (countColour(windowPixels(hwnd, width, height), panelTextColour) >= panelPixels) {
        fail("the double click opened the panel");
    }
    // Alt+Enter (the Alt bit, 29, in the key data): back to the window.
    PostMessageA(hwnd, WM_SYSKEYDOWN, VK_RETURN, LPARAM(1) << 29);
    renderOne(40);
    inner = innerOf(hwnd);
    if (inner.right != windowed.right || inner.bottom != windowed.bottom) {
        fail("Alt+Enter left the window at %ldx%ld, not %ldx%ld", inner.right, inner.bottom, windowed.right,
             windowed.bottom);
    }
    // A key of the player's, pressed in the module's window, reaches the
    // player's window.
    PostMessageA(hwnd, WM_KEYDOWN, 'X', 1);
    renderOne(41);
    for (int i = 0; i < 100 && player.lastKey != 'X'; ++i) {
        waitPumping(10);
    }
    if (player.lastKey != 'X') {
        fail("a key pressed in the module's window did not reach the player's window");
    }
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    if (l.module->Render(l.module) != 1) {
        fail("Render after the window was closed did not end the visualization");
    }
    l.module->Quit(l.module);
    if (IsWindow(hwnd) || moduleWindow() != nullptr) {
        fail("Quit after the window was closed left it");
    }
    unload(l, o.vis);
    std::fprintf(stderr, "glimmerdot-vistest: %d frames; the picture moved in %d; Quit closed the window and "
                         "the DLL unloaded; fullscreen and back; closing the window ended it\n", o.frames, moved);
    return 0;
}

// The dialog's side, on a thread of its own while Config runs its modal
// loop on the main one. Its result: 0 when it clicked, else a message.
const char* dialogResult = "the dialog thread did not run";

DWORD WINAPI clickThroughDialog(void*) {
    HWND dialog = nullptr;
    // The dialog is ready once it shows: its controls are made and
    // filled before that. A generous limit: it opens within milliseconds.
    for (int i = 0; i < 6000 && dialog == nullptr; ++i) {
        dialog = FindWindowA("#32770", "Glimmerdot");
        if (dialog == nullptr || !IsWindowVisible(dialog)) {
            dialog = nullptr;
            Sleep(10);
        }
    }
    if (dialog == nullptr) {
        dialogResult = "Config showed no dialog titled Glimmerdot within a minute";
        PostMessageA(player.hwnd, WM_NULL, 0, 0);
        return 1;
    }
    HWND visualFx = GetDlgItem(dialog, GLIMMERDOT_VISUAL_FX);
    HWND ok = GetDlgItem(dialog, IDOK);
    if (visualFx == nullptr || ok == nullptr || GetWindow(dialog, GW_OWNER) != player.hwnd) {
        dialogResult = "the dialog lacks its Visual FX box or OK, or is not owned by the player's window";
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return 1;
    }
    SendMessageA(visualFx, BM_CLICK, 0, 0);
    SendMessageA(ok, BM_CLICK, 0, 0);
    dialogResult = nullptr;
    return 0;
}

int config(const Options& o, const WavSound&) {
    Loaded l = load(o.vis);
    l.module->hwndParent = player.hwnd;
    l.module->hDllInstance = l.dll;
    HANDLE thread = CreateThread(nullptr, 0, clickThroughDialog, nullptr, 0, nullptr);
    if (thread == nullptr) {
        std::fprintf(stderr, "glimmerdot-vistest: cannot start a thread\n");
        return 2;
    }
    l.module->Config(l.module);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    if (dialogResult != nullptr) {
        fail("%s", dialogResult);
    }
    unload(l, o.vis);
    std::fprintf(stderr, "glimmerdot-vistest: Config's dialog took a click on Visual FX and OK\n");
    return 0;
}

int toggleVisualFx(const Options& o, const WavSound& sound) {
    // The second click must become due within a known number of frames,
    // so the module's clock has to step by frames, not run on its own.
    char step[16] = {};
    if (GetEnvironmentVariableA("GLIMMERDOT_VIS_FRAME_MS", step, sizeof step) == 0 || std::atoi(step) <= 0) {
        std::fprintf(stderr, "glimmerdot-vistest: --toggle-visual-fx needs GLIMMERDOT_VIS_FRAME_MS\n");
        return 2;
    }
    const PlayerVisAnalyser analyser;
    Loaded l = load(o.vis);
    const int32_t threadsBeforeInit = threadsOfThisProcess();
    init(l, sound);
    HWND hwnd = moduleWindow();
    if (hwnd == nullptr) {
        fail("Init opened no window");
    }
    const auto click = [hwnd](int32_t x, int32_t y) {
        PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    };
    int32_t width = 0;
    int32_t height = 0;
    windowPixels(hwnd, width, height);
    // The first click opens the panel; once it shows, the second lands on
    // the Visual FX row, and frames of the double-click time and more
    // (400 ms) let it through.
    click(width / 2, height / 2);
    int frame = 0;
    for (bool open = false; !open; ++frame) {
        if (frame == panelFrameLimit) {
            fail("the first click did not open the panel within %d frames", panelFrameLimit);
        }
        fillData(*l.module, sound, analyser, frame);
        if (l.module->Render(l.module) != 0) {
            fail("Render ended the visualization at frame %d", frame);
        }
        waitPumping(0);
        open = countColour(windowPixels(hwnd, width, height), panelTextColour) >= panelPixels;
    }
    click(width / 2, panelRowMiddle(7, height));
    const int through = frame + 1000 / std::atoi(step) + 2;
    for (; frame < through; ++frame) {
        fillData(*l.module, sound, analyser, frame);
        if (l.module->Render(l.module) != 0) {
            fail("Render ended the visualization at frame %d", frame);
        }
        waitPumping(0);
    }
    l.module->Quit(l.module);
    unload(l, o.vis);
    std::fprintf(stderr, "glimmerdot-vistest: clicked the panel's Visual FX row and quit\n");
    return 0;
}

double seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency) {
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

int bench(const Options& o, const WavSound& sound) {
    const PlayerVisAnalyser analyser;
    Loaded l = load(o.vis);
    const int32_t threadsBeforeInit = threadsOfThisProcess();
    init(l, sound);
    HWND hwnd = moduleWindow();
    if (hwnd == nullptr) {
        fail("Init opened no window");
    }
    int32_t width = 0;
    int32_t height = 0;
    windowPixels(hwnd, width, height);

    HMODULE pluginDll = LoadLibraryA(o.plugin);
    auto query = pluginDll != nullptr ? reinterpret_cast<QueryModuleEntry>(
                                            reinterpret_cast<void*>(GetProcAddress(pluginDll, "QueryModule")))
                                      : nullptr;
    const ModuleDescriptor* plugin = query != nullptr ? query() : nullptr;
    if (plugin == nullptr) {
        std::fprintf(stderr, "glimmerdot-vistest: cannot load the plug-in %s\n", o.plugin);
        return 2;
    }
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    // The module's default settings, which the file beside it may change;
    // the module reads the same ones.
    host::applySettings(*plugin, host::PanelSettings{}, width, height, 25.0, pixels);
    // The track as the module tells it from the player's window, so that
    // both draw the same text.
    TitleQuery track;
    track.setDisplay(trackFromWindowText(asciiText(std::vector<uint16_t>(o.title, o.title + std::strlen(o.title))))
                         .value_or(""));
    track.setLength(player.lengthMs / 1000 * 1000);
    plugin->receiveQuery(&track);

    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    double moduleSeconds = 0.0;
    double pluginSeconds = 0.0;
    double mappingSeconds = 0.0;
    AudioFrame frame{};
    for (int n = 0; n < o.bench; ++n) {
        fillData(*l.module, sound, analyser, n);
        track.setPosition(player.positionMs);
        LARGE_INTEGER a{};
        LARGE_INTEGER b{};
        LARGE_INTEGER c{};
        LARGE_INTEGER d{};
        QueryPerformanceCounter(&a);
        if (l.module->Render(l.module) != 0) {
            fail("Render ended the visualization at frame %d", n);
        }
        QueryPerformanceCounter(&b);
        mapVisAudio(l.module->waveformData, l.module->spectrumData, l.module->nCh, l.module->sRate, frame);
        frame.timeStamp = 100000 + 25 * (n + 1);
        QueryPerformanceCounter(&c);
        plugin->render(pixels.data(), width, height, width, &frame);
        QueryPerformanceCounter(&d);
        moduleSeconds += seconds(a, b, frequency);
        pluginSeconds += seconds(c, d, frequency);
        mappingSeconds += seconds(b, c, frequency);
        waitPumping(0);
    }
    l.module->Quit(l.module);
    const double moduleMs = 1000.0 * moduleSeconds / o.bench;
    const double pluginMs = 1000.0 * pluginSeconds / o.bench;
    const double mappingMs = 1000.0 * mappingSeconds / o.bench;
    std::printf("size %dx%d, %d frames\nmodule Render %.3f ms\nplug-in render %.3f ms\n"
                "ratio %.3f (the module's own part %.3f ms, of which the audio mapping %.3f ms)\n",
                width, height, o.bench, moduleMs, pluginMs, moduleMs / pluginMs, moduleMs - pluginMs, mappingMs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parseOptions(argc, argv);
    _setmode(_fileno(stdout), _O_BINARY);
    WavSound sound;
    std::string error;
    if (!readWav(o.wav, sound, error)) {
        std::fprintf(stderr, "glimmerdot-vistest: %s\n", error.c_str());
        return 2;
    }
    if (sound.frames() < 4 * playerWindow) {
        std::fprintf(stderr, "glimmerdot-vistest: %s is too short\n", o.wav);
        return 2;
    }
    player.lengthMs = int32_t(sound.frames() * 1000 / sound.rate);
    openPlayerWindow(o.title);
    if (o.config) {
        return config(o, sound);
    }
    if (o.toggleVisualFx) {
        return toggleVisualFx(o, sound);
    }
    return o.bench > 0 ? bench(o, sound) : check(o, sound);
}
