#pragma once
// Triangle meshes for mesh renderers: the primitive shapes level designers place, and simple
// OBJ files from assets/Resources. Pure data, built on the CPU; the window build uploads them.
//
// Primitive sizes match what designers expect of a unit shape, centred on the origin:
//   "box"       1 × 1 × 1 cube
//   "sphere"    diameter 1
//   "cylinder"  diameter 1, height 2 (y from -1 to 1)
//   "capsule"   diameter 1, height 2 including the round caps
//   "plane"     10 × 10 in x and z, facing up (+y), one-sided
//   "cone"      base diameter 1 at y = -0.5, tip at y = 0.5
// Winding: for every triangle (a, b, c), Vec3::Cross(b - a, c - a) points outwards.
// OBJ files come from right-handed modelling tools: x is negated on reading (and the winding
// turned) so that a model looks in our left-handed world as it did in the tool.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace hoist {

struct Mesh {
    std::string name;               ///< primitive name ("box") or resource path ("Meshes/Cup")
    std::vector<Vec3> positions;    ///< object-space points (world units before scaling)
    std::vector<Vec3> normals;      ///< unit length, one per position
    std::vector<std::uint32_t> indices;  ///< three per triangle, into positions
    Vec3 boundsMin, boundsMax;      ///< axis-aligned box around every position

    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

using MeshRef = std::shared_ptr<const Mesh>;

/// The primitive names in the order listed above.
const std::vector<std::string_view>& PrimitiveMeshNames();

/// A primitive by name (see the file comment), or null for an unknown name.
MeshRef MakePrimitiveMesh(std::string_view name);

/// Parses OBJ text: "v", "vn", "f" lines (faces of 3 or more corners, fan-split; "v", "v/t",
/// "v//n", "v/t/n" corners; negative indices count from the end). Other lines are skipped.
/// Faces without normals get flat normals. On a bad line: nullopt and `error` = "line N: why".
std::optional<Mesh> ParseObj(std::string_view text, std::string& error);

}  // namespace hoist
