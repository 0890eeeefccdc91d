// The picture through desktop OpenGL: GLSL 1.50 (GL 3.2 and later, core
// or compatibility profile), or 1.20 where only GL 2.1 is there. The
// plug-in's 0x00RRGGBB words go in as they are, as GL_BGRA in
// GL_UNSIGNED_INT_8_8_8_8_REV (the spare byte as alpha, which the shader
// does not read). From GL 3.0 on the quad's vertex layout lives in a vertex
// array object of its own; before, the two attributes it uses are saved
// and put back. The steps shared with OpenGL ES are in PictureSteps.h.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

#include "host/kodi/Picture.h"
#include "host/kodi/PictureSteps.h"

namespace glimmerdot::kodi {

namespace {

const char* const vertex150 = R"(#version 150
in vec2 position;
in vec2 coord;
out vec2 uv;
void main() { uv = coord; gl_Position = vec4(position, 0.0, 1.0); }
)";
const char* const fragment150 = R"(#version 150
uniform sampler2D picture;
in vec2 uv;
out vec4 colour;
void main() { colour = vec4(texture(picture, uv).rgb, 1.0); }
)";
const char* const vertex120 = R"(#version 120
attribute vec2 position;
attribute vec2 coord;
varying vec2 uv;
void main() { uv = coord; gl_Position = vec4(position, 0.0, 1.0); }
)";
const char* const fragment120 = R"(#version 120
uniform sampler2D picture;
varying vec2 uv;
void main() { gl_FragColor = vec4(texture2D(picture, uv).rgb, 1.0); }
)";

void bindColourOutput(GLuint program) { glBindFragDataLocation(program, 0, "colour"); }

}  // namespace

struct Picture::Objects : steps::Objects {
    int major = 2, minor = 1;
    GLuint array = 0;  // from GL 3.0 on
};

Picture::Picture() = default;

Picture::~Picture() = default;

void Picture::release() {
    if (gl_) {
        steps::release(*gl_);
        if (gl_->array != 0) glDeleteVertexArrays(1, &gl_->array);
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
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (version == nullptr || std::sscanf(version, "%d.%d", &o.major, &o.minor) != 2) {
            error_ = "no GL version: no GL context is current";
            failed_ = true;
            return;
        }
        const bool modern = o.major > 3 || (o.major == 3 && o.minor >= 2);
        std::string log;
        o.program = modern ? steps::link(vertex150, fragment150, bindColourOutput, log) : 0;
        if (o.program == 0) {
            o.program = steps::link(vertex120, fragment120, nullptr, log);
        }
        if (o.program == 0) {
            error_ = "the picture's shaders do not build: " + log;
            failed_ = true;
            return;
        }
        o.sampler = glGetUniformLocation(o.program, "picture");
    }
    Objects& o = *gl_;
    const bool arrays = o.major >= 3;

    // What is changed below, to be put back: the state both kinds change,
    // then desktop GL's unpacking and the vertex layout.
    const steps::Saved saved = steps::save();
    const GLint vertexArray = arrays ? steps::integer(GL_VERTEX_ARRAY_BINDING) : 0;
    const GLint unpackBuffer = steps::integer(GL_PIXEL_UNPACK_BUFFER_BINDING);
    const GLint unpackRowLength = steps::integer(GL_UNPACK_ROW_LENGTH);
    const GLint unpackSkipRows = steps::integer(GL_UNPACK_SKIP_ROWS);
    const GLint unpackSkipPixels = steps::integer(GL_UNPACK_SKIP_PIXELS);
    steps::Attribute savedPosition, savedCoord;
    if (!arrays) {
        savedPosition = steps::saveAttribute(steps::positionSlot);
        savedCoord = steps::saveAttribute(steps::coordSlot);
    }

    if (pixels != nullptr && width > 0 && height > 0) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    }
    steps::upload(o, pixels, width, height, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV);

    if (steps::drawable(o, area, saved)) {
        if (arrays && o.array == 0) {
            glGenVertexArrays(1, &o.array);
        }
        if (arrays) {
            glBindVertexArray(o.array);
        }
        steps::draw(o, area, saved);
    }

    // Back as it was.
    if (arrays) {
        glBindVertexArray(GLuint(vertexArray));
    } else {
        steps::restoreAttribute(steps::positionSlot, savedPosition);
        steps::restoreAttribute(steps::coordSlot, savedCoord);
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpackBuffer));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, unpackSkipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, unpackSkipPixels);
    steps::restore(saved);
}

}  // namespace glimmerdot::kodi
