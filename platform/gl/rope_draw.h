#pragma once
// Private to platform/gl: the ropes (SimRope, rope.h) drawn as lit tubes along their particles
// (rope_tube.h), with the renderer's mesh program, so they take light and shadows like any
// mesh and cast shadows of their own.
//
// Colour: the first material of a MeshRenderer on the rope's own object (the "rendered
// object" the game blinks and recolours; give it no mesh, the tube is its shape), else a
// neutral rope grey. Radius: SimRope::def.radius. A rope is drawn by the cameras whose culling
// mask holds its object's layer. That MeshRenderer also decides shadows (castShadows,
// receiveShadows), and disabling it hides the rope.

#include <vector>

#include "platform/gl/gl_api.h"
#include "platform/core/math.h"
#include "platform/render/render.h"

namespace hoist::gl {

class RopeDrawer {
public:
    explicit RopeDrawer(const GlApi& gl) : gl_(gl) {}
    ~RopeDrawer();
    RopeDrawer(const RopeDrawer&) = delete;
    RopeDrawer& operator=(const RopeDrawer&) = delete;

    /// Draws every shown rope with the program the caller has bound and set up (the
    /// renderer's mesh program: its per-instance attributes 2..7 are fed here). `mask`: only
    /// ropes on these layers; null is the shadow pass: every rope that casts shadows.
    /// Tubes are rebuilt once per engine frame. Adds to the draw call and triangle counts.
    void Draw(Engine& engine, const LayerBits* mask, int& drawCalls, int& triangles);

private:
    struct Tube {
        std::uint32_t firstIndex = 0, indexCount = 0;  // into the shared index buffer
        Color color;
        int layer = 0;
        bool castShadows = true, receiveShadows = true;
    };
    void Rebuild(Engine& engine);

    const GlApi& gl_;
    GLuint vao_ = 0, vbo_ = 0, ebo_ = 0, instanceVbo_ = 0;
    std::int64_t builtFrame_ = -1;
    std::vector<Tube> tubes_;
    Mesh scratch_;
    std::vector<float> vertices_;
};

}  // namespace hoist::gl
