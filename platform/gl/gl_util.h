#pragma once
// Private to platform/gl: the GL chores the 3D renderer, the UI drawer and the rope drawer
// share: building a shader program, filling a buffer from a vector, the mesh program's vertex
// layout and the usual texture parameters. Every call needs the caller's context current.

#include <string>
#include <vector>

#include "platform/gl/gl_api.h"

namespace hoist::gl {

/// Floats per instance of the mesh program: model matrix (16), colour (4), params (4).
constexpr int kMeshInstanceFloats = 24;

/// Compiles `vs` and `fs`, each after `header` (the #version line and precision statements),
/// and links them. The program's id, or 0 with `error` set: "<what>vertex shader: <log>",
/// "<what>fragment shader: …" or "<what>shader link: …" (`what` empty or ending in a space).
GLuint BuildProgram(const GlApi& gl, const std::string& header, const char* vs, const char* fs, const char* what,
                    std::string& error);

/// glBufferData of the whole of `data` into the buffer bound to `target`.
template <class T>
void FillBuffer(const GlApi& gl, GLenum target, const std::vector<T>& data, GLenum usage) {
    gl.glBufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data(), usage);
}

/// Points the mesh program's inputs of the bound vertex array at three buffers: position and
/// normal (attributes 0 and 1, six floats a vertex) in `vertices`, the indices in `indices`, and
/// the per-instance model, colour and params (attributes 2..7, kMeshInstanceFloats an instance,
/// one instance per draw) in `instances`. Leaves `instances` bound to GL_ARRAY_BUFFER.
void MeshVertexLayout(const GlApi& gl, GLuint vertices, GLuint indices, GLuint instances);

/// Filters of the texture bound to GL_TEXTURE_2D (GL_NEAREST, GL_LINEAR, …); both edges clamp.
void SetTextureFilters(const GlApi& gl, GLint minFilter, GLint magFilter);

}  // namespace hoist::gl
