#pragma once
// The balls in the claw machine's cabinet and the detector under the claw.
//
// WWJBall: one ball, tagged "WWJ", with a collider, a rigid body and a mesh renderer whose
// material has the float "_Outline" (2.88 lit, 0 dark). Its kind (curentBallType) decides the
// prize. A gift box carries a floating tip as child 2: the tip's child 0 holds the English
// (child 0) and Chinese (child 1) variants. One second after the first frame the tip pops up,
// leaves the ball's hierarchy and follows the ball's position without rolling with it.
//
// CheckWWJ: the trigger volume under the claw (one per claw-machine scene). Balls entering and
// leaving it are listed in order of entry; the highest one is the chosen ball, lit with its
// outline, and the claw takes it. The choice is made again only when balls enter or leave.
//
// Scene file:
//   {"type": "WWJBall", "curentBallType": "GiftBox"}
//   {"type": "CheckWWJ"}   (beside a trigger collider)

#include <vector>

#include "platform/physics/physics.h"
#include "platform/engine/reflect.h"
#include "platform/core/sequence.h"
#include "profile/singleton.h"

namespace hoist {

/// Kind of a claw-machine ball.
enum class BallType { Common_blue = 0, Perfect = 1, GiftBox = 2, Common_yellow = 3, Common_red = 4 };

// [SECTION] WWJBall

class WWJBall : public Component {
public:
    static constexpr float kOutlineOn = 2.88f;  ///< "_Outline" of a lit ball

    // Designer fields
    BallType curentBallType = BallType::Common_blue;
    // Run-time fields
    bool isShowOutLine = false;   ///< the outline is lit
    bool isNeedFollow = false;    ///< the tip follows the ball
    Ref<Transform> trans_pop;     ///< the floating tip (gift box), once shown

    bool IsShowOutLine() const { return isShowOutLine; }
    /// Lights or darkens the outline.
    void SetIsShowOutLine(bool value);
    /// The tip stops following and shrinks away over 0.2 s (nothing without a tip).
    void HidePop();

    static void Describe(Fields<WWJBall>& f);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    void SetOutLine(bool on);
    Co WaitShowPopTip();
};

// [SECTION] CheckWWJ

class CheckWWJ : public Singleton<CheckWWJ> {
public:
    // Run-time fields
    std::vector<Ref<Collider>> colliderList;  ///< balls inside, in order of entry
    Ref<Collider> currentCollider;            ///< the chosen (highest) ball, or null

    Collider* CurrentCollider() const { return currentCollider.get(); }
    /// Switches the trigger on or off; switching off forgets the choice and the list (outlines
    /// stay as they are).
    void CheckControll(bool isNeedCheck);

    static void Describe(Fields<CheckWWJ>& f);

protected:
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    void Choose(Collider* candidate);
    bool Contains(const Collider& c) const;
};

/// Lights or darkens the outline of the ball behind `collider` (no WWJBall: nothing).
void SetBallOutline(Collider* collider, bool on);

}  // namespace hoist

HOIST_ENUM_VALUES(hoist::BallType, {"Common_blue", 0}, {"Perfect", 1}, {"GiftBox", 2}, {"Common_yellow", 3},
                  {"Common_red", 4})
