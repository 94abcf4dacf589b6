#include "level/input_manager.h"

#include <algorithm>

#include "level/rope_rig.h"
#include "platform/engine/engine.h"
#include "profile/audio_manager.h"

namespace hoist {

using StateType = GameManager::StateType;

void InputManager::Describe(Fields<InputManager>& f) {
    f.Field("maxRotateAngle", &InputManager::maxRotateAngle)
        .Field("screenOffsetToAnglePara", &InputManager::screenOffsetToAnglePara)
        .Field("offset_optimize", &InputManager::offset_optimize);
    f.Method("ResetInitValue", &InputManager::ResetInitValue);
}
HOIST_COMPONENT(InputManager)

void InputManager::OnCreated() {
    // Cameras are shown only after every creation hook of the scene ran, so the main camera
    // may not be known yet; MainCamera() looks again while it is missing.
    MainCamera();
}

void InputManager::OnFirstFrame() {
    _gameManager = GameManager::Instance();
    // subscribed_ is shared with OnShown and OnHidden so the listener is added once and removed
    // once.
    if (!subscribed_) {
        GameManager::GameStateChangeEvent.Add(this, &InputManager::HandleGameStateChange);
        subscribed_ = true;
    }
    // Normally BeforeStart; a start pressed before this first frame (a replay's first-frame
    // invoke) is not missed.
    gameState = _gameManager ? static_cast<int>(_gameManager->GameState()) : 0;
    Engine& e = engine();
    // A missing layer becomes -1, which Pick turns into no hit; shifting by a negative number
    // would be undefined.
    auto layer = [&e](std::string_view name) { return e.LayerIndex(name).value_or(-1); };
    layer_sucker = layer("Sucker");
    layer_suckerPos = layer("SuckerPos");
    layer_bg = layer("Bg");
    layer_optionFloor = layer("OptionFloor");
    for (auto [name, index] : {std::pair{"Sucker", layer_sucker}, {"SuckerPos", layer_suckerPos}, {"Bg", layer_bg},
                               {"OptionFloor", layer_optionFloor}})
        if (index < 0) log::Error(std::string("InputManager: layer \"") + name + "\" is missing from project.json");
    touchStartPos = {};
    isMouseDown = false;
    moveTargetTrans.Reset();
    currentSuckerPosTrans.Reset();
    currentOptionSelectTrans.Reset();
    started_ = true;
}

void InputManager::OnShown() {
    // Shown again after being disabled: listen again (the first showing waits for the first frame).
    if (started_ && !subscribed_) {
        GameManager::GameStateChangeEvent.Add(this, &InputManager::HandleGameStateChange);
        subscribed_ = true;
    }
}

void InputManager::OnHidden() {
    if (subscribed_) GameManager::GameStateChangeEvent.Remove(this, &InputManager::HandleGameStateChange);
    subscribed_ = false;
}

// Can return null while no main camera exists; Pick treats that as no hit.
Camera* InputManager::MainCamera() {
    if (!cameraMain) {
        if (Camera* cam = Camera::Main()) {
            cameraMain = cam;
            cameraMainTrans = &cam->transform();
        }
    }
    return cameraMain.get();
}

GameManager* InputManager::Manager() {
    if (!_gameManager) _gameManager = GameManager::Instance();
    return _gameManager.get();
}

// Clearing isMouseDown ends a drag begun under the previous camera: OnHold is no longer called and
// OnRelease returns early.
void InputManager::SetCameraOption(Camera* camera) {
    camera_option = camera;
    isMouseDown = false;
}

void InputManager::ResetInitValue() {
    touchStartPos = {};
    getTwoTouch = false;
    isMouseDown = false;
}

// Vertical drag turns the lever about x and horizontal drag, negated, about z; y is forced to 0.
// With x at 350, a drag of 4 pixels and 0.5 degrees per pixel, the sum 352 wraps to -8, which a
// limit of 30 leaves alone.
Vec3 TiltLeverEuler(Vec3 euler, Vec2 drag, float degreesPerPixel, float maxAngle, bool twoAxis) {
    auto turn = [&](float angle, float by) {
        angle += by * degreesPerPixel;
        // A small negative tilt can read back as nearly 360. Without the wrap, the clamp would
        // throw such a lever over to +maxAngle.
        if (angle >= 180) angle -= 360;
        return std::clamp(angle, -maxAngle, maxAngle);
    };
    return {turn(euler.x, drag.y), 0, twoAxis ? turn(euler.z, -drag.x) : 0};
}

void ReleaseLeverOnStateChange(GameManager::StateType state, Ref<Transform>& lever) {
    using StateType = GameManager::StateType;
    switch (state) {
    case StateType::ReviveState:
        // Revive drops the lever without turning it, so later pointer moves no longer reach it.
        lever.Reset();
        break;
    case StateType::JustCompetePutDown_1:
    case StateType::JustCompetePutDown:
    case StateType::Success:
    case StateType::Failed:
        if (AudioManager* audio = AudioManager::Instance()) audio->PlaySoundEffect_OPtion(false);
        // The input no longer acts in these states.
        if (lever) lever->SetLocalRotation(Quat::Identity());
        break;
    default:
        break;
    }
}

// OnFrame switches on this copy, so a state set during a press already counts for the next frame.
void InputManager::HandleGameStateChange(StateType state) {
    gameState = static_cast<int>(state);
    ReleaseLeverOnStateChange(state, currentOptionSelectTrans);
}

void InputManager::OnFrame() {
    const Input& input = engine().input();
    // The finger that pressed the put-down button lifts in whatever state the put-down has
    // reached by then (a quick one may already be over); the button comes up either way.
    if (isNeedUpButton && input.PointerUp()) {
        isNeedUpButton = false;
        if (GameManager* gm = Manager()) gm->OnReleaseBtn();
        // Returning here keeps the same lift from also being handled as the end of a drag.
        return;
    }
    switch (static_cast<StateType>(gameState)) {
    case StateType::Game:
    case StateType::OptionFloor:
        ProcessPointer();
        break;
    default:
        break;
    }
}

// At most one of press, release and hold is handled per frame, and a hold counts only after a
// press that picked something.
void InputManager::ProcessPointer() {
    const Input& input = engine().input();
    if (input.TouchCount() > 1) return;  // a second finger freezes the level input
    Vec2 pointer = input.PointerPosition();
    if (input.PointerDown())
        OnPress(pointer);
    else if (input.PointerUp())
        OnRelease(pointer);
    else if (input.Pointer() && isMouseDown)
        OnHold(pointer);
}

// The mask holds a single layer, for example layer 3 gives 8, so objects on other layers do not
// block the ray.
std::optional<RaycastHit> InputManager::Pick(Camera* camera, Vec2 screen, int layer) {
    if (!camera || layer < 0) return std::nullopt;
    return engine().Service<PhysicsService>().Raycast(camera->ScreenPointToRay(screen), kRayLength, 1u << layer);
}

void InputManager::OnPress(Vec2 pointer) {
    // TiltLever measures its first drag step from this point.
    touchStartPos = pointer;
    GameManager* gm = Manager();
    if (!gm) return;
    if (static_cast<StateType>(gameState) == StateType::OptionFloor) {
        // Levers and the button are picked through camera_option, tools further down through the
        // main camera.
        auto hit = Pick(camera_option.get(), pointer, layer_optionFloor);
        if (!hit) {
            isMouseDown = false;
            return;
        }
        Transform* picked = hit->transform;
        if (picked->gameObject().CompareTag("Btn")) {
            gm->OnClickBtn();
            isMouseDown = false;
            currentOptionSelectTrans.Reset();
            // Set even when the manager ignores the press, so OnReleaseBtn follows whenever the
            // finger lifts.
            isNeedUpButton = true;
            return;
        }
        // Whatever else is hit on this layer without the Btn tag is taken as a lever.
        currentOptionSelectTrans = picked;
        isMouseDown = true;
        gm->SetCurrentOptionSelectState(true, picked);
        return;
    }
    auto hit = Pick(MainCamera(), pointer, layer_sucker);
    if (!hit) return;
    moveTargetTrans = hit->transform;
    isMouseDown = true;
    gm->SetCurrentRopeAndSucker(true, hit->transform, false);
}

void InputManager::OnHold(Vec2 pointer) {
    if (currentOptionSelectTrans) {
        TiltLever(pointer);
        touchStartPos = pointer;
        return;
    }
    Vec2 offset{offset_optimize.x, offset_optimize.y};
    // One pixel more than the offset, so the finger never covers the tool.
    Vec2 aim = pointer + offset + Vec2{0, 1};
    Camera* cam = MainCamera();
    if (auto ground = Pick(cam, aim, layer_bg); ground && moveTargetTrans)
        moveTargetTrans->SetPosition(ground->point);
    // The point the tool is over, else the one under the finger: letting go with the finger
    // on a point attaches there too, so the one that will take the tool is the one lit.
    auto target = Pick(cam, aim, layer_suckerPos);
    if (!target) target = Pick(cam, pointer, layer_suckerPos);
    if (!target) {
        if (currentSuckerPosTrans) {
            if (auto* marker = currentSuckerPosTrans->gameObject().GetComponent<SuckerPos>())
                marker->ChangeTipColor(false);
            currentSuckerPosTrans.Reset();
        }
    } else if (!currentSuckerPosTrans) {
        // The first point reached stays lit until the aim leaves every target point, so sliding
        // onto a neighbour keeps the first one.
        Transform* point = &target->collider->gameObject().transform();
        if (auto* marker = point->gameObject().GetComponent<SuckerPos>()) marker->ChangeTipColor(true);
        currentSuckerPosTrans = point;
    }
    touchStartPos = pointer + offset;
}

void InputManager::OnRelease(Vec2 pointer) {
    touchStartPos = pointer;
    if (!isMouseDown) return;
    isMouseDown = false;
    GameManager* gm = Manager();
    if (currentOptionSelectTrans) {
        currentOptionSelectTrans->SetLocalRotation(Quat::Identity());
        currentOptionSelectTrans.Reset();
        if (gm) gm->SetCurrentOptionSelectState(false, nullptr);
        return;
    }
    Transform* tool = moveTargetTrans.get();
    // Released without a hold in between (a quick flick): the point under the finger counts.
    if (!currentSuckerPosTrans && tool)
        if (auto under = Pick(MainCamera(), pointer, layer_suckerPos))
            currentSuckerPosTrans = &under->collider->gameObject().transform();
    if (gm) {
        if (currentSuckerPosTrans) {
            Transform* point = currentSuckerPosTrans.get();
            currentSuckerPosTrans.Reset();
            gm->AttachRopeSuckerToTargetPos(point);
            gm->SetCurrentRopeAndSucker(false, tool, false);
        } else {
            gm->SetCurrentRopeAndSucker(false, tool, true);
        }
    }
    moveTargetTrans.Reset();
}

// Needs a lever in hand and a maxRotateAngle above 0. The tilt is scaled to -1..1 for the manager:
// with a limit of 30, a tilt.x of -15 gives a length value of 0.5.
void InputManager::TiltLever(Vec2 pointer) {
    const float m = maxRotateAngle;
    Transform& lever = *currentOptionSelectTrans;
    // Crane and plane levels use both axes, z for rotation and x for length; other levels use x
    // alone, for the rope length.
    const bool twoAxis = isKuangziJiaZi || isPlane;
    const Vec3 tilt =
        TiltLeverEuler(lever.LocalEulerAngles(), pointer - touchStartPos, screenOffsetToAnglePara, m, twoAxis);
    if (GameManager* gm = Manager()) {
        if (twoAxis) {
            gm->rotate_diao_para = tilt.z / m;
            gm->length_diao_para = -tilt.x / m;
        } else {
            gm->ropeLengthChangePara = -tilt.x / m;
        }
    }
    lever.SetLocalEulerAngles(tilt);
}

}  // namespace hoist
