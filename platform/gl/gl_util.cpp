/*
 * Holds GL steps shared by the drawers: building a program from two shader bodies, describing the
 * mesh vertex layout and setting texture parameters. All calls go through the GlApi table passed
 * in and act on the current context and whatever is bound there. BuildProgram hands the new
 * program to its caller to delete and frees its shaders itself.
 */
#include "platform/gl/gl_util.h"

#include <cstdint>

namespace hoist::gl {

GLuint BuildProgram(const GlApi& gl, const std::string& header, const char* vs, const char* fs, const char* what,
                    std::string& error) {
    auto compile = [&](GLenum kind, const char* body) -> GLuint {
        // The header comes first because GLSL wants #version ahead of all other code; src points
        // into text, which lives until glShaderSource has copied it.
        std::string text = header + body;
        const char* src = text.c_str();
        GLuint s = gl.glCreateShader(kind);
        gl.glShaderSource(s, 1, &src, nullptr);
        gl.glCompileShader(s);
        GLint ok = 0;
        gl.glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            gl.glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
            error = std::string(what) + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
            gl.glDeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint v = compile(GL_VERTEX_SHADER, vs);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs);
    // The comma expression frees the vertex shader, which already compiled, before returning 0.
    if (!f) return gl.glDeleteShader(v), 0;
    GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, v);
    gl.glAttachShader(program, f);
    gl.glLinkProgram(program);
    // The program keeps what it linked; the shaders go once they are attached.
    gl.glDeleteShader(v);
    gl.glDeleteShader(f);
    GLint ok = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl.glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        error = std::string(what) + "shader link: " + log;
        gl.glDeleteProgram(program);
        return 0;
    }
    return program;
}

void MeshVertexLayout(const GlApi& gl, GLuint vertices, GLuint indices, GLuint instances) {
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertices);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    gl.glEnableVertexAttribArray(1);
    // Six floats a vertex make a 24-byte stride; the normal starts after three of them, at byte
    // 12.
    gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    // The model matrix takes four vec4 attributes, a column each; colour and params one each.
    gl.glBindBuffer(GL_ARRAY_BUFFER, instances);
    // Attribute 2 + a starts at byte a * 16: a = 4 gives attribute 6, the colour, at byte 64.
    // Divisor 1 advances it once per instance instead of per vertex.
    for (GLuint a = 0; a < 6; ++a) {
        gl.glEnableVertexAttribArray(2 + a);
        gl.glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, kMeshInstanceFloats * sizeof(float),
                                 reinterpret_cast<const void*>(static_cast<std::uintptr_t>(a * 4 * sizeof(float))));
        gl.glVertexAttribDivisor(2 + a, 1);
    }
}

void SetTextureFilters(const GlApi& gl, GLint minFilter, GLint magFilter) {
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace hoist::gl
