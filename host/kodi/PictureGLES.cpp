// The picture through OpenGL ES 2 (Kodi on the Raspberry Pi and other
// boards), GLSL ES 1.00. OpenGL ES 2 takes no BGRA upload: the plug-in's
// B, G, R, X bytes go in as RGBA and the shader swaps red and blue back.
// There are no vertex array objects either, so the two attributes the
// quad uses are saved and put back. The steps shared with desktop OpenGL
// are in PictureSteps.h.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "host/kodi/Picture.h"
#include "host/kodi/PictureSteps.h"

namespace glimmerdot::kodi {

namespace {

const char* const vertexSource = R"(#version 100
attribute vec2 position;
attribute vec2 coord;
varying vec2 uv;
void main() { uv = coord; gl_Position = vec4(position, 0.0, 1.0); }
)";
const char* const fragmentSource = R"(#version 100
precision mediump float;
uniform sampler2D picture;
varying vec2 uv;
void main() { gl_FragColor = vec4(texture2D(picture, uv).bgr, 1.0); }
)";

}  // namespace

struct Picture::Objects : steps::Objects {};

Picture::Picture() = default;

Picture::~Picture() = default;

void Picture::release() {
    if (gl_) {
        steps::release(*gl_);
    }
    gl_.reset();
    failed_ = false;
}

void Picture::finish() {
    if (gl_ && !failed_) {
        glFinish();
    }
}

void Picture::show(const uint32_t* pixels, int32_t width, int32_t height, const ScreenArea& area) {
    if (failed_) {
        return;
    }
    if (!gl_) {
        gl_ = std::make_unique<Objects>();
        Objects& o = *gl_;
        if (glGetString(GL_VERSION) == nullptr) {
            error_ = "no GL version: no GL context is current";
            failed_ = true;
            return;
        }
        std::string log;
        o.program = steps::link(vertexSource, fragmentSource, nullptr, log);
        if (o.program == 0) {
            error_ = "the picture's shaders do not build: " + log;
            failed_ = true;
            return;
        }
        o.sampler = glGetUniformLocation(o.program, "picture");
    }
    Objects& o = *gl_;

    // What is changed below, to be put back.
    const steps::Saved saved = steps::save();
    const steps::Attribute savedPosition = steps::saveAttribute(steps::positionSlot);
    const steps::Attribute savedCoord = steps::saveAttribute(steps::coordSlot);

    steps::upload(o, pixels, width, height, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    if (steps::drawable(o, area, saved)) {
        steps::draw(o, area, saved);
    }

    // Back as it was.
    steps::restoreAttribute(steps::positionSlot, savedPosition);
    steps::restoreAttribute(steps::coordSlot, savedCoord);
    steps::restore(saved);
}

}  // namespace glimmerdot::kodi
