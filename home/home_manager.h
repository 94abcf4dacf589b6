#pragma once
// The root of the 3D house in the home scene "Game_1" and the behaviour of its main camera.
// Its children are the house objects, one per house item and named by the item's kindsName;
// each house object holds one child per style, in style order, and exactly the selected style's
// child is active (HomePanel keeps it so).
//
// The camera flies to trans_pos_1 one second after the scene starts (over one second), then
// sweeps slowly left and right between the yaws y_min and y_max. A press on the house (any
// collider below this object) stops the sweep; dragging turns the camera about the world up
// axis, clamped to the same yaws; the sweep comes back one second after the release. Picking a
// house item in the panel turns the camera towards its house object (TarCameraTrans) and holds
// the sweep for 3.2 seconds.
//
// While the scene runs, the UI's world raycaster casts the main camera's ray against the scene's
// colliders, so presses on 3D objects reach their pointer handlers.
//
// Yaw is the camera's local Euler y as the engine reads it, 0 .. 360: keep y_min .. y_max away
// from the 0/360 seam.
//
// Scene file:
//   {"type": "HomeManager", "trans_pos_1": "/HomeManager/CameraPose", "y_min": 60, "y_max": 120}
// HomePoint is an empty marker below a style's object: a puff of smoke appears there when the
// style is switched on.

#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "platform/ui/ui_widgets.h"
#include "profile/singleton.h"

namespace hoist {

class HomeManager : public Singleton<HomeManager>, public PointerDownHandler, public PointerUpHandler {
public:
    /// Seconds before the fly-in, of the fly-in, and from its end to the first sweep.
    static constexpr float kFlyInDelay = 1, kFlyInSeconds = 1, kSweepAfterFlyIn = 1;
    /// Seconds from a release to the sweep's return; of a turn towards a house object; and from
    /// such a turn to the sweep's return.
    static constexpr float kSweepAfterRelease = 1, kTurnSeconds = 0.6f, kSweepAfterTurn = 3.2f;

    // Designer fields and run state
    Ref<Transform> trans_camera;     ///< the main camera, taken on the first frame
    float rotateSpeed = 30;          ///< idle sweep speed (degrees per second)
    float y_min = 10;                ///< lower limit of the camera's yaw (degrees)
    float y_max = 20;                ///< upper limit of the camera's yaw (degrees)
    float rotateSign = 1;            ///< direction of the idle sweep, +1 or -1
    bool isNeedRotate = false;       ///< the idle sweep runs
    Ref<Transform> trans_pos_1;      ///< pose the camera flies to at the start
    bool isNeedCheckInput = false;   ///< a drag is in progress
    float screenParaSpeed = 0.1f;    ///< degrees of turn per pixel of horizontal drag
    Vec2 touchStartPos;              ///< pointer position of the previous frame (pixels)
    bool isMouseDown = false;        ///< pointer held

    /// Press on the house: the sweep stops and the drag starts.
    void OnPointerDown(const PointerEvent& e) override;
    /// Release: the drag ends; the sweep returns a second later.
    void OnPointerUp(const PointerEvent& e) override;
    /// Turns the camera about the world up axis by the full 3D angle between its forward and the
    /// direction to `trans`, on the side where `trans` lies, over 0.6 s (adds to turns in
    /// progress), and holds the sweep for 3.2 s. Null does nothing.
    void TarCameraTrans(Transform* trans);

    static void Describe(Fields<HomeManager>& f);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    Co WaitStartRoateCamera();
    Co WaitSetValueRoate();
    Co WaitResetRotate();
    /// The camera's yaw held in y_min .. y_max (pitch and roll kept).
    void ClampYaw();

    bool raycasterInstalled_ = false;
};

/// Marker under a style's object: where the smoke shows when the style is switched on.
class HomePoint : public Component {
public:
    static void Describe(Fields<HomePoint>&) {}
};

}  // namespace hoist
