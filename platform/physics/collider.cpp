/*
 * Ties collider components to the physics world and names the fields their scene data uses. Being
 * shown, hidden or destroyed is passed on to the world, which does the actual work.
 */
#include "platform/physics/collider.h"

#include "platform/physics/physics.h"
#include "platform/physics/world.h"

namespace hoist {

Rigidbody* Collider::AttachedRigidbody() const {
    // Starts at the collider's own object, so a body there wins over one above. Hidden or dying
    // bodies are passed over: with a disabled one on the parent and an enabled one on the
    // grandparent, the grandparent's is returned.
    for (const Transform* t = &transform(); t; t = t->Parent())
        for (const auto& comp : t->gameObject().Components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                if (rb->IsActiveAndEnabled() && !rb->IsDestroyPending()) return rb;
    return nullptr;
}

void Collider::OnShown() { engine().Service<PhysicsService>().world_->Register(*this); }
void Collider::OnHidden() {
    // Does nothing when the engine has no physics service, unlike OnShown, which needs one.
    if (auto* s = engine().FindService<PhysicsService>()) s->world_->HideCollider(*this);
}
void Collider::OnDestroyed() {
    if (auto* s = engine().FindService<PhysicsService>()) s->world_->DestroyCollider(*this);
}

// The strings are the scene file keys, so renaming one breaks existing scenes. The inherited
// isTrigger is listed by each kind itself.
void BoxCollider::Describe(Fields<BoxCollider>& f) {
    f.Field("isTrigger", &BoxCollider::isTrigger).Field("center", &BoxCollider::center).Field("size", &BoxCollider::size);
}
void SphereCollider::Describe(Fields<SphereCollider>& f) {
    f.Field("isTrigger", &SphereCollider::isTrigger)
        .Field("center", &SphereCollider::center)
        .Field("radius", &SphereCollider::radius);
}
void CapsuleCollider::Describe(Fields<CapsuleCollider>& f) {
    f.Field("isTrigger", &CapsuleCollider::isTrigger)
        .Field("center", &CapsuleCollider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
}
void MeshCollider::Describe(Fields<MeshCollider>& f) {
    f.Field("isTrigger", &MeshCollider::isTrigger).Field("mesh", &MeshCollider::mesh).Field("points", &MeshCollider::points);
}

HOIST_COMPONENT(BoxCollider)
HOIST_COMPONENT(SphereCollider)
HOIST_COMPONENT(CapsuleCollider)
HOIST_COMPONENT(MeshCollider)

}  // namespace hoist
