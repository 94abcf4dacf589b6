#pragma once
// A fixed joint as a scene component: holds its object's body in the pose it had against
// another body (or the world). The world builds and rebuilds it (physics.h).
//
// Scene file: {"type": "FixedJoint", "connectedBody": "/Car", "enableCollision": false}

#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "platform/physics/rigidbody.h"

namespace hoist {

/// Holds its object's body in the pose it had relative to `connectedBody` (or to the world
/// when none is set) at the moment the joint was made or given a new connectedBody. Needs a
/// Rigidbody on its own object. The two bodies do not collide with each other unless
/// `enableCollision`. DestroyImmediate (or disabling) lets go at once, in the same call.
class FixedJoint final : public Component {
public:
    Ref<Rigidbody> connectedBody;   ///< the other body; empty: held to the world. A destroyed one holds nothing
    bool enableCollision = false;   ///< let the two joined bodies collide

    static void Describe(Fields<FixedJoint>& f);

    /// True while the joint is in the world, holding its bodies.
    bool IsHolding() const;

protected:
    void OnShown() override;
    void OnHidden() override;
    void OnDestroyed() override;

private:
    friend class PhysicsService;
    friend class physics_detail::World;
    physics_detail::JointRec* rec_ = nullptr;
};


}  // namespace hoist
