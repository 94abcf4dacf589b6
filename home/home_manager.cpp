/*
 * Moves the main camera of the home scene by two switches: isNeedRotate lets OnFrame sweep it, and
 * isNeedCheckInput lets OnFrame follow a drag. The pointer handlers and TarCameraTrans flip these
 * switches, and the sequences set isNeedRotate again after a wait. A new press, release or turn
 * stops the earlier wait of its own kind, so that an old one cannot end the pause too soon.
 * Presses come in through the raycaster that OnFirstFrame installs and OnDestroyed removes.
 */
#include "home/home_manager.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/anim/tween.h"
#include "platform/ui/ui_service.h"

namespace hoist {

void HomeManager::Describe(Fields<HomeManager>& f) {
    f.Field("trans_camera", &HomeManager::trans_camera)
        .Field("rotateSpeed", &HomeManager::rotateSpeed)
        .Field("y_min", &HomeManager::y_min)
        .Field("y_max", &HomeManager::y_max)
        .Field("rotateSign", &HomeManager::rotateSign)
        .Field("isNeedRotate", &HomeManager::isNeedRotate)
        .Field("trans_pos_1", &HomeManager::trans_pos_1)
        .Field("isNeedCheckInput", &HomeManager::isNeedCheckInput)
        .Field("screenParaSpeed", &HomeManager::screenParaSpeed);
}
HOIST_COMPONENT(HomeManager)
HOIST_COMPONENT(HomePoint)

void HomeManager::OnFirstFrame() {
    if (Camera* camera = Camera::Main()) trans_camera = Ref<Transform>(&camera->transform());
    if (!trans_camera) log::Error(gameObject().Path() + ": HomeManager: no main camera (tag \"MainCamera\"); the camera stays still");
    // A scene file can set this field too; it is cleared here so that the sweep waits for the
    // fly-in.
    isNeedRotate = false;
    // Presses on the house reach this object (and WatchEvent decorations) through the UI's
    // world raycaster: the main camera's ray against the colliders of the scene.
    Engine& e = engine();
    e.Service<UiService>().SetWorldRaycaster([&e](Vec2 screen) -> std::optional<WorldHit> {
        Camera* camera = Camera::Main();
        if (!camera) return std::nullopt;
        std::optional<RaycastHit> hit = e.Service<PhysicsService>().Raycast(camera->ScreenPointToRay(screen));
        if (!hit || !hit->gameObject) return std::nullopt;
        return WorldHit{hit->gameObject, hit->point, camera};
    });
    raycasterInstalled_ = true;
    StartSequence("WaitStartRoateCamera", WaitStartRoateCamera());
}

void HomeManager::OnDestroyed() {
    // The flag keeps a manager that never reached its first frame from removing a raycaster it did
    // not install.
    if (raycasterInstalled_) engine().Service<UiService>().SetWorldRaycaster(nullptr);
    raycasterInstalled_ = false;
}

Co HomeManager::WaitStartRoateCamera() {
    co_await WaitSeconds(kFlyInDelay);
    if (trans_camera && trans_pos_1) {
        tween::Move(*trans_camera, trans_pos_1->Position(), kFlyInSeconds).SetOwner(this);
        tween::RotateTo(*trans_camera, trans_pos_1->Rotation(), kFlyInSeconds).SetOwner(this);
    } else if (!trans_pos_1) {
        log::Warning(gameObject().Path() + ": HomeManager.trans_pos_1 is not set; the camera starts where it stands");
    }
    // This wait starts together with the tweens, not after them: with both at 1 second, the sweep
    // begins about 2 seconds after the first frame.
    co_await WaitSeconds(kSweepAfterFlyIn);
    isNeedRotate = true;
}

void HomeManager::OnFrame() {
    Transform* camera = trans_camera.get();
    if (!camera) return;
    if (isNeedRotate) {
        camera->Rotate(Vec3::Up(), rotateSpeed * rotateSign * engine().time().deltaTime, Space::World);
        // The sweep turns back on the frame after it passed a limit.
        const float yaw = camera->LocalEulerAngles().y;
        // The sign is set, not flipped, so a camera still outside the limits on the next frame
        // keeps heading back. Between 60 and 120 at 30 degrees per second, one pass takes 2
        // seconds.
        if (yaw > y_max)
            rotateSign = -1;
        else if (yaw < y_min)
            rotateSign = 1;
    }
    if (isNeedCheckInput) {
        const Input& input = engine().input();
        if (input.TouchCount() > 1) return;
        if (input.PointerDown()) {
            touchStartPos = input.PointerPosition();
            isMouseDown = true;
        } else if (input.PointerUp()) {
            touchStartPos = input.PointerPosition();
            isMouseDown = false;
        } else if (input.Pointer() && isMouseDown) {
            const Vec2 now = input.PointerPosition();
            // The step since the last stored position counts: 50 pixels at 0.1 turn the camera by
            // 5 degrees.
            camera->Rotate(Vec3::Up(), (now.x - touchStartPos.x) * screenParaSpeed, Space::World);
            ClampYaw();
            touchStartPos = now;
        }
    }
}

// Needs trans_camera to be set, which OnFrame checks before the call. With limits 60 and 120, a
// yaw of 123 becomes 120, while 90 returns without a write.
void HomeManager::ClampYaw() {
    Transform* camera = trans_camera.get();
    Vec3 euler = camera->LocalEulerAngles();
    if (euler.y > y_max)
        euler.y = y_max;
    else if (euler.y < y_min)
        euler.y = y_min;
    else
        return;
    camera->SetLocalEulerAngles(euler);
}

void HomeManager::OnPointerDown(const PointerEvent& e) {
    isNeedRotate = false;
    isNeedCheckInput = true;
    isMouseDown = true;
    // The drag measures from the press, not from wherever the pointer was last seen.
    touchStartPos = e.position;
    // A wait left from the last release would bring the sweep back in the middle of this drag.
    StopSequence("WaitSetValueRoate");
}

void HomeManager::OnPointerUp(const PointerEvent&) {
    isNeedCheckInput = false;
    isMouseDown = false;
    StopSequence("WaitSetValueRoate");
    StartSequence("WaitSetValueRoate", WaitSetValueRoate());
}

Co HomeManager::WaitSetValueRoate() {
    co_await WaitSeconds(kSweepAfterRelease);
    isNeedRotate = true;
}

void HomeManager::TarCameraTrans(Transform* trans) {
    Transform* camera = trans_camera.get();
    if (!camera || !trans) return;
    const Vec3 forward = camera->Forward();
    const Vec3 toTarget = trans->Position() - camera->Position();
    // The angle has no direction, so the sign comes from the cross product: with forward (0,0,1)
    // and a target along (1,0,0), the angle is 90, the product's y is 1 and the turn is +90.
    const float angle = Vec3::Angle(forward, toTarget);
    const float side = Vec3::Cross(forward, toTarget).y >= 0 ? 1.0f : -1.0f;
    tween::RotateBy(*camera, Vec3::Up(), side * angle, kTurnSeconds, Space::World).SetOwner(this);
    // Picks at 0 and 2 seconds bring the sweep back at 5.2 seconds; without this stop the first
    // wait would do so at 3.2.
    StopSequence("WaitResetRotate");
    isNeedRotate = false;
    StartSequence("WaitResetRotate", WaitResetRotate());
}

Co HomeManager::WaitResetRotate() {
    isNeedRotate = false;
    co_await WaitSeconds(kSweepAfterTurn);
    isNeedRotate = true;
}

}  // namespace hoist
