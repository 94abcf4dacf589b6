#pragma once
// The skin shop's preview stage: a console (a copy of the option floor model, dressed in one
// skin) standing in front of the stage camera, whose picture fills the free window of the shop
// panel. One per skin shop scene; the shop reaches it through SkinChangeManager::Instance().
//
// Each change of the previewed skin slides a freshly dressed copy in from 4 units along the
// world forward axis while the copy on stage slides 4 units the other way and is removed
// 0.5 s later; so for a moment two copies stand, and rapid changes queue one removal each.
//
// Scene file:
//   {"type": "SkinChangeManager", "optionTemplate": "/OptionTemplate", "came_bg": "/StageCamera",
//    "bg_colorList": [[0.34, 0.97, 1], "#FFE9B0"], "successEffetct": "/Effects/SuccessEffect"}
// The console template is an inactive root object carrying an OptionFloor (its own option floor
// camera switched off); its local position is the stage position. The effect template is an
// inactive object whose copy plays and ends by itself.

#include <vector>

#include "platform/core/math.h"
#include "platform/render/render.h"
#include "profile/singleton.h"

namespace hoist {

class SkinChangeManager : public Singleton<SkinChangeManager> {
public:
    // Designer fields
    Ref<Transform> optionTemplate;      ///< the console model (inactive, at the scene root)
    Ref<Camera> came_bg;                ///< stage camera whose background ChangeColor sets
    std::vector<Color> bg_colorList;    ///< background colour per skin id
    Ref<Transform> successEffetct;      ///< template of the purchase celebration (inactive)

    // Run state
    Ref<Transform> currentOptionTrans;  ///< the copy on stage; made on the first frame

    /// Units a copy slides in from and out to, along the world forward axis.
    static constexpr float kSlideDistance = 4;
    static constexpr float kSlideSeconds = 0.2f;
    /// Seconds after a change until the copy that left is removed.
    static constexpr float kRemoveSeconds = 0.5f;
    /// Background when ChangeColor is given no colour of the list (red, green, blue, opacity).
    static constexpr Color kDefaultBackground = {0.34f, 0.97f, 1, 1};
    static constexpr float kColorSeconds = 0.2f;

    /// Previews skin number `id` (the template number of the skin's row; 0 the default look).
    void ChangeOneOption(int id);
    /// The purchase celebration: success sound and a copy of the effect.
    void PlaySuccessEffect();
    /// Tweens the stage background to bg_colorList[id], or to kDefaultBackground for an id
    /// outside the list, over 0.2 s.
    void ChangeColor(int id);
    /// An active copy of the console template at the scene root, dressed in skin number `id`
    /// (below 0: the equipped skin). Null without a template or when the copy has no OptionFloor.
    Transform* BornOneOption(int id);
    /// The stage position: the template's local position (zero without a template).
    Vec3 StagePosition() const;

    static void Describe(Fields<SkinChangeManager>& f);

protected:
    void OnFirstFrame() override;
};

}  // namespace hoist
