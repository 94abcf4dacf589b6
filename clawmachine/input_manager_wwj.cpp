/*
 * Turns a single pointer into lever tilt and button presses for the claw machine. OnFrame chooses
 * by gameState, which follows WWJManager's state event: press, hold and release are handled in
 * Game and OptionFloor, and in PutDown only the button's release is awaited. OnPress picks the
 * lever or button with a ray, OnHold tilts the lever and passes its deflection to the manager, and
 * OnRelease resets it. isMouseDown and currentOptionSelectTrans carry the held lever between these
 * frames.
 */
#include "clawmachine/input_manager_wwj.h"

#include "level/input_manager.h"
#include "level/option_floor.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"

namespace hoist {

void InputManager_WWJ::Describe(Fields<InputManager_WWJ>& f) {
    f.Field("maxRotateAngle", &InputManager_WWJ::maxRotateAngle)
        .Field("screenOffsetToAnglePara", &InputManager_WWJ::screenOffsetToAnglePara)
        .Field("offset_optimize", &InputManager_WWJ::offset_optimize);
    f.Method("ResetInitValue", &InputManager_WWJ::ResetInitValue);
}
HOIST_COMPONENT(InputManager_WWJ)

void InputManager_WWJ::OnFirstFrame() {
    _gameManager = WWJManager::Instance();
    if (!subscribed_) {
        WWJManager::GameStateChangeEvent.Add(this, &InputManager_WWJ::HandleGameStateChangeEvent);
        subscribed_ = true;
    }
    gameState = StateType::OptionFloor;
    if (Camera* cam = Camera::Main()) {
        cameraMain = cam;
        cameraMainTrans = &cam->transform();
    }
    // A missing layer is kept as -1, which makes OnPress return before it would shift by a
    // negative count.
    layer_optionFloor = engine().LayerIndex("OptionFloor").value_or(-1);
    if (layer_optionFloor < 0) log::Error("InputManager_WWJ: layer \"OptionFloor\" is missing from project.json");
    started_ = true;
}

void InputManager_WWJ::OnShown() {
    // Before the first frame OnFirstFrame does the subscribing; this covers later showings, after
    // OnHidden has removed the handler.
    if (started_ && !subscribed_) {
        WWJManager::GameStateChangeEvent.Add(this, &InputManager_WWJ::HandleGameStateChangeEvent);
        subscribed_ = true;
    }
}

void InputManager_WWJ::OnHidden() {
    if (subscribed_) WWJManager::GameStateChangeEvent.Remove(this, &InputManager_WWJ::HandleGameStateChangeEvent);
    subscribed_ = false;
}

WWJManager* InputManager_WWJ::Manager() {
    // Looked up again whenever the stored reference is empty, so callers still have to check for
    // null.
    if (!_gameManager) _gameManager = WWJManager::Instance();
    return _gameManager.get();
}

void InputManager_WWJ::SetCameraOption(Camera* camera) {
    camera_option = camera;
    // Passing null ends the explicit choice, and PickCamera goes back to the floor's camera.
    explicitCamera_ = camera != nullptr;
    isMouseDown = false;
}

Camera* InputManager_WWJ::PickCamera() {
    if (explicitCamera_ && camera_option) return camera_option.get();
    // The desk is drawn by the option floor's own camera; a replaced floor brings a new one.
    if (OptionFloor* floor = OptionFloor::Instance())
        if (Camera* cam = floor->OptionCamera(); cam && cam->gameObject().ActiveInHierarchy() && cam->Enabled())
            camera_option = cam;
    // Last resort when the floor offers no usable camera and the one kept from before is gone or
    // inactive.
    if (!camera_option || !camera_option->gameObject().ActiveInHierarchy()) camera_option = cameraMain;
    return camera_option.get();
}

void InputManager_WWJ::ResetInitValue() {
    touchStartPos = {};
    getTwoTouch = false;
    isMouseDown = false;
}

void InputManager_WWJ::HandleGameStateChangeEvent(StateType state) {
    gameState = state;
    ReleaseLeverOnStateChange(state, currentOptionSelectTrans);
}

void InputManager_WWJ::OnFrame() {
    const Input& input = engine().input();
    switch (gameState) {
        case StateType::Game:
        case StateType::OptionFloor: {
            if (input.TouchCount() > 1) return;  // a second finger freezes the lever
            const Vec2 pointer = input.PointerPosition();
            if (input.PointerDown())
                OnPress(pointer);
            else if (input.PointerUp())
                OnRelease(pointer);
            else if (input.Pointer() && isMouseDown)
                OnHold(pointer);
            break;
        }
        case StateType::PutDown:
            if (isNeedUpButton && input.PointerUp()) {
                // Cleared before the call, so one press of the button reports one release.
                isNeedUpButton = false;
                if (WWJManager* m = Manager()) m->OnReleaseBtn();
            }
            break;
        default:
            break;
    }
}

void InputManager_WWJ::OnPress(Vec2 pointer) {
    touchStartPos = pointer;
    // In the Game state a press only records the pointer position; levers and the button are
    // picked in OptionFloor alone.
    if (gameState != StateType::OptionFloor) return;
    WWJManager* m = Manager();
    Camera* cam = PickCamera();
    if (!m || !cam || layer_optionFloor < 0) return;
    // The mask has just the one layer's bit set, for example layer 3 gives 8, so objects on other
    // layers cannot block the pick.
    auto hit = engine().Service<PhysicsService>().Raycast(cam->ScreenPointToRay(pointer), kRayLength,
                                                          1u << layer_optionFloor);
    if (!hit) {
        isMouseDown = false;
        return;
    }
    Transform* picked = hit->transform;
    currentOptionSelectTrans = picked;
    isMouseDown = true;
    if (picked->gameObject().CompareTag("Btn")) {
        // Undoes the lever hold set just above, so dragging from the button tilts nothing. The
        // release flag is set before OnClickBtn, ready for a state change made inside that call.
        isMouseDown = false;
        currentOptionSelectTrans.Reset();
        isNeedUpButton = true;
        m->OnClickBtn();
        return;
    }
    m->isUpdateHandRotateOrLength = true;
}

void InputManager_WWJ::OnHold(Vec2 pointer) {
    if (currentOptionSelectTrans) {
        const float mx = maxRotateAngle;
        Transform& lever = *currentOptionSelectTrans;
        // touchStartPos moves along every held frame, so the difference is one frame's travel,
        // added to the lever's present angles.
        const Vec3 tilt =
            TiltLeverEuler(lever.LocalEulerAngles(), pointer - touchStartPos, screenOffsetToAnglePara, mx, true);
        // Dividing by the limit, which must be above 0, gives the deflection as a fraction: with a
        // limit of 40, tilt z 20 and x 10 become 0.5 and -0.25.
        if (WWJManager* m = Manager()) m->CalculateOptionRopeChangePara_Kunagzi_JiaZi_DiaoCar(tilt.z / mx, -tilt.x / mx);
        lever.SetLocalEulerAngles(tilt);
    }
    touchStartPos = pointer;
}

void InputManager_WWJ::OnRelease(Vec2 pointer) {
    touchStartPos = pointer;
    // Only a held lever is set upright and stops the carriage; a release after a miss or a button
    // press just clears the flag.
    if (isMouseDown && currentOptionSelectTrans) {
        currentOptionSelectTrans->SetLocalRotation(Quat::Identity());
        currentOptionSelectTrans.Reset();
        if (WWJManager* m = Manager()) m->isUpdateHandRotateOrLength = false;
    }
    isMouseDown = false;
}

}  // namespace hoist
