/*
 * Tells the physics world when a joint is shown, hidden or destroyed, and reports it as holding
 * only while its record has a constraint.
 */
#include "platform/physics/fixed_joint.h"

#include "platform/physics/physics.h"
#include "platform/physics/world.h"

namespace hoist {

void FixedJoint::Describe(Fields<FixedJoint>& f) {
    f.Field("connectedBody", &FixedJoint::connectedBody).Field("enableCollision", &FixedJoint::enableCollision);
}
bool FixedJoint::IsHolding() const { return rec_ && rec_->constraint; }
void FixedJoint::OnShown() { engine().Service<PhysicsService>().world_->Register(*this); }
void FixedJoint::OnHidden() {
    // Without a service there is no world to leave, so the call is skipped.
    if (auto* s = engine().FindService<PhysicsService>()) s->world_->HideJoint(*this);
}
void FixedJoint::OnDestroyed() {
    if (auto* s = engine().FindService<PhysicsService>()) s->world_->DestroyJoint(*this);
}

HOIST_COMPONENT(FixedJoint)

}  // namespace hoist
