/*
 * Moves the control desk in and out of view, plays the result of an attempt and dresses the desk
 * in a skin. Parts are mostly found by child index, so the order of children matters. OnCreated
 * records the rest positions of button, camera and mark, and later animations return to them. A
 * result runs from PlayRightWrongAni into the mark sequence, and for a wrong one into ShakeDesk as
 * well. Skins run from ChangeSkinBaseId through ChangeSkin to the two dressing helpers.
 */
#include "level/option_floor.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "level/input_manager.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/anim/tween.h"
#include "profile/audio_manager.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/resources_manager.h"

namespace hoist {

void OptionFloor::Describe(Fields<OptionFloor>& f) {
    f.Field("trans_wrong_right", &OptionFloor::trans_wrong_right)
        .Field("optionSelectTransList", &OptionFloor::optionSelectTransList)
        .Field("transParent_180", &OptionFloor::transParent_180)
        .Field("transParent_360", &OptionFloor::transParent_360)
        .Field("buttonTrans", &OptionFloor::buttonTrans);
    f.Method("PlayBtnUpDown", &OptionFloor::PlayBtnUpDown)
        .Method("SetCamera", &OptionFloor::SetCamera)
        .Method("PlaySucceddEffect", &OptionFloor::PlaySucceddEffect)
        .Method("PlayRightWrongAni", &OptionFloor::PlayRightWrongAni)
        .Method("ChangeSkinBaseId", &OptionFloor::ChangeSkinBaseId)
        .Method("ChangeSkin", &OptionFloor::ChangeSkin);
}
HOIST_COMPONENT(OptionFloor)

void OptionFloor::OnCreated() {
    if (buttonTrans) ori_btn_pos = buttonTrans->LocalPosition();
    if (transform().ChildCount() > 1) ori_camera_pos_ = transform().GetChild(1)->LocalPosition();
    if (trans_wrong_right) ori_mark_pos_ = trans_wrong_right->LocalPosition();
}

Transform* OptionFloor::Desk() const {
    return transform().ChildCount() > 0 ? transform().GetChild(0) : nullptr;
}

Camera* OptionFloor::OptionCamera() const {
    if (transform().ChildCount() < 2) return nullptr;
    return transform().GetChild(1)->gameObject().GetComponentInChildren<Camera>(true);
}

Transform* OptionFloor::SuccessEffect() const {
    if (transform().ChildCount() < 2) return nullptr;
    Transform* cam = transform().GetChild(1);
    return cam->ChildCount() > 0 ? cam->GetChild(0) : nullptr;
}

void OptionFloor::UpDownOptionFloor(bool isUp, bool isNeedAni) {
    Transform* desk = Desk();
    if (!desk) {
        log::Error(gameObject().Path() + ": OptionFloor has no desk (child 0)");
        return;
    }
    // Button presses and earlier moves may still run; the newest move wins.
    tween::Kill(*desk);
    // Rising has an absolute goal, local zero, so it undoes a lowering of either size; both
    // lowerings are relative to where the desk is now. The instant one takes a desk at local y 0
    // to -5, and the next rise brings it back to 0.
    if (isUp)
        tween::LocalMove(*desk, Vec3::Zero(), kRiseSeconds);
    else if (isNeedAni)
        tween::MoveBy(*desk, Vec3{0, -kTweenDrop, 0}, kRiseSeconds);
    else
        desk->SetLocalPosition(desk->LocalPosition() - Vec3{0, kInstantDrop, 0});
}

void OptionFloor::PlayBtnUpDown(bool isUp) {
    if (!buttonTrans) return;
    // The rise goes to the recorded position and not up by 0.06, so a press cut short does not
    // change the height it aims for.
    if (isUp)
        tween::LocalMove(*buttonTrans, ori_btn_pos, kButtonSeconds);
    else
        tween::LocalMoveBy(*buttonTrans, Vec3{0, -kButtonTravel, 0}, kButtonSeconds);
}

int OptionFloor::GetOptionIndex(Transform* trans_optionSelect) const {
    // Without this test a null argument would match the first empty entry of the list.
    if (!trans_optionSelect) return -1;
    for (std::size_t i = 0; i < optionSelectTransList.size(); ++i)
        if (optionSelectTransList[i].get() == trans_optionSelect) return static_cast<int>(i);
    return -1;
}

void OptionFloor::SetCamera() {
    InputManager* input = InputManager::Instance();
    if (!input) {
        log::Warning("OptionFloor: no InputManager to hand the option floor camera to");
        return;
    }
    Camera* cam = OptionCamera();
    if (!cam) log::Error(gameObject().Path() + ": OptionFloor child 1 carries no Camera");
    input->SetCameraOption(cam);
}

void OptionFloor::PlaySucceddEffect() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySoundEffect_Coomon(SoundEffects::SuccessDlower, 1);
    if (Transform* effect = SuccessEffect()) effect->gameObject().SetActive(true);
}

void OptionFloor::PlayRightWrongAni(bool isRight) {
    AudioManager* audio = AudioManager::Instance();
    if (audio) audio->PlayShake(HapticTypes::HeavyImpact);
    StartSequence(WaitPlayWrong_RightAni(isRight));
    if (!isRight && audio) audio->PlaySoundEffect_Coomon(SoundEffects::Failure, 0.6f);
    if (!isRight) ShakeDesk();
}

void OptionFloor::ShakeDesk() {
    if (transform().ChildCount() < 2) return;
    Transform& cam = *transform().GetChild(1);
    // An earlier shake is stopped first, or two would write the same position. The rest point is
    // the recorded one and not the current one, so a shake started during another does not shift
    // the camera for good.
    tween::Kill(cam);
    // The desk's camera trembles, dying away, and comes to rest where it was: a fixed pattern,
    // so a replay shakes the same way every time.
    const Vec3 rest = ori_camera_pos_;
    auto amount = std::make_shared<float>(1.0f);
    tween::Float([amount] { return *amount; },
                 [&cam, rest, amount](float a) {
                     *amount = a;
                     // The factor a falls from 1 to 0 and scales both offsets, so the last step
                     // lands exactly on rest. At a = 0.5 the phase is 0.175, giving offsets of
                     // about -0.019 in x and -0.036 in y.
                     const float phase = (1 - a) * kShakeSeconds;
                     cam.SetLocalPosition(rest + Vec3{std::sin(phase * 70) * kShakeTravel * a,
                                                      std::cos(phase * 53) * kShakeTravel * 0.6f * a, 0});
                 },
                 0, kShakeSeconds, &cam);
}

void OptionFloor::PlaceMark() {
    if (!trans_wrong_right) return;
    Transform& mark = *trans_wrong_right;
    // Starting from the recorded position on each call keeps the shift below from adding up.
    mark.SetLocalPosition(ori_mark_pos_);
    // A raised desk sits at local zero, which is this object's own position, so the difference is
    // how far the desk is from there. For a desk 3 units down it is 3 units up, cancelling the
    // drop; a mark outside the desk needs no shift.
    if (Transform* desk = Desk(); desk && mark.IsChildOf(desk))
        mark.SetPosition(mark.Position() + (transform().Position() - desk->Position()));
}

Co OptionFloor::WaitPlayWrong_RightAni(bool isRight) {
    if (!trans_wrong_right) co_return;
    Transform& mark = *trans_wrong_right;
    // The mark shows where the raised desk would hold it, for as long as it shows: a result that
    // comes while the desk is lowered or going down (a crane load put down into the sea) still
    // shows its cross in the desk's view.
    PlaceMark();
    Ref<OptionFloor> self(this);
    // The tween serves only as a repeated call while the mark shows: its value is ignored, and
    // self keeps it from touching a destroyed floor.
    tween::Float([] { return 0.0f; }, [self](float) { if (self) self->PlaceMark(); }, 1, kMarkSeconds, this);
    if (mark.ChildCount() > 0) mark.GetChild(0)->gameObject().SetActive(!isRight);
    if (mark.ChildCount() > 1) mark.GetChild(1)->gameObject().SetActive(isRight);
    mark.SetLocalScale(0);
    // The mark grows to 1.2 by 0.3 s, settles to 1.0 by 0.45 s, holds until 0.6 s and is gone at
    // 0.9 s. That total is kMarkSeconds, so change these times together. The mark is tested again
    // after each wait because it may be destroyed meanwhile.
    tween::Scale(mark, 1.2f, 0.3f);
    co_await WaitSeconds(0.3f);
    if (!trans_wrong_right) co_return;
    tween::Scale(*trans_wrong_right, 1.0f, 0.15f);
    co_await WaitSeconds(0.3f);
    if (!trans_wrong_right) co_return;
    tween::Scale(*trans_wrong_right, 0.0f, 0.3f);
}

// [SECTION] Skins

void OptionFloor::ChangeSkinBaseId() {
    GameData* data = GameData::Instance();
    if (!data) {
        log::Warning("OptionFloor: no profile; the desk keeps its look");
        return;
    }
    const SkinData* row = DataManager::m_SkinDataManager.GetData(1, data->currentClothId);
    if (!row) {
        // The stored id stays as it is; only the look is left alone.
        log::Warning("OptionFloor: currentClothId " + std::to_string(data->currentClothId) +
                     " names no skin row; the desk keeps its look");
        return;
    }
    // The stored cloth id only picks the table row; the number used in template names comes from
    // that row and may differ from the id.
    ChangeSkin(row->PrefabName());
}

void OptionFloor::ChangeSkin(int id) {
    if (id == 0) return;
    std::string n = std::to_string(id);
    // The crane layout wins when it is active in the scene, and the rope levers are then left
    // alone. For id 3 it uses GZT_3, CZG_360_3 and Button_3; otherwise the stand takes GZT_3 and
    // children 1 to 3 take CZG_3_R, CZG_3_Y and CZG_3_B.
    if (transParent_360 && transParent_360->gameObject().ActiveInHierarchy()) {
        DressStand(transParent_360.get(), id);
        if (transParent_360->ChildCount() > 1) DressParts("CZG_360_" + n, transParent_360->GetChild(1));
        if (buttonTrans && buttonTrans->Parent()) DressParts("Button_" + n, buttonTrans->Parent());
        return;
    }
    if (!transParent_180) return;
    DressStand(transParent_180.get(), id);
    static const char* const kSuffix[] = {"_R", "_Y", "_B"};
    for (int i = 0; i < 3; ++i)
        if (transParent_180->ChildCount() > i + 1)
            DressParts("CZG_" + n + kSuffix[i], transParent_180->GetChild(i + 1));
}

void OptionFloor::DressStand(Transform* layout, int id) {
    if (!layout || layout->ChildCount() == 0) return;
    Transform* stand = layout->GetChild(0);
    // Hidden first: a missing template leaves no stand rather than two.
    if (auto* renderer = stand->gameObject().GetComponent<MeshRenderer>()) renderer->SetEnabled(false);
    GameObject* proto = ResourcesManager::Instance().GetPrefab("GZT_" + std::to_string(id));
    if (!proto) return;
    // The copy becomes a child of the stand, which is why only the stand's renderer is switched
    // off: deactivating its object would hide the copy too.
    GameObject* copy = engine().Instantiate(*proto, stand);
    Transform& t = copy->transform();
    t.SetLocalPosition(Vec3::Zero());
    t.SetLocalScale(1);
    t.SetLocalRotation(Quat::Identity());
}

void OptionFloor::DressParts(const std::string& templateName, Transform* partsParent) {
    if (!partsParent) return;
    GameObject* proto = ResourcesManager::Instance().GetPrefab(templateName);
    if (!proto) return;
    // The emptied shell stays at the scene root, invisible.
    GameObject* shell = engine().Instantiate(*proto, nullptr);
    shell->transform().SetLocalScale(0);
    for (int part = 0; part < 2; ++part) {
        if (partsParent->ChildCount() <= part) break;
        Transform* target = partsParent->GetChild(part);
        // Checked before the original is hidden, so a part for which the template has no look left
        // keeps its own.
        if (shell->transform().ChildCount() == 0) {
            log::Warning("Prefab/" + templateName + ": no part for " + target->gameObject().Path() +
                         " (a lever or button template needs two children)");
            break;
        }
        if (auto* renderer = target->gameObject().GetComponent<MeshRenderer>()) renderer->SetEnabled(false);
        // Index 0 is right on both passes: moving a look out of the shell makes the next one its
        // first child.
        Transform* look = shell->transform().GetChild(0);
        look->SetParent(target, false);
        look->SetLocalPosition(Vec3::Zero());
        look->SetLocalScale(1);
        look->SetLocalRotation(Quat::Identity());
    }
}

}  // namespace hoist
