/*
 * Builds skin previews from a template and animates the swap. BornOneOption makes and dresses a
 * copy, ChangeOneOption slides it in while the copy held in currentOptionTrans leaves, and the
 * next change finds the newcomer there. The effect and the background colour work apart from that
 * copy.
 */
#include "skins/skin_change_manager.h"

#include "level/option_floor.h"
#include "platform/core/log.h"
#include "platform/anim/tween.h"
#include "profile/audio_manager.h"

namespace hoist {

void SkinChangeManager::Describe(Fields<SkinChangeManager>& f) {
    f.Field("optionTemplate", &SkinChangeManager::optionTemplate)
        .Field("came_bg", &SkinChangeManager::came_bg)
        .Field("bg_colorList", &SkinChangeManager::bg_colorList)
        .Field("successEffetct", &SkinChangeManager::successEffetct);
    f.Method("ChangeOneOption", &SkinChangeManager::ChangeOneOption)
        .Method("PlaySuccessEffect", &SkinChangeManager::PlaySuccessEffect)
        .Method("ChangeColor", &SkinChangeManager::ChangeColor);
}
HOIST_COMPONENT(SkinChangeManager)

void SkinChangeManager::OnFirstFrame() { currentOptionTrans = Ref<Transform>(BornOneOption(-1)); }

Vec3 SkinChangeManager::StagePosition() const {
    return optionTemplate ? optionTemplate->LocalPosition() : Vec3::Zero();
}

Transform* SkinChangeManager::BornOneOption(int id) {
    if (!optionTemplate) {
        log::Error(gameObject().Path() + ": SkinChangeManager.optionTemplate is not set; no console to preview");
        return nullptr;
    }
    GameObject* copy = engine().Instantiate(optionTemplate->gameObject(), nullptr);
    copy->SetActive(true);
    OptionFloor* floor = copy->GetComponent<OptionFloor>();
    if (!floor) return nullptr;
    // 0 is a skin number of its own, so a negative id, such as the -1 of OnFirstFrame, asks for
    // the equipped skin.
    if (id < 0)
        floor->ChangeSkinBaseId();
    else
        floor->ChangeSkin(id);
    return &copy->transform();
}

void SkinChangeManager::ChangeOneOption(int id) {
    const Vec3 stage = StagePosition();
    const Vec3 offset = Vec3::Forward() * kSlideDistance;
    Transform* next = BornOneOption(id);
    // With the stage at 1 on the forward axis, the new copy starts at 5 and moves to 1, while the
    // old one moves to -3. Removal at 0.5 s leaves 0.3 s after the slide.
    if (next) next->SetLocalPosition(stage + offset);

    if (Transform* leaving = currentOptionTrans.get()) {
        tween::LocalMove(*leaving, stage - offset, kSlideSeconds);
        // Each copy that leaves gets its own removal, so quick changes never strand one.
        engine().Destroy(&leaving->gameObject(), kRemoveSeconds);
    }
    // Replaced only after the old copy has been sent off. A null next empties the stage.
    currentOptionTrans = Ref<Transform>(next);
    if (next) tween::LocalMove(*next, stage, kSlideSeconds);
}

void SkinChangeManager::PlaySuccessEffect() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySoundEffect_Coomon(SoundEffects::SuccessDlower, 1);
    if (!successEffetct) return;
    GameObject* effect = engine().Instantiate(successEffetct->gameObject(), successEffetct->Parent());
    effect->SetActive(true);
}

void SkinChangeManager::ChangeColor(int id) {
    if (!came_bg) return;
    Color target = kDefaultBackground;
    // With two colours in the list, ids 0 and 1 pick from it; -1 and 2 fall back.
    if (id >= 0 && id < static_cast<int>(bg_colorList.size())) target = bg_colorList[static_cast<std::size_t>(id)];
    Camera* camera = came_bg.get();
    // The lambdas hold the bare pointer, so the tween must not outlast the camera.
    tween::ColorTo([camera] { return camera->backgroundColor; }, [camera](Color c) { camera->backgroundColor = c; },
                   target, kColorSeconds, camera);
}

}  // namespace hoist
