// The SDL window, renderer and streaming texture.
#include "host/play/PlayWindow.h"

#include <algorithm>

#include "host/media/Transliterate.h"

namespace glimmerdot::host {

// Shows frames drawn by a callback in an SDL window and converts mouse positions to the pixels of
// those frames. A frame goes from the callback into a locked streaming texture, then through the
// renderer to the screen. The texture is kept between frames, remade when the drawable size
// changes, and reused to show the last picture again. Window sizes are in points and frame sizes
// in pixels, so clicks are scaled by the ratio of the two, read afresh each time.
void windowToPixel(int x, int y, int windowW, int windowH, int drawW, int drawH, int32_t& px, int32_t& py) {
    // px = floor(x * drawW / windowW), in 64 bits so that no size overflows.
    auto scale = [](int v, int from, int to) {
        // Prevents a division by zero, and a clamp whose upper bound would be -1.
        if (from <= 0 || to <= 0) {
            return int32_t(0);
        }
        const int64_t scaled = int64_t(v) * to / from;
        // For 1280 points drawn at 2560 pixels, 100 becomes 200; a point on the far edge, 1280,
        // becomes 2560 and is held at 2559, the last pixel.
        return int32_t(std::clamp<int64_t>(scaled, 0, to - 1));
    };
    px = scale(x, windowW, drawW);
    py = scale(y, windowH, drawH);
}

std::unique_ptr<PlayWindow> PlayWindow::open(const std::string& title, int width, int height, bool vsync,
                                             std::string& reason) {
    // Owned from the start, so that an early return destroys whatever was already created. The
    // constructor is private, which rules out make_unique.
    std::unique_ptr<PlayWindow> w(new PlayWindow());
    w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (w->window_ == nullptr) {
        reason = SDL_GetError();
        return nullptr;
    }
    const Uint32 flags = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | flags);
    if (w->renderer_ == nullptr) {
        // Falls back to software drawing when no accelerated renderer can be made, with the same
        // vsync request.
        w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE | flags);
    }
    if (w->renderer_ == nullptr) {
        reason = SDL_GetError();
        return nullptr;
    }
    return w;
}

// Releases in reverse order of creation, since the texture belongs to the renderer and the
// renderer to the window. The null tests cover a window that open gave up on halfway.
PlayWindow::~PlayWindow() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
}

// SDL drops a title that is not valid UTF-8, and X drops one it cannot
// convert (U+200D): the title is cleaned first.
void PlayWindow::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, displayableUtf8(title).c_str()); }

void PlayWindow::toggleFullscreen() {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the test also recognises the mode set
    // below.
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) {
        // Must be read before the switch; afterwards it would be the fullscreen size.
        SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(window_, 0);
    // Without a window manager nobody restores the old size.
    if (windowedW_ > 0 && windowedH_ > 0) {
        SDL_SetWindowSize(window_, windowedW_, windowedH_);
    }
}

bool PlayWindow::hidden() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

uint32_t PlayWindow::id() const { return SDL_GetWindowID(window_); }

void PlayWindow::drawableSize(int& width, int& height) const {
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
        // Assumes one pixel per point when the renderer cannot tell its size.
        SDL_GetWindowSize(window_, &width, &height);
    }
}

void PlayWindow::toPixel(int x, int y, int32_t& px, int32_t& py) const {
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    int drawW = 0;
    int drawH = 0;
    drawableSize(drawW, drawH);
    windowToPixel(x, y, windowW, windowH, drawW, drawH, px, py);
}

bool PlayWindow::ensureTexture(int width, int height) {
    if (texture_ != nullptr && width == textureW_ && height == textureH_) {
        return true;
    }
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    // A failed creation leaves size 0 and a null texture, so the next frame tries again.
    textureW_ = texture_ != nullptr ? width : 0;
    textureH_ = texture_ != nullptr ? height : 0;
    return texture_ != nullptr;
}

bool PlayWindow::present(const DrawFrame& draw) {
    int width = 0;
    int height = 0;
    drawableSize(width, height);
    // A false return here or below means that `draw` was never called.
    if (width <= 0 || height <= 0 || !ensureTexture(width, height)) {
        return false;
    }
    void* pixels = nullptr;
    int pitchBytes = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitchBytes) != 0) {
        return false;
    }
    // The plug-in writes whole rows of 32-bit words; SDL's pitch of a
    // 4-byte format is a multiple of 4.
    draw(static_cast<uint32_t*>(pixels), width, height, pitchBytes / 4);
    SDL_UnlockTexture(texture_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    // With vsync this may wait for the refresh, so a time measured around present includes that
    // wait.
    SDL_RenderPresent(renderer_);
    return true;
}

void PlayWindow::showAgain() {
    // Clearing first gives a black window when no frame has been drawn yet.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_ != nullptr) {
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer_);
}

std::string PlayWindow::rendererName() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || info.name == nullptr) {
        return "unknown";
    }
    return info.name;
}

}  // namespace glimmerdot::host
