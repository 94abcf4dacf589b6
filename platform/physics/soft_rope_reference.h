#pragma once
// A yardstick for our ropes: the same hanging load on the physics library's own soft-body
// ropes, for benchmarks (bench/rope_vs_bullet_bench.cpp). The game never uses it.
//
//   SoftRopeFigures f = RunSoftRopeReference({.iterations = 8, .substeps = 4}, {});
//   // f.microsPerFrame, f.worstStretch (0.005 = 0.5 %)

namespace hoist {

/// How hard the library works per frame: position solver iterations and substeps per 1/60 s.
struct SoftRopeSetting {
    int iterations = 1;
    int substeps = 1;
};

/// The hanging load: a 4 × 1 × 2 box of `loadMass` kg held at its four top corners by ropes of
/// `ropeLength` hanging straight down from fixed points, `segments` segments each.
struct SoftRopeScene {
    float loadMass = 1000;
    float ropeLength = 5;
    int segments = 20;
    float ropeMassPerLength = 0.2f;
    int settleFrames = 60;   ///< frames run before measuring
    int frames = 240;        ///< frames measured
};

struct SoftRopeFigures {
    double microsPerFrame = 0;  ///< mean wall time of one 1/60 s frame (world step), measured frames
    double meanStretch = 0;     ///< (path length / rest length − 1), mean over ropes and measured frames
    double worstStretch = 0;    ///< largest frame mean over the measured frames
};

SoftRopeFigures RunSoftRopeReference(SoftRopeSetting setting, const SoftRopeScene& scene);

}  // namespace hoist
