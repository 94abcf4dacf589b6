// The rope's tube mesh: how many vertices it has, that it is round at the rope's radius and
// passes through every particle, that it bends without kinks or twists, and that its faces
// point outwards (the renderer culls the others).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics/rope_tube.h"

namespace hoist {
namespace {

// A rope hanging between two points 2 units apart, sagging 0.6 in the middle: the shape a
// chain of particles takes under its own weight.
std::vector<Vec3> Sagging(int particles) {
    std::vector<Vec3> p;
    for (int i = 0; i < particles; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(particles - 1);
        p.push_back({-1 + 2 * u, 3 - 0.6f * 4 * u * (1 - u), 0.2f * u});
    }
    return p;
}

struct Rings {
    std::vector<Vec3> centres;  // mean of each ring's vertices
    int count = 0;
};

Rings RingsOf(const Mesh& m, int rings, int sides) {
    Rings r;
    r.count = rings;
    for (int i = 0; i < rings; ++i) {
        Vec3 sum;
        for (int k = 0; k < sides; ++k) sum += m.positions[static_cast<std::size_t>(i * sides + k)];
        r.centres.push_back(sum / static_cast<float>(sides));
    }
    return r;
}

TEST(RopeTube, VertexAndIndexCountsFollowTheDistinctParticles) {
    struct Case {
        const char* what;
        std::vector<Vec3> particles;
        int samples, sides;
        bool caps;
        int rings;  // expected
    };
    const Case kCases[] = {
        {"two particles", {{0, 0, 0}, {0, -1, 0}}, 4, 10, true, 5},
        {"ten particles", Sagging(10), 4, 8, true, 37},
        {"one sample per link", Sagging(6), 1, 12, false, 6},
        {"repeated particles count once", {{0, 0, 0}, {0, 0, 0}, {0, -1, 0}, {0, -1, 0}, {0, -2, 0}}, 3, 10, true, 7},
        {"a single particle", {{0, 1, 0}}, 4, 10, true, 0},
        {"every particle in one place", {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, 4, 10, true, 0},
        {"no particles", {}, 4, 10, true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        RopeTubeDef def;
        def.samplesPerSegment = c.samples;
        def.sides = c.sides;
        def.caps = c.caps;
        Mesh m;
        EXPECT_EQ(BuildRopeTube(c.particles, def, m), c.rings);
        std::size_t capVertices = c.caps && c.rings ? 2u * static_cast<std::size_t>(c.sides + 1) : 0u;
        std::size_t capTriangles = c.caps && c.rings ? 2u * static_cast<std::size_t>(c.sides) : 0u;
        std::size_t sideTriangles = c.rings ? static_cast<std::size_t>((c.rings - 1) * c.sides * 2) : 0u;
        EXPECT_EQ(m.positions.size(), static_cast<std::size_t>(c.rings * c.sides) + capVertices);
        EXPECT_EQ(m.normals.size(), m.positions.size());
        EXPECT_EQ(m.indices.size(), 3 * (sideTriangles + capTriangles));
        for (std::uint32_t i : m.indices) EXPECT_LT(i, m.positions.size());
    }
}

TEST(RopeTube, IsRoundAtTheRadiusAndPassesThroughEveryParticle) {
    const std::vector<Vec3> particles = Sagging(9);
    RopeTubeDef def;
    def.radius = 0.05f;
    def.sides = 10;
    def.samplesPerSegment = 4;
    Mesh m;
    int rings = BuildRopeTube(particles, def, m);
    ASSERT_EQ(rings, 33);
    Rings r = RingsOf(m, rings, def.sides);
    for (std::size_t i = 0; i < particles.size(); ++i) {
        Vec3 c = r.centres[i * 4];
        EXPECT_NEAR(Vec3::Distance(c, particles[i]), 0, 1e-4f) << "particle " << i;
    }
    for (int i = 0; i < rings; ++i) {
        // The ring stands across the rope: at right angles to the line through its neighbours.
        Vec3 along = (r.centres[static_cast<std::size_t>(std::min(i + 1, rings - 1))] -
                      r.centres[static_cast<std::size_t>(std::max(i - 1, 0))])
                         .Normalized();
        for (int k = 0; k < def.sides; ++k) {
            std::size_t v = static_cast<std::size_t>(i * def.sides + k);
            Vec3 out = m.positions[v] - r.centres[static_cast<std::size_t>(i)];
            EXPECT_NEAR(out.Length(), def.radius, 1e-4f) << "ring " << i << " vertex " << k;
            EXPECT_NEAR(Vec3::Dot(out.Normalized(), along), 0, 0.03f) << "ring " << i << " vertex " << k;
            // Side normals point straight out of the tube.
            EXPECT_NEAR(Vec3::Distance(m.normals[v], out / def.radius), 0, 1e-3f);
        }
    }
    // The bounds are the box around the vertices, no larger.
    Vec3 lo = m.positions[0], hi = m.positions[0];
    for (const Vec3& p : m.positions) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    EXPECT_EQ(m.boundsMin, lo);
    EXPECT_EQ(m.boundsMax, hi);
}

TEST(RopeTube, BendsSmoothlyWithoutTwisting) {
    // A chain with a right-angle corner in it: the particles themselves turn 90 degrees at once.
    const std::vector<Vec3> particles = {{0, 2, 0}, {0, 1.5f, 0}, {0, 1, 0}, {0.5f, 1, 0}, {1, 1, 0}};
    const int kSamples = 6;
    std::vector<Vec3> line = RopeCentreLine(particles, kSamples);
    ASSERT_EQ(line.size(), 25u);
    float sharpest = 0;
    for (std::size_t i = 1; i + 1 < line.size(); ++i)
        sharpest = std::max(sharpest, Vec3::Angle(line[i] - line[i - 1], line[i + 1] - line[i]));
    EXPECT_LT(sharpest, 35.0f) << "the corner is rounded over several samples";
    EXPECT_GT(sharpest, 5.0f);

    // Neighbouring rings keep their vertices in step: vertex k of one ring lies near vertex k
    // of the next, so the quads between them stay flat strips instead of a twisted screw.
    RopeTubeDef def;
    def.radius = 0.04f;
    def.samplesPerSegment = kSamples;
    for (const auto& chain : {particles, Sagging(12)}) {
        Mesh m;
        int rings = BuildRopeTube(chain, def, m);
        ASSERT_GT(rings, 2);
        Rings r = RingsOf(m, rings, def.sides);
        for (int i = 0; i + 1 < rings; ++i) {
            float step = Vec3::Distance(r.centres[static_cast<std::size_t>(i)], r.centres[static_cast<std::size_t>(i + 1)]);
            for (int k = 0; k < def.sides; ++k) {
                float moved = Vec3::Distance(m.positions[static_cast<std::size_t>(i * def.sides + k)],
                                             m.positions[static_cast<std::size_t>((i + 1) * def.sides + k)]);
                EXPECT_LT(moved, step + def.radius * 0.6f) << "ring " << i << " vertex " << k;
            }
        }
    }
}

TEST(RopeTube, FacesPointOutOfTheTubeAndTheCapsCloseItsEnds) {
    RopeTubeDef def;
    def.sides = 8;
    def.samplesPerSegment = 3;
    const std::vector<Vec3> particles = Sagging(7);
    Mesh m;
    int rings = BuildRopeTube(particles, def, m);
    Rings r = RingsOf(m, rings, def.sides);
    const std::size_t sideTriangles = static_cast<std::size_t>((rings - 1) * def.sides * 2);
    ASSERT_EQ(m.indices.size() / 3, sideTriangles + 2 * static_cast<std::size_t>(def.sides));
    const Vec3 startOut = particles[0] - particles[1], endOut = particles[6] - particles[5];
    for (std::size_t t = 0; t < m.indices.size() / 3; ++t) {
        Vec3 a = m.positions[m.indices[3 * t]], b = m.positions[m.indices[3 * t + 1]], c = m.positions[m.indices[3 * t + 2]];
        Vec3 face = Vec3::Cross(b - a, c - a);
        Vec3 centroid = (a + b + c) / 3;
        Vec3 out;
        if (t < sideTriangles) {
            // Out of the tube: away from the nearest ring centre.
            auto nearest = std::min_element(r.centres.begin(), r.centres.end(), [&](Vec3 p, Vec3 q) {
                return Vec3::Distance(p, centroid) < Vec3::Distance(q, centroid);
            });
            out = centroid - *nearest;
        } else {
            out = t < sideTriangles + static_cast<std::size_t>(def.sides) ? startOut : endOut;
            EXPECT_LT(std::min(Vec3::Distance(centroid, particles[0]), Vec3::Distance(centroid, particles[6])),
                      def.radius);
        }
        EXPECT_GT(Vec3::Dot(face, out), 0) << "triangle " << t << (t < sideTriangles ? " (side)" : " (cap)");
    }
}

TEST(RopeTube, AppendsAfterWhatTheMeshHolds) {
    RopeTubeDef def;
    Mesh m;
    BuildRopeTube(Sagging(4), def, m);
    const std::size_t firstVertices = m.positions.size(), firstIndices = m.indices.size();
    const Vec3 firstMin = m.boundsMin;
    std::vector<Vec3> far = {{10, 0, 0}, {10, -2, 0}};
    BuildRopeTube(far, def, m);
    ASSERT_GT(m.indices.size(), firstIndices);
    for (std::size_t i = firstIndices; i < m.indices.size(); ++i) EXPECT_GE(m.indices[i], firstVertices);
    EXPECT_NEAR(m.boundsMin.y, -2, 1e-4f);  // the end ring lies flat at the bottom particle
    EXPECT_NEAR(m.boundsMax.x, 10 + def.radius, 1e-4f);
    EXPECT_EQ(m.boundsMin.x, firstMin.x);
}

}  // namespace
}  // namespace hoist
