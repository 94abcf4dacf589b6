/*
 * Gathers the active ropes of the loaded scenes into one shared vertex and index buffer and draws
 * each as a range of it. Draw drives the work: its first call in an engine frame has Rebuild
 * refill the tube list and the buffers, and later calls in that frame, for other cameras or the
 * shadow pass, only choose among the tubes already there. The GL objects are made once the first
 * drawable rope turns up, so drawing needs the renderer's context current.
 */
#include "platform/gl/rope_draw.h"

#include <cstring>

#include "platform/gl/gl_util.h"
#include "platform/physics/rope.h"
#include "platform/physics/rope_tube.h"

namespace hoist::gl {
namespace {

constexpr int kSides = 10;
constexpr int kSamplesPerSegment = 4;
constexpr Color kRopeGrey = {0.36f, 0.34f, 0.32f, 1};

}  // namespace

RopeDrawer::~RopeDrawer() {
    // vao_ stays 0 until Rebuild first finds a tube, and the three buffers are made together with
    // it, so this one test covers all four names.
    if (!vao_) return;
    GLuint buffers[] = {vbo_, ebo_, instanceVbo_};
    gl_.glDeleteBuffers(3, buffers);
    gl_.glDeleteVertexArrays(1, &vao_);
}

void RopeDrawer::Rebuild(Engine& engine) {
    tubes_.clear();
    scratch_ = Mesh{};
    if (!engine.FindService<RopeService>()) return;  // no rope was ever shown
    for (Scene* scene : engine.LoadedScenes())
        for (const auto& root : scene->Roots())
            for (SimRope* rope : root->GetComponentsInChildren<SimRope>(false)) {
                // A tube needs a direction to run along, so a rope with fewer than two particles
                // is left out.
                if (!rope->IsActiveAndEnabled() || rope->Positions().size() < 2) continue;
                Tube tube;
                tube.color = kRopeGrey;
                if (const MeshRenderer* look = rope->gameObject().GetComponent<MeshRenderer>()) {
                    if (!look->IsActiveAndEnabled()) continue;
                    for (const MaterialRef& m : look->SharedMaterials())
                        if (m) {
                            tube.color = m->color;
                            break;
                        }
                    tube.castShadows = look->castShadows;
                    tube.receiveShadows = look->receiveShadows;
                }
                tube.color.a = 1;  // drawn with the opaque meshes
                tube.layer = rope->gameObject().Layer();
                // Tubes share one index buffer: the range starts where the indices end now, and
                // its length is measured after BuildRopeTube has appended. If the first tube adds
                // 600 indices, the second starts at 600.
                tube.firstIndex = static_cast<std::uint32_t>(scratch_.indices.size());
                RopeTubeDef def;
                def.radius = rope->def.radius;
                def.sides = kSides;
                def.samplesPerSegment = kSamplesPerSegment;
                if (BuildRopeTube(rope->Positions(), def, scratch_) == 0) continue;
                tube.indexCount = static_cast<std::uint32_t>(scratch_.indices.size()) - tube.firstIndex;
                tubes_.push_back(tube);
            }
    if (tubes_.empty()) return;

    if (!vao_) {
        gl_.glGenVertexArrays(1, &vao_);
        GLuint buffers[3];
        gl_.glGenBuffers(3, buffers);
        vbo_ = buffers[0], ebo_ = buffers[1], instanceVbo_ = buffers[2];
        gl_.glBindVertexArray(vao_);
        MeshVertexLayout(gl_, vbo_, ebo_, instanceVbo_);
    }
    vertices_.clear();
    vertices_.reserve(scratch_.positions.size() * 6);
    for (std::size_t i = 0; i < scratch_.positions.size(); ++i) {
        Vec3 p = scratch_.positions[i], n = scratch_.normals[i];
        vertices_.insert(vertices_.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    // The element buffer binding belongs to the vertex array, so vao_ must be bound before the
    // indices are filled; otherwise they would go to whatever buffer the bound array holds.
    gl_.glBindVertexArray(vao_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    FillBuffer(gl_, GL_ARRAY_BUFFER, vertices_, GL_STREAM_DRAW);
    FillBuffer(gl_, GL_ELEMENT_ARRAY_BUFFER, scratch_.indices, GL_STREAM_DRAW);
    // One instance per tube, side by side; a tube's draw points the instance attributes at its own.
    std::vector<float> instances;
    instances.reserve(tubes_.size() * kMeshInstanceFloats);
    // With an identity model matrix the tube's positions reach the shader as they stand.
    const Mat4 identity;
    for (const Tube& t : tubes_) {
        instances.insert(instances.end(), &identity.m[0][0], &identity.m[0][0] + 16);
        instances.insert(instances.end(), {t.color.r, t.color.g, t.color.b, t.color.a, t.receiveShadows ? 1.0f : 0.0f,
                                           0, 0, 0});
    }
    gl_.glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    FillBuffer(gl_, GL_ARRAY_BUFFER, instances, GL_STREAM_DRAW);
    gl_.glBindVertexArray(0);
}

void RopeDrawer::Draw(Engine& engine, const LayerBits* mask, int& drawCalls, int& triangles) {
    if (builtFrame_ != engine.time().frameCount) {
        builtFrame_ = engine.time().frameCount;
        Rebuild(engine);
    }
    if (tubes_.empty()) return;
    gl_.glBindVertexArray(vao_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (std::size_t i = 0; i < tubes_.size(); ++i) {
        const Tube& t = tubes_[i];
        if (mask ? !mask->Contains(t.layer) : !t.castShadows) continue;
        // Six attributes of four floats cover the 24 floats of an instance: matrix, colour, then
        // the shadow flag with three zeros. The pointers are moved because GL 3.3 and ES 3.0 have
        // no draw call with a base instance. For tube 1 the colour (a = 4) is read from float 24 +
        // 16 = 40, which is byte 160.
        for (GLuint a = 0; a < 6; ++a)
            gl_.glVertexAttribPointer(
                2 + a, 4, GL_FLOAT, GL_FALSE, kMeshInstanceFloats * sizeof(float),
                reinterpret_cast<const void*>(static_cast<std::uintptr_t>((i * kMeshInstanceFloats + a * 4) * sizeof(float))));
        gl_.glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(t.indexCount), GL_UNSIGNED_INT,
                                    reinterpret_cast<const void*>(static_cast<std::uintptr_t>(t.firstIndex) *
                                                                  sizeof(std::uint32_t)),
                                    1);
        ++drawCalls;
        triangles += static_cast<int>(t.indexCount / 3);
    }
    gl_.glBindVertexArray(0);
}

}  // namespace hoist::gl
