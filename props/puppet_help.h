#pragma once
// A bystander that collapses when the level starts: on its first frame it puts the character's
// ragdoll limp (state dead) and simulated (mode active), so its parts fall and come to rest on
// the ground.
//
//   Character object:  Ragdoll + PuppetHelp; below it the parts (Rigidbody + collider each,
//                      RagdollJoint on every part but the first) and the animator that poses
//                      them until then
//
// Scene file: {"type": "PuppetHelp", "pu": "/Beach/Guest"}

#include "platform/physics/ragdoll.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"

namespace hoist {

class PuppetHelp : public Component {
public:
    Ref<Ragdoll> pu;  ///< the character's ragdoll

    static void Describe(Fields<PuppetHelp>& f);

protected:
    void OnFirstFrame() override;
};

}  // namespace hoist
