#pragma once
// What the two unlock popups (a console skin, a house style) do alike when they come up: hold
// the push view closed, show the native ad, and unfold the decline button after a pause, on
// real time so it comes even while the game is paused.

#include "platform/engine/scene.h"
#include "platform/anim/tween.h"

namespace hoist::unlock_popup {

/// Seconds before the decline button unfolds, and of the unfolding.
inline constexpr float kLoseDelay = 2;
inline constexpr float kLoseUnfold = 0.1f;

/// The shared show-time work; `loseUnfold` holds the decline button's tween (restarted).
void ShowAdsAndUnfoldDecline(const Component& owner, Transform* btnLose, Tween& loseUnfold);

}  // namespace hoist::unlock_popup
