#pragma once
// The look of a rope: a smooth round tube along its particles. Pure geometry on the CPU (the
// window build uploads the result every frame; tests read it directly).
//
//   Mesh tube;
//   RopeTubeDef def; def.radius = rope.radius;
//   BuildRopeTube(rope.Positions(), def, tube);
//
// The centre line is a centripetal Catmull-Rom curve through every particle: it passes
// through each particle exactly, never loops or overshoots where particles bunch up (a rope
// lying on a collider), and turns smoothly where the chain has corners. Rings of vertices are
// carried along it by parallel transport, so the tube does not twist as the rope swings.
// Triangles wind as in render_mesh.h: Cross(b - a, c - a) points out of the tube.

#include <span>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/render_mesh.h"

namespace hoist {

struct RopeTubeDef {
    float radius = 0.03f;       ///< tube radius (world units, > 0)
    int sides = 10;             ///< vertices around each ring (clamped to 3..64; 8-12 reads as round)
    int samplesPerSegment = 4;  ///< rings from one particle to the next (clamped to 1..32)
    bool caps = true;           ///< close both ends with a flat disc
};

/// Points of the centre line: every particle, plus samplesPerSegment - 1 curve points between
/// neighbours (first = first particle, last = last particle). Particles closer than 1e-5 units
/// to the one before count once. Empty for fewer than two distinct particles.
std::vector<Vec3> RopeCentreLine(std::span<const Vec3> particles, int samplesPerSegment);

/// Appends the tube around RopeCentreLine(particles) to `mesh` (positions, normals, indices;
/// the bounds grow to take it in). Rings come first, ring i at vertices i*sides .. i*sides+sides-1,
/// then the start cap and the end cap (a centre vertex and a ring of their own, facing out).
/// Returns the number of rings; 0 (nothing appended) for fewer than two distinct particles.
int BuildRopeTube(std::span<const Vec3> particles, const RopeTubeDef& def, Mesh& mesh);

}  // namespace hoist
