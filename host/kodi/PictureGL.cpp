// The picture through desktop OpenGL: GLSL 1.50 (GL 3.2 and later, core
// or compatibility profile), or 1.20 where only GL 2.1 is there. The
// plug-in's 0x00RRGGBB words go in as they are, as GL_BGRA in
// GL_UNSIGNED_INT_8_8_8_8_REV (the spare byte as alpha, which the shader
// does not read). From GL 3.0 on the quad's vertex layout lives in a vertex
// array object of its own; before, the two attributes it uses are saved
// and put back.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

#include "host/kodi/Picture.h"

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

constexpr GLuint positionSlot = 0;
constexpr GLuint coordSlot = 1;

GLuint compile(GLenum kind, const char* source, std::string& log) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char text[512] = {};
        glGetShaderInfoLog(shader, sizeof text - 1, nullptr, text);
        log += text;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint link(const char* vertexSource, const char* fragmentSource, bool modern, std::string& log) {
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, log);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glBindAttribLocation(program, positionSlot, "position");
        glBindAttribLocation(program, coordSlot, "coord");
        if (modern) {
            glBindFragDataLocation(program, 0, "colour");
        }
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            char text[512] = {};
            glGetProgramInfoLog(program, sizeof text - 1, nullptr, text);
            log += text;
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (vertex != 0) {
        glDeleteShader(vertex);
    }
    if (fragment != 0) {
        glDeleteShader(fragment);
    }
    return program;
}

GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

void setEnabled(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

// One vertex attribute as it was set before the draw.
struct Attribute {
    GLint enabled = 0, size = 4, type = GL_FLOAT, normalized = 0, stride = 0, buffer = 0;
    void* pointer = nullptr;
};

Attribute saveAttribute(GLuint slot) {
    Attribute a;
    glGetVertexAttribiv(slot, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
    glGetVertexAttribiv(slot, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
    glGetVertexAttribiv(slot, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
    glGetVertexAttribiv(slot, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
    glGetVertexAttribiv(slot, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
    glGetVertexAttribiv(slot, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
    glGetVertexAttribPointerv(slot, GL_VERTEX_ATTRIB_ARRAY_POINTER, &a.pointer);
    return a;
}

void restoreAttribute(GLuint slot, const Attribute& a) {
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(a.buffer));
    glVertexAttribPointer(slot, a.size, GLenum(a.type), GLboolean(a.normalized), a.stride, a.pointer);
    if (a.enabled != 0) {
        glEnableVertexAttribArray(slot);
    } else {
        glDisableVertexAttribArray(slot);
    }
}

}  // namespace

struct Picture::Objects {
    bool ready = false;
    int major = 2, minor = 1;
    GLuint program = 0;
    GLint sampler = -1;
    GLuint texture = 0;
    GLuint buffer = 0;
    GLuint array = 0;  // from GL 3.0 on
    int32_t width = 0, height = 0;  // of the texture
    GLint filter = 0;                // its filter, once set
    bool hasPicture = false;
    ScreenArea lastArea{-1, -1, -1, -1};
    int32_t lastViewport[4] = {};
};

Picture::Picture() = default;

Picture::~Picture() = default;

void Picture::release() {
    if (gl_) {
        Objects& o = *gl_;
        if (o.program != 0) glDeleteProgram(o.program);
        if (o.texture != 0) glDeleteTextures(1, &o.texture);
        if (o.buffer != 0) glDeleteBuffers(1, &o.buffer);
        if (o.array != 0) glDeleteVertexArrays(1, &o.array);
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
        o.program = modern ? link(vertex150, fragment150, true, log) : 0;
        if (o.program == 0) {
            o.program = link(vertex120, fragment120, false, log);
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

    // What is changed below, to be put back.
    const GLint program = integer(GL_CURRENT_PROGRAM);
    const GLint activeTexture = integer(GL_ACTIVE_TEXTURE);
    glActiveTexture(GL_TEXTURE0);
    const GLint texture = integer(GL_TEXTURE_BINDING_2D);
    const GLint arrayBuffer = integer(GL_ARRAY_BUFFER_BINDING);
    const GLint vertexArray = arrays ? integer(GL_VERTEX_ARRAY_BINDING) : 0;
    const GLint unpackBuffer = integer(GL_PIXEL_UNPACK_BUFFER_BINDING);
    const GLint unpackAlignment = integer(GL_UNPACK_ALIGNMENT);
    const GLint unpackRowLength = integer(GL_UNPACK_ROW_LENGTH);
    const GLint unpackSkipRows = integer(GL_UNPACK_SKIP_ROWS);
    const GLint unpackSkipPixels = integer(GL_UNPACK_SKIP_PIXELS);
    const bool blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    const bool depth = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    const bool cull = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    const bool stencil = glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
    Attribute savedPosition, savedCoord;
    if (!arrays) {
        savedPosition = saveAttribute(positionSlot);
        savedCoord = saveAttribute(coordSlot);
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);

    if (o.texture == 0) {
        glGenTextures(1, &o.texture);
    }
    glBindTexture(GL_TEXTURE_2D, o.texture);
    if (pixels != nullptr && width > 0 && height > 0) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        if (width != o.width || height != o.height) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            o.width = width;
            o.height = height;
            o.filter = 0;
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
        o.hasPicture = true;
    }

    if (o.hasPicture && area.width > 0 && area.height > 0 && viewport[2] > 0 && viewport[3] > 0) {
        // Pixel for pixel when the picture fills the area at its own size,
        // smoothed when it is scaled.
        const GLint filter = area.width == o.width && area.height == o.height ? GL_NEAREST : GL_LINEAR;
        if (filter != o.filter) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            o.filter = filter;
        }
        if (arrays && o.array == 0) {
            glGenVertexArrays(1, &o.array);
        }
        if (arrays) {
            glBindVertexArray(o.array);
        }
        if (o.buffer == 0) {
            glGenBuffers(1, &o.buffer);
        }
        glBindBuffer(GL_ARRAY_BUFFER, o.buffer);
        const bool sameViewport = viewport[0] == o.lastViewport[0] && viewport[1] == o.lastViewport[1] &&
                                  viewport[2] == o.lastViewport[2] && viewport[3] == o.lastViewport[3];
        const bool sameArea = area.x == o.lastArea.x && area.y == o.lastArea.y && area.width == o.lastArea.width &&
                              area.height == o.lastArea.height;
        if (!sameViewport || !sameArea) {
            // The area from the top left of the viewport, in GL's
            // coordinates from -1 (left, bottom) to 1; the picture's
            // first row at the top.
            const float left = 2.0f * float(area.x) / float(viewport[2]) - 1.0f;
            const float right = 2.0f * float(area.x + area.width) / float(viewport[2]) - 1.0f;
            const float top = 1.0f - 2.0f * float(area.y) / float(viewport[3]);
            const float bottom = 1.0f - 2.0f * float(area.y + area.height) / float(viewport[3]);
            const GLfloat quad[16] = {left, top, 0.0f, 0.0f, right, top, 1.0f, 0.0f,
                                      left, bottom, 0.0f, 1.0f, right, bottom, 1.0f, 1.0f};
            glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
            o.lastArea = area;
            for (int i = 0; i < 4; ++i) {
                o.lastViewport[i] = viewport[i];
            }
        }
        glVertexAttribPointer(positionSlot, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), nullptr);
        glVertexAttribPointer(coordSlot, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat),
                              reinterpret_cast<const void*>(2 * sizeof(GLfloat)));
        glEnableVertexAttribArray(positionSlot);
        glEnableVertexAttribArray(coordSlot);
        glUseProgram(o.program);
        glUniform1i(o.sampler, 0);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_STENCIL_TEST);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    // Back as it was.
    setEnabled(GL_BLEND, blend);
    setEnabled(GL_DEPTH_TEST, depth);
    setEnabled(GL_CULL_FACE, cull);
    setEnabled(GL_STENCIL_TEST, stencil);
    glUseProgram(GLuint(program));
    if (arrays) {
        glBindVertexArray(GLuint(vertexArray));
    } else {
        restoreAttribute(positionSlot, savedPosition);
        restoreAttribute(coordSlot, savedCoord);
    }
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpackBuffer));
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, unpackSkipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, unpackSkipPixels);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glActiveTexture(GLenum(activeTexture));
}

}  // namespace glimmerdot::kodi
