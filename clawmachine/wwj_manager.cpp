/*
 * Steers the claw's carriage, plays the timed grab and spawns the balls. The lever's values are
 * stored and applied once per frame while steering is on; the put-down button switches steering
 * off and starts WaitPlayWWJProcess, which owns the carriage until it ends. That sequence
 * announces its result through SetGameState: Success after a catch, OptionFloor after a miss.
 * _stateType is also the lock on the button, since a press counts only in OptionFloor. Raising the
 * option floor is what sets that state and switches the ball detector on, so it has to come before
 * a press.
 */
#include "clawmachine/wwj_manager.h"

#include <algorithm>

#include "level/option_floor.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/anim/tween.h"
#include "profile/audio_manager.h"

// Sections: [SECTION] Description, [SECTION] Start, [SECTION] Steering, [SECTION] Option floor,
//           [SECTION] Grab sequence, [SECTION] Balls.

namespace hoist {

using StateType = WWJManager::StateType;

// [SECTION] Description

void WWJManager::Describe(Fields<WWJManager>& f) {
    f.Field("trans_point_start", &WWJManager::trans_point_start)
        .Field("trans_point_start_another", &WWJManager::trans_point_start_another)
        .Field("trans_wwj_tarPos", &WWJManager::trans_wwj_tarPos)
        .Field("trans_moveTrans", &WWJManager::trans_moveTrans)
        .Field("moveSpeed", &WWJManager::moveSpeed)
        .Field("trans_ballTargetPoint", &WWJManager::trans_ballTargetPoint)
        .Field("trans_camera_0", &WWJManager::trans_camera_0)
        .Field("trans_camera_1", &WWJManager::trans_camera_1)
        .Field("commonBallList", &WWJManager::commonBallList)
        .Field("tans_perfectBall", &WWJManager::tans_perfectBall)
        .Field("trans_giftBox", &WWJManager::trans_giftBox)
        .Field("bornBallNum", &WWJManager::bornBallNum)
        .Field("option_beifen", &WWJManager::option_beifen)
        .Field("trans_obstacle", &WWJManager::trans_obstacle);
    f.Method("OnClickBtn", &WWJManager::OnClickBtn)
        .Method("OnReleaseBtn", &WWJManager::OnReleaseBtn)
        .Method("BornBall", &WWJManager::BornBall)
        .Method("Born2Ball", &WWJManager::Born2Ball)
        .Method("SuitScreen", &WWJManager::SuitScreen);
}
HOIST_COMPONENT(WWJManager)

void WWJManager::SetGameState(StateType state) {
    // Stored before the event is raised, so a listener that asks GameState() already gets the new
    // value.
    _stateType = state;
    GameStateChangeEvent.Invoke(state);
}

// [SECTION] Start

void WWJManager::OnFirstFrame() {
    // The spawn container is taken from the gift box template's parent and must be known before
    // WaitBornBall starts, because that sequence ends at once without it.
    if (trans_giftBox) ballBornStartTrans = trans_giftBox->Parent();
    _audioManager = AudioManager::Instance();
    if (trans_point_start && trans_point_start_another) {
        const Vec3 a = trans_point_start->Position(), b = trans_point_start_another->Position();
        // The x bounds hold world z and the z bounds hold world x. InsideRectangle reads them in
        // the same crossed way, so the two places have to change together.
        x_min = a.z;
        x_max = b.z;
        z_min = a.x;
        z_max = b.x;
    } else {
        log::Error(gameObject().Path() + ": WWJManager needs trans_point_start and trans_point_start_another");
    }
    checkWWJ_Instace = CheckWWJ::Instance();
    if (!checkWWJ_Instace) log::Error(gameObject().Path() + ": the claw-machine scene has no CheckWWJ");
    SuitScreen();
    if (commonBallList.size() < 3)
        log::Error(gameObject().Path() + ": WWJManager.commonBallList needs three ball templates, has " +
                   std::to_string(commonBallList.size()));
    StartSequence("WaitBornBall", WaitBornBall());
    changeSkin(false);
    StartSequence("WaitHideInitObstacle", WaitHideInitObstacle());
    // The detector stays off while the heap falls in; UpDownOptionFloor switches it on when the
    // floor is raised.
    if (CheckWWJ* check = checkWWJ_Instace.get()) check->CheckControll(false);
}

void WWJManager::SuitScreen() {
    const Device& device = engine().device();
    const float r = static_cast<float>(device.screenHeight) / static_cast<float>(std::max(1, device.screenWidth));
    // Screens up to the base aspect keep the camera where the scene put it. Taller ones move it
    // along the line between the two markers: 1080x2160 has r = 2.0, so it goes (2.0 - 1.78) /
    // 0.38666677, about 0.57 of the way. The fraction has no upper limit, so a screen taller than
    // 2.1667 carries the camera past the second marker.
    if (r <= kAspectBase) return;
    Camera* cam = Camera::Main();
    if (!cam || !trans_camera_0 || !trans_camera_1) return;
    const Vec3 p0 = trans_camera_0->Position(), p1 = trans_camera_1->Position();
    cam->transform().SetPosition(p0 + (p1 - p0) * ((r - kAspectBase) / kAspectSpan));
}

Co WWJManager::WaitHideInitObstacle() {
    co_await WaitSeconds(3);
    if (trans_obstacle) trans_obstacle->gameObject().SetActive(false);
}

// [SECTION] Steering

void WWJManager::CalculateOptionRopeChangePara_Kunagzi_JiaZi_DiaoCar(float roateValue, float lengValue) {
    rotate_diao_para = roateValue;
    length_diao_para = lengValue;
}

void WWJManager::SetCurrentOptionSelectState(bool isNeedUpdateLengthByOption, Transform* /*trans_optionSelect*/) {
    isUpdateHandRotateOrLength = isNeedUpdateLengthByOption;
}

void WWJManager::OnFrame() {
    if (isUpdateHandRotateOrLength) MoveWWJ(engine().time().deltaTime);
}

void WWJManager::SteeringAxes(Vec3& right, Vec3& away) const {
    // The cabinet as the player sees it: the main camera's right and its forward laid flat.
    right = {1, 0, 0};
    away = {0, 0, 1};
    const Camera* cam = Camera::Main();
    if (!cam) return;
    const Transform& view = cam->transform();
    Vec3 r = view.Right(), f = view.Forward();
    r.y = 0;
    f.y = 0;
    // A camera looking straight down has no flat forward: its up points away from the player.
    if (f.SqrLength() < 1e-6f) {
        f = view.Up();
        f.y = 0;
    }
    // A direction too short to normalise leaves the world x and z axes set at the top in force, so
    // the lever still works.
    if (r.SqrLength() < 1e-6f || f.SqrLength() < 1e-6f) return;
    right = r.Normalized();
    away = f.Normalized();
}

void WWJManager::MoveWWJ(float dt) {
    Transform* carriage = trans_moveTrans.get();
    if (!carriage) return;
    // The lever's sideways tilt moves the claw sideways on screen and its forward tilt moves it
    // away from the player, whichever way the camera faces the cabinet.
    Vec3 right, away;
    SteeringAxes(right, away);
    // Scaled by frame time, so the speed does not depend on the frame rate: a sideways deflection
    // of 0.5 at moveSpeed 2 and dt 0.02 moves the carriage 0.02 units.
    const Vec3 p = carriage->Position() + (right * rotate_diao_para + away * length_diao_para) * (dt * moveSpeed);
    carriage->SetPosition(InsideRectangle(p));
}

// std::clamp needs a low bound that is not above the high one, hence the min and max: markers at z
// 3 and z -1 give the range -1..3. The grab sequence also uses this to find the way back from the
// chute.
Vec3 WWJManager::InsideRectangle(Vec3 p) const {
    // The rectangle of the two corner markers, whichever corner each one marks.
    p.z = std::clamp(p.z, std::min(x_min, x_max), std::max(x_min, x_max));
    p.x = std::clamp(p.x, std::min(z_min, z_max), std::max(z_min, z_max));
    return p;
}

// [SECTION] Option floor

Transform* WWJManager::OptionFloorTrans() const {
    OptionFloor* floor = OptionFloor::Instance();
    return floor ? &floor->transform() : nullptr;
}

// isUp takes precedence over tweened. Raising goes to an absolute place, local zero, and so undoes
// a drop of either size, while lowering is relative to where the part is, so two drops in a row
// add up. Raising switches the detector and the state even when there is no part to move.
void WWJManager::UpDownOptionFloor(bool isUp, bool tweened, Transform* trans) {
    Transform* part = trans ? trans->GetChild(0) : nullptr;
    if (isUp) {
        if (CheckWWJ* check = checkWWJ_Instace.get()) check->CheckControll(true);
        SetGameState(StateType::OptionFloor);
        if (part) tween::LocalMove(*part, Vec3{0, 0, 0}, OptionFloor::kRiseSeconds).SetOwner(this);
    } else if (tweened) {
        if (part) tween::MoveBy(*part, Vec3{0, -OptionFloor::kTweenDrop, 0}, OptionFloor::kRiseSeconds).SetOwner(this);
    } else if (part) {
        part->SetLocalPosition(part->LocalPosition() + Vec3{0, -OptionFloor::kInstantDrop, 0});
    }
    if (!part) log::Warning("WWJManager: no option floor to move");
}

void WWJManager::OnReleaseBtn() {
    if (OptionFloor* floor = OptionFloor::Instance()) floor->PlayBtnUpDown(true);
}

void WWJManager::changeSkin(bool isNeedNew) {
    if (!isNeedNew) {
        if (OptionFloor* floor = OptionFloor::Instance()) floor->ChangeSkinBaseId();
        return;
    }
    if (!option_beifen) {
        // Without a spare floor the one in place is re-dressed instead.
        log::Warning(gameObject().Path() + ": WWJManager has no option_beifen; the option floor is re-dressed in place");
        if (OptionFloor* floor = OptionFloor::Instance()) floor->ChangeSkinBaseId();
        return;
    }
    // The old floor goes first; the spare one appears 0.3 s later and is dressed 0.2 s after that,
    // so the replacement takes about half a second.
    if (OptionFloor* floor = OptionFloor::Instance()) engine().Destroy(&floor->gameObject());
    StartSequence("WaitShowNewOption", WaitShowNewOption());
}

Co WWJManager::WaitShowNewOption() {
    co_await WaitSeconds(0.3);
    if (!option_beifen) co_return;
    option_beifen->gameObject().SetActive(true);
    // The spare floor starts out lowered, at once and without a tween, so that the next raise
    // brings it up to local zero.
    UpDownOptionFloor(false, false, option_beifen.get());
    co_await WaitSeconds(0.2);
    // The floor is looked up after the waits and not carried over from before them, because the
    // one in place earlier has been destroyed.
    if (OptionFloor* floor = OptionFloor::Instance()) floor->ChangeSkinBaseId();
}

// [SECTION] Grab sequence

Transform* WWJManager::Claw() const { return trans_ballTargetPoint ? trans_ballTargetPoint->Parent() : nullptr; }

void WWJManager::SetClawKinematic(bool kinematic) {
    Transform* claw = Claw();
    if (!claw) return;
    if (auto* body = claw->gameObject().GetComponent<Rigidbody>()) body->isKinematic = kinematic;
}

void WWJManager::CloseFingers(Transform& claw) {
    // Fingers 0 and 2 turn about z, fingers 1 and 3 about x, with opposite signs within each pair.
    // The order of the claw's children therefore decides whether a finger closes inwards.
    static const Vec3 kClosed[4] = {{0, 0, kFingerAngle}, {kFingerAngle, 0, 0}, {0, 0, -kFingerAngle}, {-kFingerAngle, 0, 0}};
    for (int i = 0; i < 4; ++i)
        if (Transform* finger = claw.GetChild(i)) tween::LocalRotate(*finger, kClosed[i], kFingerClose).SetOwner(this);
}

// Opening turns to local rotation zero, not to a remembered pose, so zero has to be the open pose
// of each finger.
void WWJManager::OpenFingers(Transform& claw) {
    for (int i = 0; i < 4; ++i)
        if (Transform* finger = claw.GetChild(i)) tween::LocalRotate(*finger, Vec3{0, 0, 0}, kFingerOpen).SetOwner(this);
}

void WWJManager::OnClickBtn() {
    // One drop per raised floor: a second press while the claw works is ignored.
    if (_stateType != StateType::OptionFloor) {
        log::Info("WWJManager: the claw is busy; button press ignored");
        return;
    }
    // Checked before the state changes: a press turned down here leaves the machine in
    // OptionFloor, so the button still answers.
    if (!trans_ballTargetPoint || !Claw() || !trans_moveTrans) {
        log::Error(gameObject().Path() + ": WWJManager needs trans_ballTargetPoint (under the claw) and trans_moveTrans");
        return;
    }
    if (AudioManager* audio = AudioManager::Instance()) {
        audio->PlaySoundEffect_Coomon(SoundEffects::ClickBtn, 1);
        audio->PlayShake(HapticTypes::LightImpact);
    }
    // Steering has to stop first, or MoveWWJ would go on setting the carriage's position every
    // frame against the tweens of the grab.
    isUpdateHandRotateOrLength = false;
    SetGameState(StateType::PutDown);
    StartSequence("WaitPlayWWJProcess", WaitPlayWWJProcess());
    UpDownOptionFloor(false, true, OptionFloorTrans());
}

// Plays one drop as a chain of tweens, each followed by a wait as long as the tween, so a changed
// duration must change in both. A catch takes 5.3 s plus the travel time to the chute; a miss
// takes 2.8 s.
Co WWJManager::WaitPlayWWJProcess() {
    Transform* claw = Claw();
    Transform* carriage = trans_moveTrans.get();
    if (!claw || !carriage) co_return;
    CheckWWJ* check = checkWWJ_Instace.get();
    // Read before CheckControll(false) below, which resets the choice.
    Collider* caught = check ? check->CurrentCollider() : nullptr;
    if (caught) {
        if (OptionFloor* floor = OptionFloor::Instance()) floor->PlayBtnUpDown(false);
        check->CheckControll(false);
        Ref<Transform> ball(&caught->transform());
        // The claw is moved so that its grab point, not its own origin, lands on the ball. With
        // the claw at y 6, the grab point at y 5 and the ball at y 2, offset_h is 3 and the claw
        // goes to y 3; the carriage sinks by the same 3 and lines up with the ball in x and z.
        const float offset_h = trans_ballTargetPoint->Position().y - ball->Position().y;
        const Vec3 clawTo = ball->Position() + (claw->Position() - trans_ballTargetPoint->Position());
        const Vec3 c = carriage->Position();
        tween::Move(*claw, clawTo, kAniTime).SetOwner(this);
        tween::Move(*carriage, Vec3{ball->Position().x, c.y - offset_h, ball->Position().z}, kAniTime).SetOwner(this);
        SetClawKinematic(true);
        // The body goes at once, so physics cannot pull or push the ball out of place while the
        // claw closes and carries it. A new one is added on release.
        if (auto* body = ball->gameObject().GetComponent<Rigidbody>()) engine().DestroyImmediate(body);
        co_await WaitSeconds(kAniTime);

        // The ball is held by a reference and tested again after the waits, since it may have been
        // destroyed in the meantime.
        if (ball) ball->SetParent(claw, true);
        CloseFingers(*claw);
        co_await WaitSeconds(kFingerClose);

        if (ball)
            if (auto* wwjBall = ball->gameObject().GetComponent<WWJBall>()) {
                wwjBall->SetIsShowOutLine(false);
                currentBall_ = wwjBall;
                wwjBall->HidePop();
            }
        tween::MoveBy(*claw, Vec3{0, offset_h, 0}, kAniTime).SetOwner(this);
        tween::MoveBy(*carriage, Vec3{0, offset_h, 0}, kAniTime).SetOwner(this);
        co_await WaitSeconds(kAniTime);

        SetClawKinematic(false);
        const Vec3 chute = trans_wwj_tarPos ? trans_wwj_tarPos->Position() : carriage->Position();
        // The distance serves as the duration, which gives one unit per second: for d = 3 the
        // carriage travels 3 s and the sequence waits 4, leaving a second of rest before the
        // fingers open.
        const float d = Vec3::Distance(carriage->Position(), chute);
        if (d > 0) tween::Move(*carriage, chute, d).SetOwner(this);
        co_await WaitSeconds(d + 1);

        OpenFingers(*claw);
        co_await WaitSeconds(kFingerOpen);

        if (ball) {
            // Let go: the ball falls out of the claw into the chute.
            ball->SetParent(nullptr, true);
            if (!ball->gameObject().GetComponent<Rigidbody>()) ball->gameObject().AddComponent<Rigidbody>();
        }
        // While the ball drops the carriage goes back over the cabinet, so the next play starts
        // from inside the rectangle and the lever moves it from there.
        const Vec3 back = InsideRectangle(carriage->Position());
        const float home = Vec3::Distance(carriage->Position(), back);
        // The way home also runs at one unit per second but is capped at the drop wait, so the
        // carriage has arrived before Success is raised: 0.8 units take 0.8 s, 4 units take 1.5 s.
        if (home > 0) tween::Move(*carriage, back, std::min(kDropWait, home)).SetOwner(this);
        co_await WaitSeconds(kDropWait);
        SetGameState(StateType::Success);
        co_return;
    }

    // Miss: a dip with nothing to take, at no cost.
    if (check) check->CheckControll(false);
    const float offset_h = 1;
    tween::MoveBy(*claw, Vec3{0, -offset_h, 0}, kAniTime).SetOwner(this);
    tween::MoveBy(*carriage, Vec3{0, -offset_h, 0}, kAniTime).SetOwner(this);
    SetClawKinematic(true);
    co_await WaitSeconds(kAniTime);
    CloseFingers(*claw);
    co_await WaitSeconds(kFingerClose);
    tween::MoveBy(*claw, Vec3{0, offset_h, 0}, kAniTime).SetOwner(this);
    tween::MoveBy(*carriage, Vec3{0, offset_h, 0}, kAniTime).SetOwner(this);
    co_await WaitSeconds(kAniTime);
    SetClawKinematic(false);
    OpenFingers(*claw);
    co_await WaitSeconds(kFingerOpen);
    // Raising the floor already switches the detector on and sets OptionFloor, and the lines below
    // do both again, so listeners get the event twice after a miss and must bear the repeat.
    UpDownOptionFloor(true, true, OptionFloorTrans());
    if (check) check->CheckControll(true);
    SetGameState(StateType::OptionFloor);
}

// [SECTION] Balls

void WWJManager::BornBall() { StartSequence("WaitBornBall", WaitBornBall()); }

Co WWJManager::WaitBornBall() {
    const int templates = static_cast<int>(std::min<std::size_t>(3, commonBallList.size()));
    if (templates == 0 || !ballBornStartTrans) co_return;
    Random& random = engine().random();
    // With 25 balls at 0.06 to 0.1 s each, the heap takes roughly 1.5 to 2.5 s to spawn, inside
    // the 3 s after which the start obstacle is hidden. Above 30 balls it can last longer than
    // that.
    for (int i = 0; i < bornBallNum; ++i) {
        Transform* original = commonBallList[static_cast<std::size_t>(random.Range(0, templates))].get();
        if (original && ballBornStartTrans) {
            GameObject* copy = engine().Instantiate(original->gameObject(), ballBornStartTrans.get());
            copy->SetActive(true);
            // The random shift of up to half a unit each way keeps the balls from landing in a
            // single column.
            copy->transform().SetLocalPosition({random.Range(-0.5f, 0.5f), 0, random.Range(-0.5f, 0.5f)});
        }
        co_await WaitSeconds(random.Range(0.06f, 0.1f));
    }
    co_await WaitSeconds(1);
}

void WWJManager::Born2Ball(bool canHaveSkin) {
    BornSomeBall(tans_perfectBall.get(), 0);
    BornSomeBall(canHaveSkin ? trans_giftBox.get() : tans_perfectBall.get(), 0);
}

void WWJManager::BornSomeBall(Transform* trans, float xOffset) {
    if (!trans) return;
    // The copy keeps its template's local position, shifted by xOffset, unlike the balls of the
    // heap, which get a random one.
    GameObject* copy = engine().Instantiate(trans->gameObject(), ballBornStartTrans.get());
    copy->SetActive(true);
    copy->transform().SetLocalPosition(copy->transform().LocalPosition() + Vec3{xOffset, 0, 0});
}

// These numbers are not the enum's values: Common_blue is 0 there and 3 here. WWJPanel builds the
// name of the prize picture from them and treats 0 and 100 specially, so a change here has to be
// matched there.
int WWJManager::GetBallType() const {
    const WWJBall* ball = currentBall_.get();
    if (!ball) return -1;
    switch (ball->curentBallType) {
        case BallType::Perfect: return 0;
        case BallType::Common_red: return 1;
        case BallType::Common_yellow: return 2;
        case BallType::Common_blue: return 3;
        case BallType::GiftBox: return 100;
    }
    return -1;
}

namespace {
// Listeners without an owner do not outlive their run.
const bool kWWJManagerRunReset = AddRunReset([] { WWJManager::GameStateChangeEvent.Clear(); });
}  // namespace

}  // namespace hoist
