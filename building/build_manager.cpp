/*
 * Shows a house built up part by part and runs the upgrade that adds the next one. On the first
 * frame the stored level decides how many parts are active, and it is also the index of the next
 * part to build. Upgrade commits payment and level first, then starts a timed reveal sequence that
 * moves the camera and brings in the part. Between reveals OnFrame swings the camera around the
 * house; the reveal switches that swing off and back on through a shared flag.
 */
#include "building/build_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/render/render.h"
#include "platform/anim/tween.h"
#include "profile/game_data.h"
#include "ui/ui_manager.h"

namespace hoist {

void BuildManager::Describe(Fields<BuildManager>& f) {
    f.Field("item_house_outParent", &BuildManager::item_house_outParent)
        .Field("item_house_inParent", &BuildManager::item_house_inParent)
        .Field("camera_main_trans", &BuildManager::camera_main_trans)
        .Field("camera_out_trans", &BuildManager::camera_out_trans)
        .Field("camera_in_trans", &BuildManager::camera_in_trans)
        .Field("carTrans", &BuildManager::carTrans)
        .Field("unlockConditionList", &BuildManager::unlockConditionList)
        .Field("rotateSpeed", &BuildManager::rotateSpeed)
        .Field("angLimt", &BuildManager::angLimt)
        .Field("isNeedRotateCamera", &BuildManager::isNeedRotateCamera);
}
HOIST_COMPONENT(BuildManager)

namespace {
// Null when no engine is current; the level then reads as 0 and saving it does nothing.
Prefs* Store() {
    Engine* engine = Engine::Current();
    return engine ? &engine->prefs() : nullptr;
}
}  // namespace

int BuildManager::GetCurentLevetNum() {
    Prefs* prefs = Store();
    return prefs ? prefs->GetInt(StringManager::LevelUpgrade, 0) : 0;
}

void BuildManager::SaveCurrentLevelNum(int n) {
    if (Prefs* prefs = Store()) prefs->SetInt(StringManager::LevelUpgrade, n);
}

// [SECTION] Start

void BuildManager::OnFirstFrame() {
    if (Camera* camera = Camera::Main()) trans_camera = Ref<Transform>(&camera->transform());
    if (!trans_camera) log::Error(gameObject().Path() + ": BuildManager: no main camera (tag \"MainCamera\"); the camera stays still");
    currentLevelNum = GetCurentLevetNum();

    // Outside parts come first, then inside ones, so an index below outCount is an outside part.
    // The build order is therefore the child order under the two parents.
    itemTransList.clear();
    outCount = item_house_outParent ? item_house_outParent->ChildCount() : 0;
    inCount = item_house_inParent ? item_house_inParent->ChildCount() : 0;
    for (int i = 0; i < outCount; ++i) itemTransList.emplace_back(item_house_outParent->GetChild(i));
    for (int i = 0; i < inCount; ++i) itemTransList.emplace_back(item_house_inParent->GetChild(i));
    const int parts = outCount + inCount;

    int shown = currentLevelNum;
    if (unlockConditionList.empty()) {
        // Nothing can be priced: the house stands complete and the panel offers no upgrade.
        log::Error(gameObject().Path() + ": BuildManager.unlockConditionList is empty; every part counts as built");
        shown = parts;
    }
    if (shown > parts || shown < 0) {
        log::Warning(gameObject().Path() + ": BuildManager: stored LevelUpgrade " + std::to_string(currentLevelNum) +
                     " is outside 0.." + std::to_string(parts) + "; " + std::to_string(std::clamp(shown, 0, parts)) +
                     " parts are shown");
        // The clamp stays in memory: with 8 parts and a stored 12, 8 are shown and the stored 12
        // remains until an upgrade saves a new level.
        shown = std::clamp(shown, 0, parts);
        currentLevelNum = std::clamp(currentLevelNum, 0, parts);
    }
    for (int i = 0; i < shown; ++i) itemTransList[static_cast<std::size_t>(i)]->gameObject().SetActive(true);
    if (currentLevelNum >= outCount) isEnterUpgradeHouse_in_State = true;
    started_ = true;

    if (UIManager* ui = UIManager::Instance())
        ui->ShowHidePanel("BuildPanel", true, UIManager::kTweenStateDefault);
    else
        log::Error(gameObject().Path() + ": BuildManager: no UIManager; \"BuildPanel\" cannot be shown");
}

void BuildManager::OnDestroyed() {
    // The panel is hidden only if OnFirstFrame got as far as asking for it.
    if (!started_) return;
    if (UIManager* ui = UIManager::Instance()) ui->ShowHidePanel("BuildPanel", false, UIManager::kTweenStateDefault);
}

// [SECTION] Idle swing

void BuildManager::OnFrame() {
    Transform* camera = trans_camera.get();
    if (!camera || !isNeedRotateCamera) return;
    const Vec3 centre = carTrans ? carTrans->Position() : Vec3::Zero();
    camera->RotateAround(centre, Vec3::Up(), rotateSpeed * engine().time().deltaTime);
    // Yaw is brought into 0..360 so that both limits can be tested. With angLimt 30, a yaw of 31
    // makes the speed negative and 329 (that is, -31) makes it positive; in between the sign is
    // kept. Setting the sign rather than flipping it stops the camera jittering if it is still
    // past the limit on the next frame.
    float yaw = std::fmod(camera->LocalEulerAngles().y, 360.0f);
    if (yaw < 0) yaw += 360;
    if (yaw > angLimt && yaw < 180)
        rotateSpeed = -std::fabs(rotateSpeed);
    else if (yaw > 180 && yaw < 360 - angLimt)
        rotateSpeed = std::fabs(rotateSpeed);
}

// [SECTION] Price

int BuildManager::GetUnLockCoinNum() const {
    // Returns a price or one of two markers, kAllBuilt and kCoinsShort, which callers must tell
    // apart from a price. The first part's price is returned whatever the balance. Parts beyond
    // the list take its last entry: prices {100, 200} with n = 3 give 200.
    const int n = currentLevelNum;
    if (n >= inCount + outCount || unlockConditionList.empty()) return kAllBuilt;
    const int prices = static_cast<int>(unlockConditionList.size());
    if (n >= prices) return unlockConditionList.back();
    const int price = unlockConditionList[static_cast<std::size_t>(n)];
    if (n == 0) return price;
    GameData* data = GameData::Instance();
    const int coins = data ? data->CoinAllNum() : 0;
    return coins < price ? kCoinsShort : price;
}

// [SECTION] Upgrade

bool BuildManager::Upgrade(const std::function<void()>& pay) {
    // On false nothing has changed and pay was not called. The price is not checked here, so that
    // is left to the caller.
    if (upgrading_ || !started_) return false;
    const int index = currentLevelNum;
    if (index < 0 || index >= static_cast<int>(itemTransList.size()) || unlockConditionList.empty()) return false;
    const bool inside = index >= outCount;
    // Payment and progress are one write: a kill during the reveal keeps both or neither.
    auto commit = [&] {
        if (pay) pay();
        currentLevelNum = index + 1;
        SaveCurrentLevelNum(currentLevelNum);
    };
    if (GameData* data = GameData::Instance())
        data->Batch(commit);
    else if (Prefs* prefs = Store())
        prefs->Batch(commit);
    else
        commit();
    // Reads the level the commit has just raised. With outCount 5, building index 4 sets this flag
    // although its own reveal still runs as an outside one, because inside was worked out
    // beforehand.
    if (currentLevelNum >= outCount) isEnterUpgradeHouse_in_State = true;
    upgrading_ = true;
    StartSequence("WaitActUpgradeProcess", WaitActUpgradeProcess(index, inside));
    return true;
}

// Only starts the tweens and returns, so the sequence waits out the same number of seconds itself.
// Without a camera or pose nothing moves, but those waits still run.
void BuildManager::FlyCamera(Transform* pose, float seconds) {
    Transform* camera = trans_camera.get();
    if (!camera || !pose) return;
    tween::Move(*camera, pose->Position(), seconds).SetOwner(this);
    tween::RotateTo(*camera, pose->Rotation(), seconds).SetOwner(this);
}

// Takes the index as an argument because currentLevelNum already points at the next part. The part
// is tested again after waits, as it may be gone by then.
Co BuildManager::WaitActUpgradeProcess(int index, bool inside) {
    // The idle swing would otherwise turn the camera while the tweens are moving it.
    isNeedRotateCamera = false;
    Ref<Transform> part = itemTransList[static_cast<std::size_t>(index)];
    // The part's last child serves as its effect; a part with no children skips both the effect
    // and its wait.
    auto effect = [&]() -> GameObject* {
        if (!part || part->ChildCount() == 0) return nullptr;
        return &part->GetChild(part->ChildCount() - 1)->gameObject();
    };
    if (!inside) {
        FlyCamera(camera_out_trans.get(), kOutCameraSeconds);
        co_await WaitSeconds(kOutCameraSeconds);
        // Lifted while still waiting to be activated, so it appears at the top; the equal MoveBy
        // down then lands it where it was placed.
        if (part) part->SetPosition(part->Position() + Vec3::Up() * kDropHeight);
        co_await WaitSeconds(kDropDelay);
        if (part) {
            part->gameObject().SetActive(true);
            tween::MoveBy(*part, Vec3::Up() * -kDropHeight, kDropSeconds).SetOwner(this);
        }
        co_await WaitSeconds(kDropSeconds);
        if (GameObject* dust = effect()) {
            dust->SetActive(true);
            co_await WaitSeconds(kEffectWait);
        }
        FlyCamera(camera_main_trans.get(), kOutCameraSeconds);
        co_await WaitSeconds(kOutCameraSeconds);
    } else {
        FlyCamera(camera_in_trans.get(), kInCameraSeconds);
        co_await WaitSeconds(kInCameraSeconds);
        if (Transform* camera = trans_camera.get(); camera && part) {
            const Vec3 forward = camera->Forward();
            const Vec3 toPart = part->Position() - camera->Position();
            const float angle = Vec3::Angle(forward, toPart);
            // The angle carries no sign, so the cross product's y picks the direction. Forward
            // (0,0,1) and toPart (1,0,0) give y = 1, a positive quarter turn about the up axis.
            const Vec3 cross = Vec3::Cross(forward, toPart).Normalized();
            const float side = cross.y >= 0 ? 1.0f : -1.0f;
            tween::RotateBy(*camera, Vec3::Up(), side * angle, kInTurnSeconds, Space::World).SetOwner(this);
        }
        co_await WaitSeconds(kInTurnSeconds);
        if (GameObject* dust = effect()) {
            dust->SetActive(true);
            co_await WaitSeconds(kEffectWait);
        }
        if (part) part->gameObject().SetActive(true);
        co_await WaitSeconds(kInPartWait);
        FlyCamera(camera_main_trans.get(), kInCameraSeconds);
        co_await WaitSeconds(kInBackWait);
    }
    // Cleared before the event goes out, so listeners no longer find an upgrade in progress.
    upgrading_ = false;
    UpgrageEvent.Invoke(UpgradeEventType::CompleteUpgrade);
    isNeedRotateCamera = true;
}

}  // namespace hoist
