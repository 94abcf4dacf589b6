#pragma once
// The coin burst of every reward: a reward never lands in one step. kCoins coin pictures cloned
// from one jump out, fly to the coin counter and each adds its share to the profile's coins
// when it arrives; kCoins - 1 equal shares and the rest, so no coin is lost to rounding.
// Coins still flying when the owning panel goes away are credited then (CreditInFlight).
//
//   burst.Play(*this, 500, coinImage_BeCloned.get(), coinIconTrans.get(), aniCurve);

#include "platform/core/curve.h"
#include "platform/engine/scene.h"
#include "platform/ui/ui_widgets.h"

namespace hoist {

class CoinBurst {
public:
    static constexpr int kCoins = 16;

    /// The coins are a won level's reward, owed in the profile: each one that lands is taken
    /// from what is owed (GameData::PayOwedReward), so it is never paid twice.
    bool payOwedReward = false;

    /// Share of coin `index` (0-based) of a burst of `num` coins.
    static int Share(int num, int index);

    /// Starts a burst of `num` (>= 0) coins cloned from `coin` under its parent, flying to
    /// `destination` (where they are when null) eased by `ease` unless it is empty. The tweens
    /// belong to `owner`, which keeps this burst. Without a picture the coins are credited at
    /// once with a warning naming `owner`.
    void Play(Component& owner, int num, Image* coin, Transform* destination, const Curve& ease);
    /// Credits every coin still in flight; the owner calls it when it goes away.
    void CreditInFlight();
    /// Coins started and not yet credited.
    int InFlight() const { return pending_; }

private:
    void Credit(int share);
    void Fly(Component& owner, GameObject& clone, int share, Transform* destination, const Curve& ease);
    int pending_ = 0;
};

}  // namespace hoist
