/*
 * Splits a reward into flying coin clones and adds it to the profile piece by piece. Play divides
 * the sum with Share, Fly raises pending_ by each share as its coin starts, and Credit lowers it
 * when the coin lands. CreditInFlight pays whatever pending_ still holds, so the owner has to call
 * it as it goes away, when the flights can no longer complete.
 */
#include "ui/coin_burst.h"

#include <algorithm>
#include <string>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/anim/tween.h"
#include "profile/game_data.h"

namespace hoist {

int CoinBurst::Share(int num, int index) {
    // For 500 coins the first 15 pictures carry 33 each and the last carries 500 - 495 = 5. Below
    // 15 the regular share is 0 and the last one carries everything.
    const int regular = num / (kCoins - 1);
    return index < kCoins - 1 ? regular : num - (kCoins - 1) * regular;
}

void CoinBurst::Credit(int share) {
    pending_ -= share;
    GameData* data = GameData::Instance();
    if (data && payOwedReward)
        data->PayOwedReward(share);  // nothing left owed: paid already, at the end of the run
    else if (data)
        data->AddCoinAllNum(share);
    else if (!payOwedReward)
        log::Warning("coin burst: no profile; " + std::to_string(share) + " coins not credited");
}

void CoinBurst::CreditInFlight() {
    if (pending_ > 0) Credit(pending_);
}

void CoinBurst::Fly(Component& owner, GameObject& clone, int share, Transform* destination, const Curve& ease) {
    Transform& t = clone.transform();
    Random& random = owner.engine().random();
    const Vec3 jump = t.LocalPosition() + Vec3{static_cast<float>(random.Range(-300, 300)),
                                              static_cast<float>(random.Range(0, 400)), 0};
    const float flyTime = random.Range(0.2f, 0.5f);
    // Without a destination this is the place before the jump, so the coin falls back to where it
    // began.
    const Vec3 to = destination ? destination->Position() : t.Position();
    Tween up = tween::LocalMove(t, jump, 0.4f);
    Tween fly = tween::Move(t, to, flyTime);
    if (!ease.Empty()) {
        up.SetEase(ease);
        fly.SetEase(ease);
    }
    pending_ += share;
    Ref<GameObject> cloneRef(&clone);
    Engine* engine = &owner.engine();
    // The coin flies on whatever happens to the panel (tweens play on hidden objects); its share
    // is credited when it arrives. The tweens die with the owner, and this burst with it.
    TweenSequence flight = tween::NewSequence();
    // The flight is inserted at 0.5 s, 0.1 s after the 0.4 s jump ends; with a flyTime of 0.2 to
    // 0.5 s the share is credited 0.7 to 1 s after the start.
    flight.Append(up).Insert(0.4f * 0.75f + 0.2f, fly).SetOwner(&owner).OnComplete([this, share, cloneRef, engine] {
        Credit(share);
        if (GameObject* c = cloneRef.get()) engine->Destroy(c, 0.05f);
    });
}

void CoinBurst::Play(Component& owner, int num, Image* coin, Transform* destination, const Curve& ease) {
    num = std::max(0, num);
    if (!coin) {
        log::Warning(owner.gameObject().Path() + ": no coin picture to clone; crediting " + std::to_string(num) +
                     " coins at once");
        // Credit subtracts the sum from pending_, so it is added first to leave the count of coins
        // in flight unchanged.
        pending_ += num;
        Credit(num);
        return;
    }
    GameObject& original = coin->gameObject();
    Transform* parent = original.transform().Parent();
    for (int i = 0; i < kCoins; ++i) {
        const int share = Share(num, i);
        if (i == kCoins - 1 && share <= 0) continue;  // the rest is empty: no coin for it
        GameObject* clone = owner.engine().Instantiate(original, parent);
        if (!clone) continue;
        clone->SetName(original.Name() + "_" + std::to_string(i));
        clone->SetActive(true);
        Fly(owner, *clone, share, destination, ease);
    }
}

}  // namespace hoist
