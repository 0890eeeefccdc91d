// The plug-in's picture on Kodi's screen: a texture of the picture's size
// (made once per size; each new picture goes in with glTexSubImage2D),
// drawn scaled over the add-on's area. Every piece of GL state changed on
// the way is put back as it was.
//
// All GL calls of the add-on are behind this interface, in one file per
// kind of GL: PictureGL.cpp for desktop OpenGL (Debian's Kodi),
// PictureGLES.cpp for OpenGL ES 2 (Kodi on the Raspberry Pi). Use only
// with Kodi's GL context current, that is within Render, and Stop for
// release.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace glimmerdot::kodi {

// The add-on's area on the screen, in pixels from the top left.
struct ScreenArea {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class Picture {
public:
    Picture();
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Uploads `pixels` (0x00RRGGBB words, `width` to a row) when given,
    // then draws the last picture uploaded over `area`. Without GL (the
    // shaders do not build) it draws nothing and error() says why.
    void show(const uint32_t* pixels, int32_t width, int32_t height, const ScreenArea& area);
    // Waits until the GL has done all it was given (for measuring what
    // the picture costs the GL: before show for what Kodi queued, after it
    // for the upload and draw).
    void finish();

    // Gives the GL objects back.
    void release();

    const std::string& error() const { return error_; }

private:
    struct Objects;
    std::unique_ptr<Objects> gl_;
    std::string error_;
    bool failed_ = false;
};

}  // namespace glimmerdot::kodi
