#pragma once
// The claw machine's input: one pointer on the option floor. A press on the two-axis lever
// (layer "OptionFloor") starts the carriage; dragging tilts the lever up to maxRotateAngle on
// both axes and writes the deflections into WWJManager; the release springs the lever back and
// stops the carriage. A press on the put-down button (tag "Btn") drops the claw; its release is
// watched while the claw works (PutDown). Two or more fingers freeze it. One per claw scene.
//
// Picks go through the option floor's own camera (it draws the desk), unless SetCameraOption
// named another.
//
// Scene file: {"type": "InputManager_WWJ", "maxRotateAngle": 40, "screenOffsetToAnglePara": -0.3}

#include <optional>

#include "clawmachine/wwj_manager.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/engine/reflect.h"
#include "platform/render/render.h"
#include "profile/singleton.h"

namespace hoist {

class InputManager_WWJ : public Singleton<InputManager_WWJ> {
public:
    using StateType = WWJManager::StateType;
    static constexpr float kRayLength = 100;  ///< world units of the pick ray

    // Designer fields
    float maxRotateAngle = 40;              ///< largest lever tilt (degrees, > 0)
    float screenOffsetToAnglePara = -0.3f;  ///< lever degrees per pixel of pointer travel
    Vec3 offset_optimize = {0, 100, 0};     ///< unused here (the level input's drag offset)

    // Run-time fields
    Vec2 touchStartPos;                     ///< pointer position of the previous frame (pixels)
    bool getTwoTouch = false;
    float disBtwTouch = 0;
    Ref<Transform> moveTargetTrans;
    Vec3 lastPos_inBg;
    bool isMouseDown = false;               ///< a press on the lever is in progress
    StateType gameState = StateType::OptionFloor;
    Ref<Camera> cameraMain;
    Ref<Transform> cameraMainTrans;
    int layer_optionFloor = -1;
    Ref<Transform> currentOptionSelectTrans;  ///< the lever being held
    Ref<Camera> camera_option;              ///< picking camera: the one given to SetCameraOption, else the
                                            ///< option floor's own camera, else the main camera
    Ref<WWJManager> _gameManager;
    bool isNeedUpButton = false;            ///< the button is down; its release is awaited

    bool isPlane() const { return false; }
    /// Picks with this camera from now on, and ends any press.
    void SetCameraOption(Camera* camera);
    /// Pointer history and press cleared.
    void ResetInitValue();
    /// WWJManager::GameStateChangeEvent handler.
    void HandleGameStateChangeEvent(StateType state);

    static void Describe(Fields<InputManager_WWJ>& f);

protected:
    void OnFirstFrame() override;
    void OnShown() override;
    void OnHidden() override;
    void OnFrame() override;

private:
    void OnPress(Vec2 pointer);
    void OnHold(Vec2 pointer);
    void OnRelease(Vec2 pointer);
    WWJManager* Manager();
    Camera* PickCamera();
    bool explicitCamera_ = false;
    bool subscribed_ = false;
    bool started_ = false;
};

}  // namespace hoist
