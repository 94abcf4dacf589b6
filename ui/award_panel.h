#pragma once
// The reward panel after a won bonus level, registered as "AwardPanel": the title, the light
// rays and the gift box pop in, then its multi-coin block (videoCallBackType VedioGetAwardCoin)
// pays the bonus reward, leaves the bonus state and loads the next normal level; the block also
// hides this panel.
//
//   t = 0     shown: title, box and light at scale 0; the native ad is asked for
//   t = 0.1   the title grows to 1 over 0.2 s
//   t = 0.3   the light and the box grow to 1 over 0.2 s
//   t = 0.5   the reward block starts (SpecialMultiCoin::StartShowPanel)
//
// Scene file: see assets/Resources/Prefab/Panel/AwardPanel.json.

#include "platform/engine/reflect.h"
#include "platform/core/sequence.h"
#include "ui/ui_manager.h"

namespace hoist {

class SpecialMultiCoin;

class RewardPanel : public UIBase {
public:
    /// Seconds of each pop-in step.
    static constexpr float kStep = 0.2f;

    // Layout references
    Ref<Transform> trans_tittle;       ///< title
    Ref<Transform> trans_light;        ///< light rays behind the box
    Ref<Transform> trans_box;          ///< gift box
    Ref<SpecialMultiCoin> specoal;     ///< the reward block (a direct child of the panel)

    static void Describe(Fields<RewardPanel>& f);

protected:
    void OnShown() override;
    void OnHidden() override;
    void OnFirstFrame() override { UIBase::OnFirstFrame(); }

private:
    Co WaitShowPanel();
};

}  // namespace hoist
