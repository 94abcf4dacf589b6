#pragma once
// The level's input: one pointer (a finger or the mouse) turned into level actions. One per
// level scene.
//
// In Game a press on a tool (layer "Sucker", main camera) grabs it; dragging slides it over the
// scenery (layer "Bg") at a point 101 pixels above the finger, lighting the target point
// (layer "SuckerPos") under it; the release attaches it there or drops it. In OptionFloor a
// press on a lever (layer "OptionFloor", the option floor's camera) tilts it with the pointer's
// vertical travel (crane levels: both directions) and writes the lever value into the level
// controller; a press on the put-down button (tag "Btn") starts a put-down, whose release is
// watched in PutDown. Every ray is 100 units long and masks one layer. Two or more fingers on
// the screen freeze all of it.
//
// Scene file: {"type": "InputManager", "maxRotateAngle": 40, "screenOffsetToAnglePara": -0.3}

#include "level/game_manager.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/engine/reflect.h"
#include "platform/render/render.h"
#include "profile/singleton.h"

namespace hoist {

/// A lever dragged by `drag` pixels on screen: its local Euler angles turned `degreesPerPixel` a
/// pixel, about x by the vertical travel and, for a two-axis lever, about z by the horizontal
/// one (y stays 0), each read in -180..180 and held within +-maxAngle.
Vec3 TiltLeverEuler(Vec3 euler, Vec2 drag, float degreesPerPixel, float maxAngle, bool twoAxis);
/// The lever's part of a state change: a revive forgets the lever; a put-down's end or an
/// outcome stops the lever sound and springs the lever back (it stays selected).
void ReleaseLeverOnStateChange(GameManager::StateType state, Ref<Transform>& lever);

class InputManager : public Singleton<InputManager> {
public:
    static constexpr float kRayLength = 100;  ///< world units of every pick ray

    // Designer fields
    float maxRotateAngle = 40;             ///< largest lever tilt (degrees, > 0)
    float screenOffsetToAnglePara = -0.3f; ///< lever degrees per pixel of pointer travel (negative: up tilts back)
    Vec3 offset_optimize = {0, 100, 0};    ///< pixels from the finger to where a dragged tool goes (x, y used)

    // Run-time fields
    Vec2 touchStartPos;                    ///< pointer position of the previous frame (pixels, y up)
    bool getTwoTouch = false;              ///< cleared by ResetInitValue; otherwise unused
    bool isMouseDown = false;              ///< a press that started on a tool or a lever is in progress
    int gameState = 0;                     ///< last state received (GameManager::StateType value)
    Ref<Camera> cameraMain;                ///< main camera (found again while missing)
    Ref<Transform> cameraMainTrans;
    Ref<Camera> camera_option;             ///< the option floor's camera (SetCameraOption)
    Ref<Transform> moveTargetTrans;        ///< the tool being dragged
    int layer_sucker = -1, layer_suckerPos = -1, layer_bg = -1, layer_optionFloor = -1;  ///< resolved at scene start
    Ref<Transform> currentSuckerPosTrans;  ///< the lit target point under the dragged tool
    Ref<Transform> currentOptionSelectTrans;  ///< the lever being tilted
    Ref<GameManager> _gameManager;
    bool isKuangziJiaZi = false;           ///< crane level (written by GameManager): two-axis lever
    bool isPlane = false;                  ///< Plane level (written by GameManager): two-axis lever
    bool isNeedUpButton = false;           ///< the put-down button is down; its release is awaited

    static void Describe(Fields<InputManager>& f);

    /// Picks with this camera on the option floor from now on, and ends any press.
    void SetCameraOption(Camera* camera);
    /// Pointer history and press cleared (rope-level revive).
    void ResetInitValue();
    /// GameStateChangeEvent handler.
    void HandleGameStateChange(GameManager::StateType state);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnShown() override;
    void OnHidden() override;
    void OnFrame() override;

private:
    void ProcessPointer();
    void OnPress(Vec2 pointer);
    void OnHold(Vec2 pointer);
    void OnRelease(Vec2 pointer);
    void TiltLever(Vec2 pointer);
    std::optional<RaycastHit> Pick(Camera* camera, Vec2 screen, int layer);
    Camera* MainCamera();
    GameManager* Manager();
    bool subscribed_ = false;
    bool started_ = false;
};

}  // namespace hoist
