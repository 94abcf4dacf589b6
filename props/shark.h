#pragma once
// A hazard of water levels: the shark circles (its pivot turned by an animator) until a
// character has passed through its trigger; from then on it waits until the watched pivot
// faces the last quarter of its turn (local yaw strictly between 270° and 360°), stops the
// pivot's animator and swims 20 units straight ahead over 8 s.
//
// Scene file: {"type": "Shark", "co": "/Sea/Shark/Sense", "sharkTrans": "/Sea/Shark",
//              "checkTrans": "/Sea/Shark/Pivot"}

#include "platform/physics/physics.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"

namespace hoist {

class Shark : public Component {
public:
    Ref<Collider> co;            ///< switched off once a character has passed (may be empty)
    Ref<Transform> sharkTrans;   ///< the shark that swims away
    Ref<Transform> checkTrans;   ///< the turning object whose yaw releases it
    bool isNeedCheckFly = false; ///< a character has passed; the yaw is watched (run time)

    static constexpr float kSwimDistance = 20;  ///< units along the shark's forward
    static constexpr float kSwimSeconds = 8;

    static void Describe(Fields<Shark>& f);

protected:
    void OnTriggerEnter(Collider& other) override;
    void OnFrame() override;
};

}  // namespace hoist
