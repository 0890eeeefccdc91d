// The window the plug-in draws into: an SDL window, its renderer and one
// streaming texture of the drawable size, into which the plug-in writes
// its 0x00RRGGBB pixels directly (SDL's RGB888 is that word layout).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace glimmerdot::host {

// A point in window coordinates to the pixel under it, for a window of
// windowW x windowH points drawn at drawW x drawH pixels (a HiDPI screen
// has more pixels than points). Clamped into the picture.
void windowToPixel(int x, int y, int windowW, int windowH, int drawW, int drawH, int32_t& px, int32_t& py);

// Draws one frame into pixels of width x height, pitch counted in pixels.
using DrawFrame = std::function<void(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch)>;

class PlayWindow {
public:
    // Opens a resizable window of width x height points. With vsync, the
    // presentation waits for the display's refresh. Returns nullptr and
    // sets `reason` when it cannot.
    static std::unique_ptr<PlayWindow> open(const std::string& title, int width, int height, bool vsync,
                                            std::string& reason);
    ~PlayWindow();
    PlayWindow(const PlayWindow&) = delete;
    PlayWindow& operator=(const PlayWindow&) = delete;

    void setTitle(const std::string& title);
    void toggleFullscreen();
    // Minimized or hidden: nobody can see a frame.
    bool hidden() const;
    uint32_t id() const;

    // The size in pixels a frame is drawn at.
    void drawableSize(int& width, int& height) const;
    void toPixel(int x, int y, int32_t& px, int32_t& py) const;

    // Draws a frame at the drawable size straight into the texture and
    // shows it. False when the texture could not be made or locked.
    bool present(const DrawFrame& draw);
    // Shows the last frame again (the window was uncovered or resized
    // while no frames are drawn); it is stretched to a new size.
    void showAgain();
    // The renderer SDL picked, for messages.
    std::string rendererName() const;

private:
    PlayWindow() = default;
    bool ensureTexture(int width, int height);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureW_ = 0;
    int textureH_ = 0;
    int windowedW_ = 0;  // the size before fullscreen
    int windowedH_ = 0;
};

}  // namespace glimmerdot::host
