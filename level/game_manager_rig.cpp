// The rope rig side of the level controller: grabbing, dropping and attaching tools, the
// attachment maps, snapshots and restores.

#include <algorithm>

#include "level/game_manager.h"
#include "level/rope_rig.h"
#include "platform/audio/haptics.h"
#include "platform/core/log.h"
#include "platform/anim/tween.h"
#include "profile/audio_manager.h"
#include "props/player_control.h"

namespace hoist {

// The index found here is the key of the whole rig: the same number picks the tool's rope, cursor,
// slack and starting position in the parallel lists, so those lists must keep one order. A null or
// unlisted transform gives -1, which callers have to test before they index with it.
int GameManager::IndexOfSucker(const Transform* sucker) const {
    if (!sucker) return -1;
    for (std::size_t i = 0; i < suckerTransList.size(); ++i)
        if (suckerTransList[i].get() == sucker) return static_cast<int>(i);
    return -1;
}

// Out of range and an empty slot both come back as null, so a caller needs only one test.
SimRopeCursor* GameManager::CursorAt(int index) const {
    if (index < 0 || index >= static_cast<int>(ropeCursorList.size())) return nullptr;
    return ropeCursorList[index].get();
}

void GameManager::SetRopeLength(int index, float length) {
    // A rope without a cursor keeps its slot empty; writes to it are skipped.
    if (SimRopeCursor* cursor = CursorAt(index)) cursor->ChangeLength(length);
}

namespace {
void SetKinematic(Transform& t, bool kinematic) {
    if (auto* body = t.gameObject().GetComponent<Rigidbody>()) body->isKinematic = kinematic;
}
void SetParticlesFollow(Transform& t, bool follow) {
    if (auto* adapter = t.gameObject().GetComponent<SimRopeBodyAdapter>()) adapter->kinematicForParticles = follow;
}
// A FixedJoint on a tool is what marks it as attached: AttachRopeSuckerToTargetPos adds it and a
// new grab destroys it.
bool HasJoint(const Transform& t) { return t.gameObject().GetComponent<FixedJoint>() != nullptr; }
}  // namespace

// Grabs suckerTrans when isNeedUpdate is true. Otherwise it releases the tool held in currSucker,
// and suckerTrans is not read. isNeedResetCheck matters only for a release: it allows the tool to
// travel back to its stored position.
void GameManager::SetCurrentRopeAndSucker(bool isNeedUpdate, Transform* suckerTrans, bool isNeedResetCheck) {
    if (!isAleadySetLength && ropeRootPointTrans) {
        // The slack each rope has now is kept however far its tool is dragged later.
        isAleadySetLength = true;
        // Zero-filled first, so a rope with no tool counts as having no slack. A rope of rest
        // length 5 whose tool is 4 from the root stores 1.
        lengthOffsetList.assign(ropeList.size(), 0);
        for (std::size_t i = 0; i < ropeList.size() && i < suckerTransList.size(); ++i)
            if (ropeList[i] && suckerTransList[i])
                lengthOffsetList[i] = ropeList[i]->RestLength() -
                                      Vec3::Distance(suckerTransList[i]->Position(), ropeRootPointTrans->Position());
    }

    // currSucker is kept after a release, because OnCompleteResetSucker still needs it when the
    // tween ends.
    if (!isNeedUpdate) {
        isNeedUpdateRopeLength = false;
        if (currSucker) {
            SetParticlesFollow(*currSucker, false);
            if (!isPlane) SetKinematic(*currSucker, false);
        }
        const int s = IndexOfSucker(currSucker.get());
        // InputManager passes isNeedResetCheck as false after an attach, so a tool on its target
        // point is not pulled back. The index test also covers a snapshot that StoreCarInfo has
        // not filled yet.
        if (isNeedResetLengthWhenReleaseSucker && isNeedResetCheck && currSucker && s >= 0 &&
            s < static_cast<int>(suckerPosList_init.size())) {
            // Takes back the loose state set just above: during the trip the tween moves the tool,
            // so its body is kinematic and the rope length keeps being updated.
            isNeedUpdateRopeLength = true;
            SetParticlesFollow(*currSucker, true);
            SetKinematic(*currSucker, true);
            tween::Move(*currSucker, suckerPosList_init[s], time_resetRopeLength)
                .SetOwner(this)
                .OnComplete([this] { OnCompleteResetSucker(); });
        }
        return;
    }

    const int s = IndexOfSucker(suckerTrans);
    if (s < 0) {
        isNeedUpdateRopeLength = false;
        return;
    }
    // Must run before currSucker is overwritten, since this is the last use of the previous tool.
    // Only an attached one is frozen; grabbing the same tool again skips this.
    if (currSucker && currSucker.get() != suckerTrans && HasJoint(*currSucker)) SetKinematic(*currSucker, true);

    currSucker = Ref<Transform>(suckerTrans);
    // A tool caught on its way back still has a running tween, which would fight the drag over its
    // position.
    engine().Service<TweenService>().Kill(*suckerTrans, false);
    // Rope, cursor and slack each have a fallback (none, none, 0), so a tool beyond the end of a
    // shorter list can still be dragged.
    currentRope = s < static_cast<int>(ropeList.size()) ? ropeList[s] : Ref<SimRope>();
    currentRopeCursor = Ref<SimRopeCursor>(CursorAt(s));
    currentOffsetLength = s < static_cast<int>(lengthOffsetList.size()) ? lengthOffsetList[s] : 0;
    isNeedUpdateRopeLength = true;
    SetParticlesFollow(*suckerTrans, true);
    SetKinematic(*suckerTrans, true);

    if (HasJoint(*suckerTrans)) {
        for (FixedJoint* joint : suckerTrans->gameObject().GetComponents<FixedJoint>())
            engine().DestroyImmediate(joint);
        // Counted once per tool, however many joints were destroyed, to mirror the single
        // increment in AttachRopeSuckerToTargetPos.
        --currentFinishRopeNum;
        RemoveIndexFromWrongDic(s);
    }
}

void GameManager::OnCompleteResetSucker() {
    isNeedUpdateRopeLength = false;
    // Without this flag the tool stays kinematic at its stored position after the trip.
    if (isNeedResetWithKinimicFalse && currSucker) {
        SetParticlesFollow(*currSucker, false);
        SetKinematic(*currSucker, false);
    }
}

// Fixes the held tool to the car at the given point. The point is hidden even when no tool is
// held; RemoveIndexFromWrongDic shows it again when the tool is next grabbed.
void GameManager::AttachRopeSuckerToTargetPos(Transform* trans_suckerPos) {
    if (!trans_suckerPos) return;
    trans_suckerPos->gameObject().SetActive(false);
    if (currSucker) {
        Transform& tool = *currSucker;
        // The pose comes before the joint, because a fixed joint holds the bodies in the relative
        // pose they have when joined.
        tool.SetPositionAndRotation(trans_suckerPos->Position(), trans_suckerPos->Rotation());
        SetParticlesFollow(tool, false);
        SetKinematic(tool, false);
        FixedJoint* joint = tool.gameObject().AddComponent<FixedJoint>();
        joint->connectedBody = car_rigi;
        ++currentFinishRopeNum;
        int point = -1;
        for (std::size_t i = 0; i < suckerPosTransList.size(); ++i)
            if (suckerPosTransList[i].get() == trans_suckerPos) point = static_cast<int>(i);
        CheckIsTheWrongSuckerToDic(point, &tool);
        // Needs the count raised above: with 4 ropes, the fourth attach makes 4 == 4 and moves the
        // level on.
        if (JudgeIsCompleteAllRope()) TriggerClickNext();
        if (AudioManager* audio = AudioManager::Instance()) {
            audio->PlaySoundEffect_Coomon(SoundEffects::XiShang1, 0.5f);
            audio->PlayShake(HapticTypes::LightImpact);
        }
    }
    // Measured after the tool has snapped to the point, so the length fits its final place. With
    // slack 1, distance 6 and adjustment 0.5 the rope becomes 7.5.
    if (currentRopeCursor && currSucker && ropeRootPointTrans)
        currentRopeCursor->ChangeLength(currentOffsetLength +
                                        Vec3::Distance(currSucker->Position(), ropeRootPointTrans->Position()) +
                                        ropeLegnthAdjust);
}

// Files the pair under the point's index; a later tool on the same point overwrites the earlier
// one. A point in neither wrong group goes only to the right map, and a point in both groups goes
// to both wrong maps.
void GameManager::CheckIsTheWrongSuckerToDic(int suckerPosIndex, Transform* suckerTrans) {
    const int s = IndexOfSucker(suckerTrans);
    auto contains = [](const std::vector<int>& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); };
    if (contains(wrong_index_list, suckerPosIndex)) wrongSuckPosIndex_SuckDic[suckerPosIndex] = s;
    // Independently of the first check: a point of the first wrong group that is not in the
    // second is also counted as right.
    if (contains(wrong_index_list_other, suckerPosIndex))
        wrongSuckPosIndex_SuckDic_other[suckerPosIndex] = s;
    else
        rightSuckPosIndex_SuckDic[suckerPosIndex] = s;
}

void GameManager::RemoveIndexFromWrongDic(int suckerIndex) {
    // All three maps are searched because one attach can write to two of them.
    for (auto* dic : {&wrongSuckPosIndex_SuckDic, &wrongSuckPosIndex_SuckDic_other, &rightSuckPosIndex_SuckDic}) {
        for (auto it = dic->begin(); it != dic->end(); ++it) {
            if (it->second != suckerIndex) continue;
            const int point = it->first;
            if (point >= 0 && point < static_cast<int>(suckerPosTransList.size()) && suckerPosTransList[point])
                suckerPosTransList[point]->gameObject().SetActive(true);
            // The erase invalidates the iterator, so the loop must stop here; at most one entry
            // per map is removed.
            dic->erase(it);
            break;
        }
    }
}

// More than a question: when the count matches, it also frees every tool's body and records
// offset_init_angle, so call it only when the level may really move on.
bool GameManager::JudgeIsCompleteAllRope() {
    if (currentFinishRopeNum != static_cast<int>(ropeList.size())) return false;
    for (const auto& tool : suckerTransList)
        if (tool) SetKinematic(*tool, false);
    offset_init_angle = GetOffsetInitValue();
    return true;
}

void GameManager::StoreCarInfo() {
    // Tools move to their base places before the snapshot below, so suckerPosList_init holds those
    // places. Lists of different sizes skip the move entirely.
    if (isNeedSetSuckerPosInit && suckerPosInitBaseTransList.size() == suckerTransList.size())
        for (std::size_t i = 0; i < suckerTransList.size(); ++i)
            if (suckerTransList[i] && suckerPosInitBaseTransList[i])
                suckerTransList[i]->SetPosition(suckerPosInitBaseTransList[i]->Position());
    if (car_rigi) {
        pos_car_init = car_rigi->transform().Position();
        rotate_car_init = car_rigi->transform().Rotation();
    }
    // A missing part still gets a placeholder, which keeps each snapshot index equal to its part
    // index. Clearing first lets the snapshot be taken again.
    auto store = [](const std::vector<Ref<Transform>>& parts, std::vector<Vec3>& pos, std::vector<Quat>& rot) {
        pos.clear();
        rot.clear();
        for (const auto& part : parts) {
            pos.push_back(part ? part->Position() : Vec3());
            rot.push_back(part ? part->Rotation() : Quat::Identity());
        }
    };
    store(trans_wrongList, pos_wrong_list, rotate_wrong_list);
    store(other_trans_beDestroyed, pos_wrong_list_other, rotate_wrong_list_other);
    ropeLength_initList.clear();
    for (const auto& rope : ropeList) ropeLength_initList.push_back(rope ? rope->RestLength() : 0);
    suckerPosList_init.clear();
    for (const auto& tool : suckerTransList) suckerPosList_init.push_back(tool ? tool->Position() : Vec3());
    if (isKuangziOrGouZi && playerControl) {
        pos_player_init_KuangziJiazi = playerControl->transform().Position();
        rotate_player_init_kuangziJiazi = playerControl->transform().EulerAngles();
    }
}

// Puts back the lengths and tool positions that StoreCarInfo saved. Entries without a snapshot
// keep their values, but their tools still become kinematic. Joints, the attached count and the
// maps are not changed.
void GameManager::ResetRopeLength() {
    for (std::size_t i = 0; i < ropeList.size(); ++i) {
        if (i < ropeLength_initList.size()) SetRopeLength(static_cast<int>(i), ropeLength_initList[i]);
        if (i < suckerTransList.size() && suckerTransList[i]) {
            if (i < suckerPosList_init.size()) suckerTransList[i]->SetPosition(suckerPosList_init[i]);
            SetKinematic(*suckerTransList[i], true);
        }
    }
}

// Scales the present rest length, not the stored one: 10 with a factor of 0.9 asks for 9. The
// snapshot is untouched, so ResetRopeLength can still undo it.
void GameManager::ReduceRopeLength(float lengthPara) {
    for (std::size_t i = 0; i < ropeList.size(); ++i)
        if (ropeList[i]) SetRopeLength(static_cast<int>(i), ropeList[i]->RestLength() * lengthPara);
}

// Destroys the joints only; currentFinishRopeNum and the attachment maps keep their values.
// isKinemic is read only when isNeedForceChangeRigiState is set.
void GameManager::ReleaseSuckerObs(bool isNeedForceChangeRigiState, bool isKinemic) {
    for (const auto& tool : suckerTransList) {
        if (!tool) continue;
        for (FixedJoint* joint : tool->gameObject().GetComponents<FixedJoint>()) engine().DestroyImmediate(joint);
        if (isNeedForceChangeRigiState) SetKinematic(*tool, isKinemic);
    }
}

}  // namespace hoist
