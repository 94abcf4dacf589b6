/*
 * Builds triangle meshes, either from the formulas of a few primitives or from OBJ text. Both
 * routes feed the same builder: corners are added first, then triangles that refer to them by
 * index, and a last step fills in the name and bounds and hands the mesh over. The winding of each
 * triangle is settled from its corner normals at the moment it is added, so those normals must be
 * final by then. Parsing reports failure through an error string and an empty result, whereas an
 * unknown primitive name just gives null.
 */
#include "platform/render/render_mesh.h"

#include <charconv>
#include <cmath>
#include <functional>

namespace hoist {
namespace {

constexpr float kPi = 3.14159265358979f;

// Accumulates a mesh; every triangle is turned, if needed, so that its face normal agrees
// with the normals of its corners. The shape builders below then need not care about the
// order they list corners in, which is where primitive generators usually go wrong.
struct Builder {
    Mesh mesh;

    // Appends without looking for duplicates, so each call gives a fresh index and normals stay
    // parallel to positions. Corners that need different normals at one point rely on this.
    std::uint32_t Vertex(Vec3 p, Vec3 n) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(n.Normalized());
        return static_cast<std::uint32_t>(mesh.positions.size() - 1);
    }
    // The sign of the dot product between the cross product and the summed corner normals decides
    // whether two corners swap; a zero dot keeps the given order. The vertices of a dropped
    // triangle stay in the mesh.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const auto& P = mesh.positions;
        Vec3 face = Vec3::Cross(P[b] - P[a], P[c] - P[a]);
        if (face.SqrLength() < 1e-14f) return;  // the pole rows of a latitude grid
        Vec3 n = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
        if (Vec3::Dot(face, n) < 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    // Splits along the a-c diagonal, so the corners must follow the outline in either direction; a
    // crossed order would give overlapping triangles.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // Call once, after the last triangle: the mesh is moved out of the builder. Bounds start from
    // the first vertex rather than the origin, so a mesh lying away from the origin gets a tight
    // box.
    MeshRef Finish(std::string name) {
        mesh.name = std::move(name);
        if (!mesh.positions.empty()) {
            mesh.boundsMin = mesh.boundsMax = mesh.positions[0];
            for (Vec3 p : mesh.positions) {
                mesh.boundsMin = {std::min(mesh.boundsMin.x, p.x), std::min(mesh.boundsMin.y, p.y),
                                  std::min(mesh.boundsMin.z, p.z)};
                mesh.boundsMax = {std::max(mesh.boundsMax.x, p.x), std::max(mesh.boundsMax.y, p.y),
                                  std::max(mesh.boundsMax.z, p.z)};
            }
        }
        return std::make_shared<Mesh>(std::move(mesh));
    }
};

MeshRef Box() {
    Builder b;
    const Vec3 axes[3] = {Vec3::Right(), Vec3::Up(), Vec3::Forward()};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            // Each face has its own four vertices, because a corner shared by three faces could
            // hold only one normal and the edges would shade as if rounded.
            Vec3 n = axes[axis] * sign;
            Vec3 u = axes[(axis + 1) % 3] * 0.5f, v = axes[(axis + 2) % 3] * 0.5f, c = n * 0.5f;
            auto i0 = b.Vertex(c - u - v, n), i1 = b.Vertex(c + u - v, n);
            auto i2 = b.Vertex(c + u + v, n), i3 = b.Vertex(c - u + v, n);
            b.Quad(i0, i1, i2, i3);
        }
    return b.Finish("box");
}

// Two latitude / longitude half grids of radius 0.5, the upper one lifted by `lift` and the
// lower one lowered by it, joined by a straight band (0 for a sphere, 0.5 for the capsule).
MeshRef RoundShape(const char* name, float lift) {
    Builder b;
    const int rows = 8, columns = 24;  // rows per half
    // The last column repeats the first one's position, so a quad can always use j + 1 without
    // wrapping.
    const int stride = columns + 1;
    std::vector<std::uint32_t> halves[2];
    for (int half = 0; half < 2; ++half) {
        float sign = half == 0 ? -1.0f : 1.0f;
        for (int i = 0; i <= rows; ++i) {
            // With 8 rows the lower half runs from -90 degrees at i = 0 through -45 at i = 4 to 0
            // at i = 8; the upper half mirrors it. Row `rows` is therefore the equator in both
            // halves, which the band below depends on.
            float lat = sign * kPi * 0.5f * (1 - static_cast<float>(i) / rows);  // pole .. equator
            for (int j = 0; j <= columns; ++j) {
                float lon = 2 * kPi * static_cast<float>(j) / columns;
                Vec3 n{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
                halves[half].push_back(b.Vertex(n * 0.5f + Vec3{0, sign * lift, 0}, n));
            }
        }
        const auto& g = halves[half];
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j)
                b.Quad(g[i * stride + j], g[(i + 1) * stride + j], g[(i + 1) * stride + j + 1], g[i * stride + j + 1]);
    }
    // Joins the two equator rows, whose normals are both horizontal, so the side shades smoothly
    // into the domes. A lift of 0.5 gives a band from y = -0.5 to 0.5 and a total height of 2.
    if (lift > 0) {
        const auto &low = halves[0], &high = halves[1];
        for (int j = 0; j < columns; ++j)
            b.Quad(low[rows * stride + j], high[rows * stride + j], high[rows * stride + j + 1],
                   low[rows * stride + j + 1]);
    }
    return b.Finish(name);
}

// Round sides from y0 (radius r0) to y1 (radius r1), with flat caps where the radius is not 0.
MeshRef Lathe(const char* name, float y0, float r0, float y1, float r1) {
    Builder b;
    const int columns = 24;
    // For the cone this is (0.5 - 0) / (0.5 + 0.5) = 0.5, so its side normals lean upwards; equal
    // radii give 0 and level normals. y0 and y1 must differ.
    float slope = (r0 - r1) / (y1 - y0);  // outward tilt of the side normal
    for (int j = 0; j < columns; ++j) {
        float a0 = 2 * kPi * j / columns, a1 = 2 * kPi * (j + 1) / columns;
        Vec3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
        Vec3 n0 = d0 + Vec3{0, slope, 0}, n1 = d1 + Vec3{0, slope, 0};
        auto p0 = b.Vertex(d0 * r0 + Vec3{0, y0, 0}, n0), p1 = b.Vertex(d1 * r0 + Vec3{0, y0, 0}, n1);
        if (r1 > 0) {
            auto q0 = b.Vertex(d0 * r1 + Vec3{0, y1, 0}, n0), q1 = b.Vertex(d1 * r1 + Vec3{0, y1, 0}, n1);
            b.Quad(p0, p1, q1, q0);
        } else {
            // Every column gets its own tip vertex, with a normal halfway between its two edges,
            // since a single shared tip could not face all the way round.
            Vec3 mid = (n0 + n1) * 0.5f;
            b.Triangle(p0, p1, b.Vertex({0, y1, 0}, mid));
        }
    }
    // Caps use new rim vertices: those of the side carry outward normals and would blur the hard
    // edge.
    for (auto [y, r, ny] : {std::tuple{y0, r0, -1.0f}, std::tuple{y1, r1, 1.0f}}) {
        if (r <= 0) continue;
        Vec3 n{0, ny, 0};
        auto centre = b.Vertex({0, y, 0}, n);
        for (int j = 0; j < columns; ++j) {
            float a0 = 2 * kPi * j / columns, a1 = 2 * kPi * (j + 1) / columns;
            b.Triangle(centre, b.Vertex({std::cos(a0) * r, y, std::sin(a0) * r}, n),
                       b.Vertex({std::cos(a1) * r, y, std::sin(a1) * r}, n));
        }
    }
    return b.Finish(name);
}

MeshRef Plane() {
    Builder b;
    Vec3 n = Vec3::Up();
    // The order in which arguments are evaluated is unspecified, so vertex numbers may vary, but
    // each index still reaches the right corner. The result is a 10 by 10 square facing up.
    b.Quad(b.Vertex({-5, 0, -5}, n), b.Vertex({5, 0, -5}, n), b.Vertex({5, 0, 5}, n), b.Vertex({-5, 0, 5}, n));
    return b.Finish("plane");
}

// Reads the numbers of one OBJ line after its keyword.
bool ReadFloats(std::string_view rest, float* out, int n) {
    for (int i = 0; i < n; ++i) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        // from_chars skips no leading blanks, hence the loop above, and it ignores the locale, so
        // the decimal separator is always a point.
        auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), out[i]);
        if (ec != std::errc()) return false;
        rest.remove_prefix(static_cast<std::size_t>(ptr - rest.data()));
    }
    return true;
}

}  // namespace

const std::vector<std::string_view>& PrimitiveMeshNames() {
    // Keep in step with the names tested in MakePrimitiveMesh.
    static const std::vector<std::string_view> names = {"box", "sphere", "cylinder", "capsule", "plane", "cone"};
    return names;
}

// Matches the exact, case-sensitive name and builds a new mesh on each call.
MeshRef MakePrimitiveMesh(std::string_view name) {
    if (name == "box") return Box();
    if (name == "sphere") return RoundShape("sphere", 0);
    if (name == "capsule") return RoundShape("capsule", 0.5f);
    if (name == "cylinder") return Lathe("cylinder", -1, 0.5f, 1, 0.5f);
    if (name == "cone") return Lathe("cone", -0.5f, 0.5f, 0.5f, 0);
    if (name == "plane") return Plane();
    return nullptr;
}

// Reads line by line and stops at the first error, giving its line number. Keywords other than v,
// vn and f are skipped. `error` is written only on failure.
std::optional<Mesh> ParseObj(std::string_view text, std::string& error) {
    std::vector<Vec3> positions, normals;
    Builder b;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return std::nullopt;
    };
    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline consumes the rest of the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t space = line.find_first_of(" \t");
        std::string_view key = line.substr(0, space), rest = space == std::string_view::npos ? "" : line.substr(space);
        if (key == "v" || key == "vn") {
            float f[3];
            if (!ReadFloats(rest, f, 3)) return fail("expected three numbers");
            // Right-handed source: mirror x into our left-handed world.
            (key == "v" ? positions : normals).push_back({-f[0], f[1], f[2]});
        } else if (key == "f") {
            std::vector<std::uint32_t> corners;
            bool flat = false;
            std::size_t pos = 0;
            while (true) {
                pos = rest.find_first_not_of(" \t", pos);
                if (pos == std::string_view::npos) break;
                std::size_t stop = rest.find_first_of(" \t", pos);
                std::string_view corner = rest.substr(pos, stop == std::string_view::npos ? std::string_view::npos : stop - pos);
                pos = stop == std::string_view::npos ? rest.size() : stop;
                // Position, texture and normal index; 0 means absent, which is why a written 0 is
                // rejected below. "3//2" gives {3, 0, 2}. The texture index is checked as a number
                // but not used.
                int index[3] = {0, 0, 0};
                for (int part = 0; part < 3 && !corner.empty(); ++part) {
                    std::size_t slash = corner.find('/');
                    std::string_view number = corner.substr(0, slash);
                    if (!number.empty()) {
                        auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), index[part]);
                        if (ec != std::errc() || ptr != number.data() + number.size() || index[part] == 0)
                            return fail("bad face corner '" + std::string(corner) + "'");
                    }
                    if (slash == std::string_view::npos) break;
                    corner.remove_prefix(slash + 1);
                }
                // Turns a 1-based or relative index into a 0-based one, or -1 when out of range.
                // With 4 entries read so far, 4 and -1 both give 3, while 5 gives -1. Only entries
                // above the face line count.
                auto resolve = [](int i, std::size_t count) -> long long {
                    long long r = i < 0 ? static_cast<long long>(count) + i : i - 1;
                    return r >= 0 && r < static_cast<long long>(count) ? r : -1;
                };
                long long p = resolve(index[0], positions.size());
                if (p < 0) return fail("face refers to a missing vertex");
                Vec3 n;
                if (index[2] != 0) {
                    long long k = resolve(index[2], normals.size());
                    if (k < 0) return fail("face refers to a missing normal");
                    n = normals[static_cast<std::size_t>(k)];
                } else {
                    // One corner without a normal makes the whole face flat, replacing the normals
                    // its other corners brought.
                    flat = true;
                }
                corners.push_back(b.Vertex(positions[static_cast<std::size_t>(p)], n));
            }
            if (corners.size() < 3) return fail("a face needs at least three corners");
            if (flat) {
                // Mirroring x turned the winding: the tool's counter-clockwise order now gives
                // an inward cross product, so the flat normal is its negation.
                const auto& P = b.mesh.positions;
                // Source corners (0,0,0), (1,0,0), (0,1,0) face +z; mirrored, the second is
                // (-1,0,0) and the cross product is (0,0,-1), so negating restores +z. Overwriting
                // is possible because no other face uses these vertices, and it must precede
                // Triangle, which reads the normals.
                Vec3 face = -Vec3::Cross(P[corners[1]] - P[corners[0]], P[corners[2]] - P[corners[0]]).Normalized();
                for (auto c : corners) b.mesh.normals[c] = face;
            }
            // Fans out from the first corner: four corners give 0-1-2 and 0-2-3. This suits convex
            // faces.
            for (std::size_t i = 1; i + 1 < corners.size(); ++i) b.Triangle(corners[0], corners[i], corners[i + 1]);
        }
    }
    // Also reached when every face was dropped for having no area; the line number is then that of
    // the last line.
    if (b.mesh.indices.empty()) return fail("no faces");
    MeshRef made = b.Finish("");
    return *made;
}

}  // namespace hoist
