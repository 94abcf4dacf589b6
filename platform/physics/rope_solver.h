#pragma once
// The rope solver: chains of particles hanging from a fixed end, stepped with XPBD in many
// small substeps, coupled both ways to rigid bodies. No engine objects here: the scene
// components of rope.h feed it hang points, end points and bodies every step.
//
// A chain runs from particle 0 (pinned to the hang point) to its last particle (the end).
// Neighbours may not drift farther apart than their segment's rest length (a rope resists
// stretching, never bunching up). Every segment has the rope's spacing except the top one,
// which takes up the remainder of the rest length; changing the rest length grows or shrinks
// that top segment, and a particle is added or removed just below the hang point when it
// leaves [0.5, 1.5] x spacing, so the rest of the rope never jumps. Besides the neighbour
// constraints every particle is tethered to the hang point (it may not be farther from it
// than the rope length above it), which is what keeps a heavy load from stretching the rope;
// the top segment's constraint is particle 1's tether.
//
// The end is free, pinned to a point that moves over the step, or on a rigid body. On a body
// the end is the body's attachment point itself: the rope pulls the body through its mass and
// inertia at that point (so an off-centre rope tilts it), and at the end of the step the body
// is given the velocity change that makes its own step end where the ropes held it. Several
// ropes on one body share one copy of its motion within the step and pull on it together
// (averaged, so a symmetric rig shares the load evenly whatever the order of the ropes).
//
// Deterministic: plain arrays walked in order, no clocks, no threads; two particles at a time
// where the machine has the instructions for it, to the same bits as one at a time.
//
// Sections: [SECTION] Bodies, [SECTION] Colliders, [SECTION] Rope chain, [SECTION] Stepping.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace hoist {

// [SECTION] Bodies

/// A 3x3 matrix by rows, for inertia tensors.
struct RopeMat3 {
    Vec3 row[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    static constexpr RopeMat3 Zero() { return {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}; }
    static constexpr RopeMat3 Diagonal(Vec3 d) { return {{{d.x, 0, 0}, {0, d.y, 0}, {0, 0, d.z}}}; }
    constexpr Vec3 operator*(Vec3 v) const { return {Vec3::Dot(row[0], v), Vec3::Dot(row[1], v), Vec3::Dot(row[2], v)}; }
    /// The tensor of a body-frame matrix seen in world axes: R * M * R^T.
    static RopeMat3 Rotated(Quat r, const RopeMat3& bodyFrame);
};

/// What the solver reads of a rigid body at the start of a step (world axes, centre of mass).
struct RopeBodyState {
    Vec3 centerOfMass;             ///< world position of the centre of mass
    Quat rotation;                 ///< world rotation
    Vec3 linearVelocity;           ///< units/s
    Vec3 angularVelocity;          ///< rad/s about world axes (point velocity = v + Cross(w, r))
    float inverseMass = 0;         ///< 1/kg; 0 = kinematic or static: the rope cannot move it
    RopeMat3 inverseInertia = RopeMat3::Zero();  ///< world axes, 1/(kg m^2)
    Vec3 gravity;                  ///< acceleration the body's own step gives it (units/s^2)
    float linearDrag = 0;          ///< 1/s: the body's own step shrinks v by 1/(1 + drag dt)
    float angularDrag = 0;         ///< 1/s: the same for the angular velocity
};

/// A rigid body (or a group of bodies joined rigidly) as the rope solver sees it.
class RopeBodyLink {
public:
    virtual ~RopeBodyLink() = default;
    /// Pose, velocities and mass properties now, before the ropes act this step.
    virtual RopeBodyState ReadState() = 0;
    /// Adds the velocity change (centre of mass, units/s; angular, rad/s about world axes) after
    /// which the body's own step (gravity, drag, then position from velocity over the same dt)
    /// takes it to where the ropes held it.
    virtual void AddVelocityChange(Vec3 linear, Vec3 angular) = 0;
};

// [SECTION] Colliders

/// A static shape the rope particles are kept out of.
struct RopeCollider {
    enum class Shape { Sphere, Box, Capsule };
    Shape shape = Shape::Sphere;
    Vec3 center;              ///< world centre
    Quat rotation;            ///< world rotation (box axes; capsule axis is local y)
    Vec3 halfExtents;         ///< box half sizes (units)
    float radius = 0.5f;      ///< sphere and capsule radius (units)
    float halfHeight = 0;     ///< capsule: half the distance between its two sphere centres
    float friction = 0.5f;    ///< 0 = particles slide freely, 1 = they stick where they touch
};

// [SECTION] Rope chain

/// A double-precision point, the solver's own working type.
struct RopeVec3d {
    double x = 0, y = 0, z = 0;
};

/// Points as one array per axis, so the solver's loops run over plain runs of doubles (two
/// particles at a time where the machine has the instructions for it).
struct RopePoints {
    std::vector<double> x, y, z;

    std::size_t size() const { return x.size(); }
    RopeVec3d Get(std::size_t i) const { return {x[i], y[i], z[i]}; }
    void Set(std::size_t i, RopeVec3d p) { x[i] = p.x, y[i] = p.y, z[i] = p.z; }
    void Resize(std::size_t n);
    void Insert(std::size_t i, RopeVec3d p);
    void Erase(std::size_t i);
    /// Keeps memory for n points, so a rope paid out within that takes none.
    void Reserve(std::size_t n);
};

/// Designer settings of one rope.
struct RopeDef {
    float spacing = 0.25f;          ///< distance between particles (units, > 0)
    float restLength = 1;           ///< length the rope hangs at (units, >= 0)
    float massPerLength = 0.2f;     ///< kg per unit of length (> 0)
    float radius = 0.03f;           ///< particle radius against colliders (units)
    float damping = 0.1f;           ///< particle velocity lost per second (1/s, >= 0)
    float stretchCompliance = 0;    ///< stretch per newton and unit of length (1/N); 0 = inextensible
    float maxLengthSpeed = 0;       ///< fastest change of the simulated rest length (units/s); 0 = at once
};

/// One rope: its particles, its rest length and what its two ends are fixed to.
class RopeChain {
public:
    enum class EndMode { Free, Pinned, Body };

    /// The longest rope (units) and the most particles a chain holds. A longer rest length is cut
    /// to kMaxLength; a spacing that would need more particles for the rest length it is built
    /// with is widened to fit; past kMaxParticles a rope that grows stretches its top segment.
    static constexpr float kMaxLength = 1000;
    static constexpr int kMaxParticles = 4096;
    static constexpr float kMinSpacing = 1e-3f;

    /// A straight rope from `hang` to `end`; a rest length longer than that distance leaves it slack.
    RopeChain(const RopeDef& def, Vec3 hang, Vec3 end);

    /// Where the hang point is at the end of the next step (world); the top moves there over the step.
    void SetHang(Vec3 world) { hangTarget_ = world; }
    /// The end follows a point that is here at the end of the next step (a hand, a kinematic body).
    void PinEnd(Vec3 world);
    /// The end is the point `world` (now) of bodies[body] passed to StepRopes; the rope pulls it.
    void AttachEndToBody(int body, Vec3 world);
    /// The end hangs free.
    void FreeEnd();
    EndMode End() const { return endMode_; }

    /// Sets the length the rope is heading to (units, clamped to [0, kMaxLength]); reached by the
    /// end of the next step (or at maxLengthSpeed).
    void SetRestLength(float length);
    /// The length the rope is heading to (the last one set).
    float RestLength() const { return targetLength_; }
    /// The length the simulation holds now (equals RestLength() unless maxLengthSpeed limits it).
    float SimulatedRestLength() const;

    /// Particle positions from the hang point to the end (world), for drawing and tests.
    const std::vector<Vec3>& Positions() const { return drawn_; }
    int ParticleCount() const { return static_cast<int>(drawn_.size()); }
    /// Length along the particles (units): RestLength() when taut and unstretched.
    float PathLength() const;
    /// Mean force the rope pulled its end with during the last step (newtons).
    float Tension() const { return tension_; }
    const RopeDef& Def() const { return def_; }

private:
    friend struct RopeStepper;
    void Retopologise(double length);
    /// 1 / reach^2 of every particle (index 0 unused): how far the rope above it lets it go.
    const std::vector<double>& InverseReach2();
    void InsertBelowTop();
    void RemoveBelowTop();

    RopeDef def_;
    // Solved in double precision: with 1/1200 s substeps a float position a few units from the
    // origin (or from the hang point: a rope is up to several units long) is too coarse for
    // the per-substep velocities and feeds energy into the rope. At 5 units a float resolves
    // about 0.5 um, 6 % of a particle's move in one substep at 1 cm/s. A particle's velocity
    // is its move over the last substep, x_ - prev_ (no velocity kept of its own).
    RopePoints x_, prev_;             // index 0 = hang point, the last = the end
    std::vector<Vec3> drawn_;         // x_ in floats, after each step
    double topRest_ = 0;              // rest length of the segment under the hang point
    std::vector<double> inverseReach2_;  // InverseReach2(), for reachTopRest_ and this many particles
    double reachTopRest_ = -1;
    float targetLength_ = 0;
    float particleInvMass_ = 0;
    Vec3 hangTarget_;
    EndMode endMode_ = EndMode::Free;
    Vec3 endTarget_;                  // pinned: where the end is at the end of the next step
    int body_ = -1;
    Vec3 bodyPointWorld_;             // body: attachment point at the start of the next step
    float tension_ = 0;
};

// [SECTION] Stepping

struct RopeStepSettings {
    int substeps = 20;                     ///< solver substeps per step (>= 1)
    int iterations = 1;                    ///< passes over each rope's constraints per substep (>= 1)
    Vec3 gravity = {0, -9.81f, 0};         ///< acceleration of the rope particles (units/s^2)
};

/// Steps ropes, keeping its working memory from one step to the next (a step like the last
/// one takes none). One per caller that steps ropes every frame (RopeService has one).
class RopeSolver {
public:
    RopeSolver();
    ~RopeSolver();
    RopeSolver(const RopeSolver&) = delete;
    RopeSolver& operator=(const RopeSolver&) = delete;

    /// Advances every rope by dt seconds (> 0), in order. Ropes whose end is on a body refer to
    /// `bodies` by index; each body is read once at the start and told its velocity change at the end.
    void Step(float dt, const std::vector<RopeChain*>& ropes, const std::vector<RopeBodyLink*>& bodies,
              const std::vector<RopeCollider>& colliders, const RopeStepSettings& settings = {});

private:
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
};

/// RopeSolver::Step on a solver of its own (tests and tools).
void StepRopes(float dt, const std::vector<RopeChain*>& ropes, const std::vector<RopeBodyLink*>& bodies,
               const std::vector<RopeCollider>& colliders, const RopeStepSettings& settings = {});

}  // namespace hoist
