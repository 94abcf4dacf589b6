#pragma once
// The rate-the-game prompt ("Prefab/common/APPReview"), opened by the level controller when
// level 5 starts for the first time. Both of its buttons close it; the choice goes to the
// publisher SDK as the event "app_review" with the label "rate" or "later". Its texts read in the
// game's language (textList / textContentList, as every panel's).
//
//   {"type": "APPReview", "textList": [...], "textContentList": [...]} on the template's root;
//   buttons call OnClickRate / OnClickLater.

#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "ui/ui_manager.h"

namespace hoist {

class APPReview : public UIBase {
public:
    static constexpr const char* kEvent = "app_review";

    static void Describe(Fields<APPReview>& f);

    /// The player will rate the game: reported, then the prompt closes.
    void OnClickRate();
    /// Not now: reported, then the prompt closes.
    void OnClickLater();

private:
    void Close(const char* label);
    bool closed_ = false;
};

}  // namespace hoist
