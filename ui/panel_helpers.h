#pragma once
// Small calls the panels share for the objects their fields point at. Every one takes a missing
// object (an unset field, a dead Ref) and then does nothing, so a panel can call it on any field.
//
//   SetActive(trans_success, true);           // a Ref<Transform> or a Transform*
//   SetScale(Child(coins, 0), 0);             // grows in later
//   PlaySound(SoundEffects::CoinCollect);     // the click itself: AudioManager::PlayButtonClick()
//   copy->SetName(CloneName("Item_0", 3));    // "Item_3"

#include <string>

#include "platform/core/object.h"
#include "platform/engine/scene.h"
#include "profile/audio_manager.h"

namespace hoist {

/// Shows or hides the object of `t`.
inline void SetActive(Transform* t, bool on) {
    if (t) t->gameObject().SetActive(on);
}
inline void SetActive(const Ref<Transform>& t, bool on) { SetActive(t.get(), on); }

/// Sets the local scale of `t` to `s` on all three axes.
inline void SetScale(Transform* t, float s) {
    if (t) t->SetLocalScale(s);
}
inline void SetScale(const Ref<Transform>& t, float s) { SetScale(t.get(), s); }

/// Child `index` of `parent`: null for a missing parent; a missing child is also null, with the
/// engine's error line naming the parent's path.
inline Transform* Child(Transform* parent, int index) { return parent ? parent->GetChild(index) : nullptr; }

/// Plays a common sound effect at full volume through the audio manager; nothing without one.
inline void PlaySound(SoundEffects effect) {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySoundEffect_Coomon(effect, 1);
}

/// The name of a copied list widget: "Item_0" with index 3 gives "Item_3", the first widget's
/// name with the number after its last "_" replaced ("Item" gives "Item_3").
inline std::string CloneName(const std::string& first, int index) {
    const std::size_t cut = first.rfind('_');
    return (cut == std::string::npos ? first + "_" : first.substr(0, cut + 1)) + std::to_string(index);
}

}  // namespace hoist
