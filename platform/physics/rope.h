#pragma once
// Simulated ropes as scene components, on top of the solver in rope_solver.h and coupled to
// the rigid bodies of physics.h.
//
//   Rope object:  SimRope (hang point, attached tool, spacing, rest length)
//                 + SimRopeCursor (the only way game code changes the length)
//   Tool object:  Rigidbody + SimRopeBodyAdapter (kinematicForParticles: the rope follows the
//                 tool while it is held, or pulls it when it is let go)
//   Obstacles:    a collider + SimRopeColliderAdapter (ropes lie on it; disable to let them through)
//
// Scene files:
//   {"type": "SimRope", "hangPoint": "/Rig/Hang", "attachedTo": "/Rig/Hook1", "attachPoint": [0, 0.2, 0],
//    "spacing": 0.25, "restLength": 5}
//   {"type": "SimRopeCursor"}
//   {"type": "SimRopeBodyAdapter", "kinematicForParticles": false}
//   {"type": "SimRopeColliderAdapter", "friction": 0.3}
//
// When the ropes move: in the ropes phase of every fixed step (FixedPhase in engine.h: physics,
// then contacts, then ropes), each rope is solved over the same step in RopeService::substeps
// substeps (20 by default). A rope pulling a body hands it the velocity change that makes the
// body's next physics step end where the rope held it. Bodies
// held together by FixedJoints (a tool on its load) are pulled as one, with their combined mass
// and inertia, found by following each body's own joints to their connected bodies. Which
// ropes pull which bodies is worked out again only when a rope, a body, a joint or an adapter
// changes (the physics world's StructureVersion, the fields read); a steady step takes no memory.
//
// End of the rope, decided at every step from the attached object:
// - no SimRopeBodyAdapter shown on it, or kinematicForParticles on, or its Rigidbody kinematic
//   or missing: the end follows attachPoint of attachedTo (the rope does not act on it);
// - otherwise the rope pulls the Rigidbody (on attachedTo or the nearest above it) at that point;
// - attachedTo empty or destroyed: the end hangs free.
//
// Units: world units (metres), seconds, kilograms, newtons. Deterministic: ropes, bodies and
// colliders are taken in the order they were shown.
//
// Sections: [SECTION] Rope, [SECTION] Cursor, [SECTION] Adapters, [SECTION] Service.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/core/math.h"
#include "platform/engine/reflect.h"
#include "platform/physics/rope_solver.h"
#include "platform/engine/scene.h"

namespace hoist {

class FixedJoint;
class Rigidbody;
class RopeService;

// [SECTION] Rope

/// A rope from a hang point to an attached object, simulated as a chain of particles.
class SimRope final : public Component {
public:
    Ref<Transform> hangPoint;       ///< top end, fixed to this transform's position; empty: this object
    Ref<Transform> attachedTo;      ///< the tool the bottom end is fixed to; empty: the end hangs free
    Vec3 attachPoint;               ///< attachment in attachedTo's local space (units)
    /// The rope's settings (scene-file fields of the same names: "spacing", "restLength", ...).
    /// Here def.restLength is the length at scene start; <= 0: the hang-to-attachment distance then.
    RopeDef def = {.restLength = 0};

    static void Describe(Fields<SimRope>& f);

    /// Rest length (units, >= 0): the last value set, reached by the end of the next fixed step.
    float RestLength() const;
    /// Why the rope cannot be built as its fields and ends say ("" if it can): longer than
    /// RopeChain::kMaxLength, or more particles at its spacing than RopeChain::kMaxParticles.
    /// Such a rope is built cut or coarser, with an error line naming the object; `hoist
    /// validate` refuses it.
    std::string LengthProblem() const;
    /// Sets a new rest length (units; below 0 counts as 0). Game code goes through SimRopeCursor.
    void SetRestLength(float length);
    /// Particle positions from the hang point to the end (world), refreshed every fixed step.
    /// Empty before the rope's first step.
    const std::vector<Vec3>& Positions() const;
    /// Number of particles now, both ends included (0 before the rope's first step).
    int ParticleCount() const;
    /// Length along the particles (units).
    float PathLength() const;
    /// Mean force at the end during the last step (newtons): the load the rope carries.
    float Tension() const;
    /// World position of the hang point and of the attachment now (this object's position /
    /// the last particle when they are missing).
    Vec3 HangPosition() const;
    Vec3 AttachPosition() const;

protected:
    void OnShown() override;
    void OnHidden() override;

private:
    friend class RopeService;
    void EnsureChain();
    std::unique_ptr<RopeChain> chain_;
    float pendingLength_ = -1;  // a length set before the chain exists
};

// [SECTION] Cursor

/// The length control of the SimRope on its object: the one place game code changes a length.
class SimRopeCursor final : public Component {
public:
    static void Describe(Fields<SimRopeCursor>& f);

    /// Sets the rope's new rest length (units; below 0 counts as 0). May be called every frame;
    /// the rope gets there over the next fixed step, adding or dropping particles at its top.
    void ChangeLength(float newRestLength);
    /// The rope's rest length now (units); 0 without a rope.
    float Length() const;
    /// The SimRope on this object, or null (ChangeLength then logs a warning and does nothing).
    SimRope* Rope() const;
};

// [SECTION] Adapters

/// On a tool the rope is attached to: chooses whether the rope follows the tool or pulls it.
class SimRopeBodyAdapter final : public Component {
public:
    bool kinematicForParticles = false;  ///< on: the rope end follows the body (held, tweened); off: the rope pulls it

    static void Describe(Fields<SimRopeBodyAdapter>& f);

protected:
    void OnShown() override;
    void OnDestroyed() override;
};

/// On an object with a collider: ropes lie on it instead of passing through. Disabling the
/// adapter (or the collider) lets ropes through. Triggers never count. Box, sphere and capsule
/// colliders are used as they are; a mesh collider as the box around its points ("sphere" as a ball).
class SimRopeColliderAdapter final : public Component {
public:
    float friction = 0.3f;  ///< 0 = ropes slide freely, higher holds them where they touch (>= 0)

    static void Describe(Fields<SimRopeColliderAdapter>& f);

protected:
    void OnShown() override;
    void OnHidden() override;
};

// [SECTION] Service

/// Steps every shown rope in the ropes phase of each fixed step. engine.Service<RopeService>()
/// (made when the first rope is shown, with the PhysicsService it couples to).
class RopeService final : public EngineService {
public:
    explicit RopeService(Engine& engine);
    ~RopeService() override;

    int substeps = 20;              ///< solver substeps per fixed step (>= 1)
    Vec3 gravity = {0, -9.81f, 0};  ///< acceleration of the rope particles (units/s^2)

    void FixedStep(FixedPhase phase, float fixedDeltaTime) override;
    /// A scene has loaded: every shown rope builds its chain now rather than at its first step.
    void SceneLoaded() override;
    /// Solves every shown rope over one step of dt seconds now (tests and tools; the ropes phase
    /// of every fixed step does this).
    void StepAll(float dt);
    /// Shown ropes, in the order they were shown.
    int RopeCount() const { return static_cast<int>(ropes_.size()); }
    /// Fixed steps the ropes have taken.
    std::int64_t StepCount() const { return steps_; }

private:
    friend class SimRope;
    friend class SimRopeBodyAdapter;
    friend class SimRopeColliderAdapter;
    struct BodyGroup;
    void Add(SimRope& rope);
    void Remove(SimRope& rope);
    void AddCollider(SimRopeColliderAdapter& adapter);
    void RemoveCollider(SimRopeColliderAdapter& adapter);
    void GatherColliders();
    /// Whether the groups gathered last still hold: nothing they were found from changed.
    bool GroupsStillHold(std::uint64_t physicsVersion) const;
    void GatherGroups(std::uint64_t physicsVersion);
    /// An adapter came or went: the groups are gathered again at the next step.
    void BodiesChanged() { ++ropesVersion_; }

    Engine& engine_;
    std::vector<Ref<SimRope>> ropes_;
    std::vector<Ref<SimRopeColliderAdapter>> colliderAdapters_;
    std::vector<RopeCollider> colliders_;
    std::vector<std::unique_ptr<BodyGroup>> groups_;  // reused from step to step
    // A step's working lists, kept with their memory from step to step (GatherGroups).
    std::vector<SimRope*> live_;                      // shown ropes
    std::vector<int> groupOf_;                        // per live rope: its body group, or -1
    std::vector<std::vector<Rigidbody*>> groupBodies_;
    std::vector<Rigidbody*> pulled_;                  // one rope's bodies while they are gathered
    std::vector<RopeBodyLink*> links_;                // per group: null when it cannot be pulled
    std::vector<RopeChain*> chains_;
    // What the groups were gathered from, to tell at each step whether they still hold.
    struct RopeOrder {
        SimRope* rope = nullptr;
        bool shown = false;
    };
    struct RopeSeen {                            // per live rope
        Transform* tool = nullptr;               // attachedTo
        SimRopeBodyAdapter* adapter = nullptr;   // the tool's adapter, shown or not
        bool adapterShown = false, kinematicForParticles = false;
        Rigidbody* body = nullptr;               // the shown body at or above the tool
        bool bodyKinematic = false;
        std::size_t chainBegin = 0, chainEnd = 0;  // the tool and its parents up to the body, in chainSeen_
    };
    struct JointSeen {                           // every fixed joint on a pulled body
        FixedJoint* joint = nullptr;
        bool holding = false;
        Rigidbody* other = nullptr;
        bool otherShown = false;
    };
    std::vector<RopeOrder> ropesSeen_;
    std::vector<RopeSeen> seen_;
    std::vector<Transform*> chainSeen_;
    std::vector<JointSeen> jointsSeen_;
    bool groupsGathered_ = false;
    std::uint64_t physicsVersionSeen_ = 0, ropesVersion_ = 0, ropesVersionSeen_ = 0;
    RopeSolver solver_;
    std::int64_t steps_ = 0;
};

}  // namespace hoist
