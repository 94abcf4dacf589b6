#include "platform/physics/rope_tube.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hoist {
namespace {

constexpr float kSamePoint = 1e-5f;

Vec3 Lerp(Vec3 a, Vec3 b, float wa, float wb, float span) { return (a * wa + b * wb) * (1.0f / span); }

// One point of the centripetal Catmull-Rom segment from p1 to p2 (Barry and Goldman's
// pyramid), u in 0..1. The knot spacing grows with the square root of the chord, which is
// what keeps the curve from looping where particles are unevenly spaced.
Vec3 CentripetalPoint(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u) {
    float t0 = 0;
    float t1 = t0 + std::sqrt(std::max((p1 - p0).Length(), kSamePoint));
    float t2 = t1 + std::sqrt(std::max((p2 - p1).Length(), kSamePoint));
    float t3 = t2 + std::sqrt(std::max((p3 - p2).Length(), kSamePoint));
    float t = t1 + (t2 - t1) * u;
    Vec3 a1 = Lerp(p0, p1, t1 - t, t - t0, t1 - t0);
    Vec3 a2 = Lerp(p1, p2, t2 - t, t - t1, t2 - t1);
    Vec3 a3 = Lerp(p2, p3, t3 - t, t - t2, t3 - t2);
    Vec3 b1 = Lerp(a1, a2, t2 - t, t - t0, t2 - t0);
    Vec3 b2 = Lerp(a2, a3, t3 - t, t - t1, t3 - t1);
    return Lerp(b1, b2, t2 - t, t - t1, t2 - t1);
}

// Any unit vector at right angles to `t` (unit).
Vec3 AnyPerpendicular(Vec3 t) {
    Vec3 axis = std::fabs(t.x) < 0.6f ? Vec3{1, 0, 0} : std::fabs(t.y) < 0.6f ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    return (axis - t * Vec3::Dot(axis, t)).Normalized();
}

void Grow(Mesh& mesh, Vec3 p) {
    mesh.boundsMin = {std::min(mesh.boundsMin.x, p.x), std::min(mesh.boundsMin.y, p.y), std::min(mesh.boundsMin.z, p.z)};
    mesh.boundsMax = {std::max(mesh.boundsMax.x, p.x), std::max(mesh.boundsMax.y, p.y), std::max(mesh.boundsMax.z, p.z)};
}

}  // namespace

std::vector<Vec3> RopeCentreLine(std::span<const Vec3> particles, int samplesPerSegment) {
    std::vector<Vec3> points;
    points.reserve(particles.size());
    for (const Vec3& p : particles)
        if (points.empty() || (p - points.back()).Length() >= kSamePoint) points.push_back(p);
    std::vector<Vec3> line;
    if (points.size() < 2) return line;
    const int s = std::clamp(samplesPerSegment, 1, 32);
    const std::size_t n = points.size();
    line.reserve((n - 1) * static_cast<std::size_t>(s) + 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Past the ends the chain is mirrored, so the curve leaves each end along its last link.
        Vec3 p1 = points[i], p2 = points[i + 1];
        Vec3 p0 = i > 0 ? points[i - 1] : p1 * 2.0f - p2;
        Vec3 p3 = i + 2 < n ? points[i + 2] : p2 * 2.0f - p1;
        line.push_back(p1);
        for (int k = 1; k < s; ++k)
            line.push_back(CentripetalPoint(p0, p1, p2, p3, static_cast<float>(k) / static_cast<float>(s)));
    }
    line.push_back(points.back());
    return line;
}

int BuildRopeTube(std::span<const Vec3> particles, const RopeTubeDef& def, Mesh& mesh) {
    const std::vector<Vec3> line = RopeCentreLine(particles, def.samplesPerSegment);
    if (line.size() < 2) return 0;
    const int sides = std::clamp(def.sides, 3, 64);
    const float radius = def.radius;
    const std::size_t rings = line.size();
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    if (first == 0) mesh.boundsMin = mesh.boundsMax = line[0];

    // Unit tangents by central differences (one-sided at the ends).
    std::vector<Vec3> tangents(rings);
    for (std::size_t i = 0; i < rings; ++i) {
        Vec3 d = line[std::min(i + 1, rings - 1)] - line[i > 0 ? i - 1 : 0];
        tangents[i] = d.Length() > 1e-9f ? d.Normalized() : (i > 0 ? tangents[i - 1] : Vec3{0, -1, 0});
    }

    std::vector<float> cosines(static_cast<std::size_t>(sides)), sines(static_cast<std::size_t>(sides));
    for (int k = 0; k < sides; ++k) {
        float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(sides);
        cosines[static_cast<std::size_t>(k)] = std::cos(a);
        sines[static_cast<std::size_t>(k)] = std::sin(a);
    }

    // Parallel transport: each ring's reference direction is the previous one with its part
    // along the new tangent taken out, so rings only turn as much as the rope bends.
    Vec3 normal = AnyPerpendicular(tangents[0]);
    std::vector<Vec3> firstRing, lastRing;
    for (std::size_t i = 0; i < rings; ++i) {
        const Vec3 t = tangents[i];
        Vec3 n = normal - t * Vec3::Dot(normal, t);
        normal = n.Length() > 1e-4f ? n.Normalized() : AnyPerpendicular(t);
        const Vec3 binormal = Vec3::Cross(t, normal);
        for (int k = 0; k < sides; ++k) {
            Vec3 dir = normal * cosines[static_cast<std::size_t>(k)] + binormal * sines[static_cast<std::size_t>(k)];
            Vec3 p = line[i] + dir * radius;
            mesh.positions.push_back(p);
            mesh.normals.push_back(dir);
            Grow(mesh, p);
        }
    }
    auto ringVertex = [&](std::size_t ring, int k) {
        return first + static_cast<std::uint32_t>(ring * static_cast<std::size_t>(sides) +
                                                  static_cast<std::size_t>(k % sides));
    };
    for (std::size_t i = 0; i + 1 < rings; ++i)
        for (int k = 0; k < sides; ++k) {
            std::uint32_t a = ringVertex(i, k), b = ringVertex(i, k + 1);
            std::uint32_t c = ringVertex(i + 1, k), d = ringVertex(i + 1, k + 1);
            mesh.indices.insert(mesh.indices.end(), {a, b, c, b, d, c});
        }

    if (def.caps) {
        // Flat discs with their own vertices: the side's normals would shade them as a dome.
        for (int end = 0; end < 2; ++end) {
            const std::size_t ring = end == 0 ? 0 : rings - 1;
            const Vec3 out = end == 0 ? -tangents[0] : tangents[rings - 1];
            const auto centre = static_cast<std::uint32_t>(mesh.positions.size());
            mesh.positions.push_back(line[ring]);
            mesh.normals.push_back(out);
            for (int k = 0; k < sides; ++k) {
                mesh.positions.push_back(mesh.positions[ringVertex(ring, k)]);
                mesh.normals.push_back(out);
            }
            for (int k = 0; k < sides; ++k) {
                std::uint32_t a = centre + 1 + static_cast<std::uint32_t>(k);
                std::uint32_t b = centre + 1 + static_cast<std::uint32_t>((k + 1) % sides);
                // The ring runs counter-clockwise seen from the tube's tip, so the start disc
                // (seen from behind) takes it the other way round.
                if (end == 0)
                    mesh.indices.insert(mesh.indices.end(), {centre, b, a});
                else
                    mesh.indices.insert(mesh.indices.end(), {centre, a, b});
            }
        }
    }
    return static_cast<int>(rings);
}

}  // namespace hoist
