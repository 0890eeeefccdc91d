// The module's window and its messages.
#include "host/winamp/VisWindow.h"

#include <windowsx.h>

namespace glimmerdot::winamp {

namespace {

// Opens a top-level window, shows 32-bit frames in it and turns its messages into changes of a
// VisWindow. openVisWindow passes the struct's address to the window, WM_NCCREATE stores it in the
// window's user data, and the window procedure fetches it from there for later messages, so the
// struct must stay in place until closeVisWindow. pumpVisWindow dispatches queued messages.
// present keeps the caller's pixel pointer without copying, and WM_PAINT draws from it again, so
// that buffer must live until the next present or closeVisWindow.
VisWindow* windowOf(HWND hwnd) { return reinterpret_cast<VisWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

void toggleFullscreen(VisWindow& w) {
    if (!w.fullscreen) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        // Both queries come before any change, so a failure leaves the window as it was.
        if (!GetWindowRect(w.hwnd, &w.restoreRect) ||
            !GetMonitorInfoA(MonitorFromWindow(w.hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
            return;
        }
        w.restoreStyle = GetWindowLongPtrA(w.hwnd, GWL_STYLE);
        // Only the frame bits go; others, such as WS_VISIBLE, stay. The cached frame follows the
        // new style through SWP_FRAMECHANGED below.
        SetWindowLongPtrA(w.hwnd, GWL_STYLE, (w.restoreStyle & ~LONG_PTR(WS_OVERLAPPEDWINDOW)) | WS_POPUP);
        const RECT& r = monitor.rcMonitor;
        SetWindowPos(w.hwnd, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        w.fullscreen = true;
    } else {
        SetWindowLongPtrA(w.hwnd, GWL_STYLE, w.restoreStyle);
        const RECT& r = w.restoreRect;
        // restoreRect is the outer rectangle in screen coordinates, as SetWindowPos takes it for a
        // top-level window. HWND_NOTOPMOST undoes the topmost state of fullscreen.
        SetWindowPos(w.hwnd, HWND_NOTOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        w.fullscreen = false;
    }
}

void draw(const VisWindow& w, HDC dc) {
    RECT inner{};
    GetClientRect(w.hwnd, &inner);
    // Before the first frame the window is filled with black here, since WM_ERASEBKGND paints
    // nothing.
    if (w.pixels == nullptr || w.width <= 0 || w.height <= 0) {
        FillRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w.width;
    info.bmiHeader.biHeight = -w.height;  // rows top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB: blue, green, red, 0 in memory
    info.bmiHeader.biCompression = BI_RGB;
    // The frame is rendered at the window's size; after a resize the last
    // one is stretched until the next frame.
    StretchDIBits(dc, 0, 0, inner.right, inner.bottom, 0, 0, w.width, w.height, w.pixels, &info, DIB_RGB_COLORS,
                  SRCCOPY);
}

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // WM_NCCREATE itself goes on to DefWindowProcA at the end, whose nonzero result lets the
        // creation continue.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    VisWindow* w = windowOf(hwnd);
    // Some messages, WM_GETMINMAXINFO among them, arrive before WM_NCCREATE, when no pointer is
    // stored yet.
    if (w == nullptr) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // every paint covers the whole window
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint validates the window. Without it WM_PAINT would be generated again and again,
        // and the loop in pumpVisWindow would not end.
        HDC dc = BeginPaint(hwnd, &paint);
        draw(*w, dc);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // nowMs is only read here, so the caller must bring it up to date before pumping.
        host::press(w->clicks, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), 1, w->nowMs);
        return 0;
    case WM_LBUTTONDBLCLK:
        // With CS_DBLCLKS the second press arrives as this message in place of WM_LBUTTONDOWN:
        // down, up, double click, up.
        if (host::press(w->clicks, 0, 0, 2, w->nowMs) == host::PressResult::ToggleFullscreen) {
            toggleFullscreen(*w);
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 of the key data is set while Alt is held.
        if (wParam == VK_RETURN && (lParam & (LPARAM(1) << 29)) != 0) {
            toggleFullscreen(*w);
            return 0;
        }
        break;
    case WM_SYSCHAR:
        if (wParam == '\r') {
            return 0;  // Alt+Enter is ours: no beep
        }
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (wParam == VK_ESCAPE && w->fullscreen) {
            if (message == WM_KEYDOWN) {
                toggleFullscreen(*w);
            }
            return 0;
        }
        // The player's keys (play, pause, next, volume) work over its
        // visualization too.
        if (w->owner != nullptr) {
            // Posted rather than sent, so this thread does not wait for the player to handle the
            // key.
            PostMessageA(w->owner, message, wParam, lParam);
            return 0;
        }
        break;
    case WM_CLOSE:
        // DefWindowProcA would destroy the window on WM_CLOSE. Returning here keeps hwnd valid
        // until closeVisWindow.
        w->closed = true;
        ShowWindow(hwnd, SW_HIDE);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

bool openVisWindow(VisWindow& w, HWND owner, HINSTANCE instance, int32_t width, int32_t height) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = visWindowClass;
    // Registration also fails while the class is still registered for this instance, so
    // closeVisWindow must come before another open.
    if (RegisterClassExA(&windowClass) == 0) {
        return false;
    }
    constexpr DWORD style = WS_OVERLAPPEDWINDOW;
    // Adjusting for the frame moves left and top below zero, so the outer size is taken as
    // differences.
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    w.owner = owner;
    w.instance = instance;
    // The window procedure already runs during this call, before w.hwnd is assigned.
    w.hwnd = CreateWindowExA(0, visWindowClass, "Glimmerdot", style, CW_USEDEFAULT, CW_USEDEFAULT,
                             outer.right - outer.left, outer.bottom - outer.top, owner, nullptr, instance, &w);
    if (w.hwnd == nullptr) {
        UnregisterClassA(visWindowClass, instance);
        return false;
    }
    ShowWindow(w.hwnd, SW_SHOWNORMAL);
    UpdateWindow(w.hwnd);
    return true;
}

void pumpVisWindow(VisWindow& w) {
    MSG message;
    // The null test matters: with a null handle PeekMessageA would take messages of the thread's
    // other windows too.
    while (w.hwnd != nullptr && PeekMessageA(&message, w.hwnd, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void innerSize(const VisWindow& w, int32_t& width, int32_t& height) {
    RECT inner{};
    if (w.hwnd == nullptr || IsIconic(w.hwnd) || !GetClientRect(w.hwnd, &inner)) {
        width = height = 0;
        return;
    }
    // A client rectangle starts at 0, 0, so right and bottom are the size.
    width = inner.right;
    height = inner.bottom;
}

void present(VisWindow& w, const uint32_t* pixels, int32_t width, int32_t height) {
    w.pixels = pixels;
    w.width = width;
    w.height = height;
    // Draws at once instead of invalidating the window and waiting for a WM_PAINT.
    if (HDC dc = GetDC(w.hwnd)) {
        draw(w, dc);
        ReleaseDC(w.hwnd, dc);
    }
}

void closeVisWindow(VisWindow& w) {
    if (w.hwnd != nullptr) {
        // DestroyWindow must run on the thread that created the window, and it sends messages that
        // still reach w. The class can be unregistered only once its window is gone.
        DestroyWindow(w.hwnd);
        w.hwnd = nullptr;
    }
    UnregisterClassA(visWindowClass, w.instance);
    w.pixels = nullptr;
}

}  // namespace glimmerdot::winamp
