// The steps of Picture::show that desktop OpenGL (PictureGL.cpp) and
// OpenGL ES 2 (PictureGLES.cpp) share: building the program, the texture
// made once per picture size, the quad over the add-on's area, and saving
// and putting back the GL state they change. Only what differs stays in
// those files: the shaders, the upload's pixel format, and how the quad's
// vertex layout is kept (a vertex array object, or the two attributes
// saved and put back).
//
// Include it after the GL header of the file's kind: every call and
// constant used here is in both.
#pragma once

#include <cstdint>
#include <string>

#include "host/kodi/Picture.h"

namespace glimmerdot::kodi::steps {

constexpr GLuint positionSlot = 0;
constexpr GLuint coordSlot = 1;

inline GLuint compile(GLenum kind, const char* source, std::string& log) {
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

// The program of the two shaders with the quad's attributes in their
// slots; `beforeLink`, where given, binds what else the kind of GL needs.
// 0 with the compiler's or linker's words added to `log` when it fails.
inline GLuint link(const char* vertexSource, const char* fragmentSource, void (*beforeLink)(GLuint program),
                   std::string& log) {
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, log);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glBindAttribLocation(program, positionSlot, "position");
        glBindAttribLocation(program, coordSlot, "coord");
        if (beforeLink != nullptr) {
            beforeLink(program);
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

inline GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

inline void setEnabled(GLenum capability, bool on) {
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

inline Attribute saveAttribute(GLuint slot) {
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

inline void restoreAttribute(GLuint slot, const Attribute& a) {
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(a.buffer));
    glVertexAttribPointer(slot, a.size, GLenum(a.type), GLboolean(a.normalized), a.stride, a.pointer);
    if (a.enabled != 0) {
        glEnableVertexAttribArray(slot);
    } else {
        glDisableVertexAttribArray(slot);
    }
}

// The GL objects both kinds keep, and what they last drew.
struct Objects {
    GLuint program = 0;
    GLint sampler = -1;
    GLuint texture = 0;
    GLuint buffer = 0;
    int32_t width = 0, height = 0;  // of the texture
    GLint filter = 0;                // its filter, once set
    bool hasPicture = false;
    ScreenArea lastArea{-1, -1, -1, -1};
    int32_t lastViewport[4] = {};
};

inline void release(Objects& o) {
    if (o.program != 0) glDeleteProgram(o.program);
    if (o.texture != 0) glDeleteTextures(1, &o.texture);
    if (o.buffer != 0) glDeleteBuffers(1, &o.buffer);
}

// The state both kinds change, as it was before show(). Texture unit 0 is
// made active on the way, since its binding is what is saved.
struct Saved {
    GLint program = 0;
    GLint activeTexture = 0;
    GLint texture = 0;
    GLint arrayBuffer = 0;
    GLint unpackAlignment = 0;
    bool blend = false, depth = false, cull = false, stencil = false;
    GLint viewport[4] = {};
};

inline Saved save() {
    Saved s;
    s.program = integer(GL_CURRENT_PROGRAM);
    s.activeTexture = integer(GL_ACTIVE_TEXTURE);
    glActiveTexture(GL_TEXTURE0);
    s.texture = integer(GL_TEXTURE_BINDING_2D);
    s.arrayBuffer = integer(GL_ARRAY_BUFFER_BINDING);
    s.unpackAlignment = integer(GL_UNPACK_ALIGNMENT);
    s.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    s.depth = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    s.cull = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    s.stencil = glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    return s;
}

// Puts back what save() saw; call after the vertex layout is put back,
// which binds array buffers of its own.
inline void restore(const Saved& s) {
    setEnabled(GL_BLEND, s.blend);
    setEnabled(GL_DEPTH_TEST, s.depth);
    setEnabled(GL_CULL_FACE, s.cull);
    setEnabled(GL_STENCIL_TEST, s.stencil);
    glUseProgram(GLuint(s.program));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(s.arrayBuffer));
    glPixelStorei(GL_UNPACK_ALIGNMENT, s.unpackAlignment);
    glBindTexture(GL_TEXTURE_2D, GLuint(s.texture));
    glActiveTexture(GLenum(s.activeTexture));
}

// Binds the picture's texture (made on first use) and, when pixels are
// given, uploads them in the kind's format, into a texture made anew only
// when the size changes.
inline void upload(Objects& o, const uint32_t* pixels, int32_t width, int32_t height, GLint internalFormat,
                   GLenum format, GLenum type) {
    if (o.texture == 0) {
        glGenTextures(1, &o.texture);
    }
    glBindTexture(GL_TEXTURE_2D, o.texture);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (width != o.width || height != o.height) {
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        o.width = width;
        o.height = height;
        o.filter = 0;
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, pixels);
    o.hasPicture = true;
}

// There is a picture and somewhere to draw it.
inline bool drawable(const Objects& o, const ScreenArea& area, const Saved& s) {
    return o.hasPicture && area.width > 0 && area.height > 0 && s.viewport[2] > 0 && s.viewport[3] > 0;
}

// Draws the bound texture over `area` (drawable() holds; the quad's
// vertex layout, where the kind keeps one apart, is bound).
inline void draw(Objects& o, const ScreenArea& area, const Saved& s) {
    // Pixel for pixel when the picture fills the area at its own size,
    // smoothed when it is scaled.
    const GLint filter = area.width == o.width && area.height == o.height ? GL_NEAREST : GL_LINEAR;
    if (filter != o.filter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        o.filter = filter;
    }
    if (o.buffer == 0) {
        glGenBuffers(1, &o.buffer);
    }
    glBindBuffer(GL_ARRAY_BUFFER, o.buffer);
    const GLint* viewport = s.viewport;
    const bool sameViewport = viewport[0] == o.lastViewport[0] && viewport[1] == o.lastViewport[1] &&
                              viewport[2] == o.lastViewport[2] && viewport[3] == o.lastViewport[3];
    const bool sameArea = area.x == o.lastArea.x && area.y == o.lastArea.y && area.width == o.lastArea.width &&
                          area.height == o.lastArea.height;
    if (!sameViewport || !sameArea) {
        // The area from the top left of the viewport, in GL's coordinates
        // from -1 (left, bottom) to 1; the picture's first row at the top.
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

}  // namespace glimmerdot::kodi::steps
