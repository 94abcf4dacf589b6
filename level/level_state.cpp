// What the level's components add to the play part of the state hash (platform/engine/state_hash.h):
// the level state, the rig's bookkeeping, what the player holds and the crane's pose.

#include "level/crane_control.h"
#include "level/fail_reason.h"
#include "level/game_manager.h"
#include "level/input_manager.h"
#include "level/level_triggers.h"
#include "level/option_floor.h"
#include "level/rope_rig.h"
#include "platform/engine/state_hash.h"

namespace hoist {
namespace {

// Objects enter the state by scene path, because a pointer value can differ between two runs of
// the same play. Null becomes an empty string, so "nothing held" is a value of its own.
std::string PathOf(const Transform* t) { return t ? t->gameObject().Path() : ""; }
std::string PathOf(const Component* c) { return c ? c->gameObject().Path() : ""; }

// "point:tool point:tool", in point order.
std::string PairsText(const std::map<int, int>& pairs) {
    // std::map iterates by ascending key, so the text does not depend on the order in which tools
    // were attached: tool 1 put on point 5 and then tool 0 on point 2 gives "2:0 5:1".
    std::string out;
    for (auto [point, tool] : pairs) {
        if (!out.empty()) out += ' ';
        out += std::to_string(point) + ":" + std::to_string(tool);
    }
    return out;
}

// The constant exists so that the registration runs during static initialization, before anything
// calls it by name. The lambda only reads the controller; it is handed a const reference and must
// not change the level while describing it.
const bool kGameManagerStateFields =
    AddStateFields<GameManager>(StatePart::Play, [](const GameManager& gm, StateFields& out) {
        out.Add("state", static_cast<int>(gm.GameState()));
        out.Add("outcomeDecided", gm.IsOutcomeDecided());
        out.Add("successDecided", gm.IsSuccessDecided());
        out.Add("levelAdvanced", gm.IsLevelAdvanced());
        out.Add("failedPanelShown", gm.IsFailedPanelShown());
        out.Add("sequences", gm.RunningSequences());
        out.Add("currentFinishRopeNum", gm.currentFinishRopeNum);
        // The three maps are written separately because one attach can enter two of them, so none
        // can be worked out from the others.
        out.Add("rightSuckPosIndex_SuckDic", PairsText(gm.rightSuckPosIndex_SuckDic));
        out.Add("wrongSuckPosIndex_SuckDic", PairsText(gm.wrongSuckPosIndex_SuckDic));
        out.Add("wrongSuckPosIndex_SuckDic_other", PairsText(gm.wrongSuckPosIndex_SuckDic_other));
        // currSucker stays set after a release, so this names the last tool grabbed, not
        // necessarily one still under the finger. InputManager's moveTargetTrans below covers the
        // drag itself.
        out.Add("currSucker", PathOf(gm.currSucker.get()));
        out.Add("currentRope", PathOf(gm.currentRope.get()));
        out.Add("isNeedUpdateRopeLength", gm.isNeedUpdateRopeLength);
        out.Add("isNeedUpdateRopeLengthByOptionSelect", gm.isNeedUpdateRopeLengthByOptionSelect);
        out.Add("ropeLengthChangePara", gm.ropeLengthChangePara);
        out.Add("isUpdateHandRotateOrLength", gm.isUpdateHandRotateOrLength);
        out.Add("rotate_diao_para", gm.rotate_diao_para);
        out.Add("length_diao_para", gm.length_diao_para);
        out.Add("isGoOnFailedOption", gm.isGoOnFailedOption);
        out.Add("isCurrentOptionWrongRope", gm.isCurrentOptionWrongRope);
        out.Add("isStartSuccessOrFailCheck", gm.isStartSuccessOrFailCheck);
        out.Add("isNeedUpateRopeLengthBaseKuangziJiazi", gm.isNeedUpateRopeLengthBaseKuangziJiazi);
        out.Add("isInState_Step_2", gm.isInState_Step_2);
        out.Add("isCurrProgressSuccess", gm.isCurrProgressSuccess);
        out.Add("IsIsinfailState", gm.IsIsinfailState);
        out.Add("failReason", static_cast<int>(gm.failReason));
    });

const bool kInputManagerStateFields =
    AddStateFields<InputManager>(StatePart::Play, [](const InputManager& in, StateFields& out) {
        out.Add("isMouseDown", in.isMouseDown);
        // The input's own copy of the level state, updated by the state change event. It is added
        // beside the controller's state because the input acts on this copy.
        out.Add("gameState", in.gameState);
        out.Add("touchStartPos", in.touchStartPos);
        out.Add("moveTargetTrans", PathOf(in.moveTargetTrans.get()));
        out.Add("currentSuckerPosTrans", PathOf(in.currentSuckerPosTrans.get()));
        out.Add("currentOptionSelectTrans", PathOf(in.currentOptionSelectTrans.get()));
        out.Add("isNeedUpButton", in.isNeedUpButton);
    });

const bool kDiaoCarControlStateFields =
    AddStateFields<DiaoCarControl>(StatePart::Play, [](const DiaoCarControl& crane, StateFields& out) {
        // An unset part adds no field at all, unlike the path fields above, which add an empty
        // string. Two cranes wired differently therefore differ in their field names too.
        if (crane.rotateTrans) out.Add("rotateTrans.rotation", crane.rotateTrans->LocalRotation());
        const Transform* stages[] = {crane.trans_stage_1.get(), crane.trans_stage_2.get(), crane.trans_stage_3.get()};
        // Field names count from 1 to match the members: index 0 becomes "trans_stage_1.position".
        // The number stays with its stage even when an earlier one is unset.
        for (int i = 0; i < 3; ++i)
            if (stages[i]) out.Add("trans_stage_" + std::to_string(i + 1) + ".position", stages[i]->LocalPosition());
    });
const bool kJiaZiControlStateFields =
    AddStateFields<JiaZiControl>(StatePart::Play, [](const JiaZiControl& clamp, StateFields& out) {
        // Each side is tested on its own, so a clamp with one side set still reports that side.
        if (clamp.trans_left) out.Add("trans_left.rotation", clamp.trans_left->LocalRotation());
        if (clamp.tran_right) out.Add("tran_right.rotation", clamp.tran_right->LocalRotation());
    });
// No field function is passed here, so this line names no values of the component; the same holds
// for the other one-argument registrations below.
const bool kStepExpandStateFields = AddStateFields<StepExpand>(StatePart::Play);

const bool kOptionFloorStateFields = AddStateFields<OptionFloor>(StatePart::Play);
const bool kSuckerStateFields = AddStateFields<Sucker>(StatePart::Play);
const bool kRopeStateFields = AddStateFields<Rope>(StatePart::Play);
const bool kSuckerPosStateFields = AddStateFields<SuckerPos>(StatePart::Play);

const bool kHelpMagnetFuncStateFields =
    AddStateFields<HelpMagnetFunc>(StatePart::Play, [](const HelpMagnetFunc& magnet, StateFields& out) {
        std::string caught;
        // Paths keep the list's order, so the same objects caught in another order give a
        // different text. A null entry adds an empty path: A, null, B becomes "A", two spaces,
        // "B".
        for (const auto& item : magnet.garbageList) {
            if (!caught.empty()) caught += ' ';
            caught += PathOf(item.get());
        }
        // Added even when nothing was caught, so the field is present for every magnet.
        out.Add("garbageList", caught);
        out.Add("isCanColloison", magnet.isCanColloison);
    });
const bool kHelpCheckIsFailedStateFields =
    AddStateFields<HelpCheckIsFailed>(StatePart::Play, [](const HelpCheckIsFailed& check, StateFields& out) {
        // Whether the check is armed is the only value this component reports.
        out.Add("isNeedCheck", check.isNeedCheck);
    });
const bool kHelpGreenTarAndHideStateFields = AddStateFields<HelpGreenTarAndHide>(StatePart::Play);
const bool kHelpCheckIsInGroundStateFields = AddStateFields<HelpCheckIsInGround>(StatePart::Play);
const bool kHelpCollisionSuccessStateFields = AddStateFields<HelpCollisionSuccess>(StatePart::Play);
const bool kActiveWhenCollisionStateFields = AddStateFields<ActiveWhenCollision>(StatePart::Play);
const bool kAdjustHangParentStateFields = AddStateFields<AdjustHangParent>(StatePart::Play);
const bool kHazardKindStateFields = AddStateFields<HazardKind>(StatePart::Play);

}  // namespace
}  // namespace hoist
