/*
 * Works out where a level stands in its current row of levels, lays out the item slots for that
 * row and plays the step that moves the player along it. ShowAwardProgressAndChangeLevel starts
 * WaitPlayAwardProgress, which opens the frame and starts InitProgressItems; that one asks
 * CalRowPlace for the row's length and the level's position and stores both in num_need_show_final
 * and num_current_pos. Both sequences and the tweens held through Keep are stopped on hiding and
 * before a restart, so two builds do not move the same slots together.
 */
#include "ui/level_progress_cal.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"
#include "platform/ui/ui_widgets.h"
#include "profile/audio_manager.h"
#include "profile/game_data.h"
#include "profile/player_config.h"

namespace hoist {
namespace {

// Remainder between 0 and m - 1; 0 for a row length that is no length at all.
int Mod(int x, int m) { return m <= 0 ? 0 : ((x % m) + m) % m; }

// The parts of one item slot; null where the layout lacks them.
struct Slot {
    Transform* item = nullptr;
    Image* connector = nullptr;
    GameObject* current = nullptr;
    GameObject* reached = nullptr;
    Text* number = nullptr;  ///< optional child "Num": the level number the item stands for
};

Slot SlotParts(Transform* item) {
    Slot s;
    s.item = item;
    if (!item) return s;
    if (item->ChildCount() > 0 && item->GetChild(0)->ChildCount() > 0)
        s.connector = item->GetChild(0)->GetChild(0)->gameObject().GetComponent<Image>();
    if (item->ChildCount() > 1) s.current = &item->GetChild(1)->gameObject();
    if (item->ChildCount() > 2) s.reached = &item->GetChild(2)->gameObject();
    for (int i = 3; i < item->ChildCount(); ++i)
        if (item->GetChild(i)->gameObject().Name() == "Num") s.number = item->GetChild(i)->gameObject().GetComponent<Text>();
    return s;
}

void Show(GameObject* marker, bool shown, float scale = 1) {
    if (!marker) return;
    marker->SetActive(shown);
    if (shown) marker->transform().SetLocalScale(scale);
}

void SetFill(const Slot& s, float amount) {
    if (s.connector) s.connector->SetFillAmount(amount);
}

}  // namespace

int LevelProgressCal::RowLevel() const {
    GameData* data = GameData::Instance();
    if (!data) return 0;
    // With levelId 7 the main panel's row stands for level 7, and a row elsewhere for level 6.
    return data->levelId - 1 + (isInMainPanel ? 1 : 0);
}

// [SECTION] Row arithmetic

LevelRowPlace LevelProgressCal::CalRowPlace(const std::array<int, 8>& p, int sorderIndex, int L) {
    // N is the row's length and P the level's place in it, counted from 1.
    const int A0 = p[0], B0 = p[1], S1 = p[2], A1 = p[3], B1 = p[4], S2 = p[5], A2 = p[6], B2 = p[7];
    // The stages in order; each takes the levels up to its upper bound that the earlier ones left.
    int N = 0, P = 0;
    if (L <= A0 + B0 || L <= S1 + B0) {
        if (sorderIndex == 0) {
            // The first cycle of the other A/B variant: one row of the first two stages together.
            N = B0 + 2 * A0 <= S1 ? B0 + 2 * A0 : S1 + A1 + B1;
            P = Mod(L - 1, N) + 1;
        } else if (L <= A0 + B0) {
            // Take A0 = 3, B0 = 2, S1 = 9 and a sorderIndex other than 0. Levels 1 to 5 form one
            // row of 5, so level 4 is at place 4. Levels 6 to 11 then repeat rows of A0 = 3: level
            // 6 is at place 1 and level 8 at place 3.
            N = A0 + B0;
            P = Mod(L - 1, N) + 1;
        } else {
            N = A0;
            P = Mod(L - A0 - B0 - 1, N) + 1;
        }
    } else if (L <= S1 + A1 + B1) {
        if (sorderIndex == 0) {
            N = B0 + 2 * A0 > S1 ? S1 + A1 + B1 : A1 + B1 - B0;
            P = Mod(L - 1, N) + 1;
        } else {
            // Going on with those numbers and A1 = 5, B1 = 4, levels 12 to 18 make one row of 5 +
            // 4 - 2 = 7, with level 12 at place 1.
            N = A1 + B1 - B0;
            P = Mod(L - B0 - 1 - S1, N) + 1;
        }
    } else if (L <= S2 + B1) {
        N = A1;
        P = Mod(L - S1 - A1 - B1 - 1, N) + 1;
    } else if (L <= S2 + A2 + B2) {
        N = A2 + B2 - B1;
        P = Mod(L - B1 - 1 - A2, N) + 1;
    } else {
        // The last stage has no upper bound: rows of A2 levels repeat from here on.
        N = A2;
        P = Mod(L - S2 - A2 - B2 - 1, N) + 1;
    }
    // Some pacing numbers can make N zero or negative; Mod then gives 0 and P is 1.
    // InitProgressItems brings N into range.
    return {N, P};
}

// [SECTION] Showing

void LevelProgressCal::OnShown() { isNeedEnterWWJScene = false; }

void LevelProgressCal::OnHidden() {
    StopSequence("WaitPlayAwardProgress");
    StopSequence("InitProgressItems");
    KillTweens();
}

void LevelProgressCal::ShowAwardProgressAndChangeLevel() {
    if (!gameObject().ActiveInHierarchy()) {
        log::Warning(gameObject().Path() + ": LevelProgressCal: the row is hidden; show its panel first");
        return;
    }
    StopSequence("WaitPlayAwardProgress");
    StopSequence("InitProgressItems");
    KillTweens();
    StartSequence("WaitPlayAwardProgress", WaitPlayAwardProgress());
}

Co LevelProgressCal::WaitPlayAwardProgress() {
    Transform* row = trans_awardLevelProgress.get();
    if (!row) {
        log::Error(gameObject().Path() + ": LevelProgressCal.trans_awardLevelProgress: no row set; point it at "
                                         "the object whose children are the item slots");
        co_return;
    }
    Transform* frame = row->Parent();
    if (frame) {
        frame->gameObject().SetActive(true);
        frame->SetLocalScale(0);
    }
    StartSequence("InitProgressItems", InitProgressItems());  // runs to its first wait: N is set
    row->SetLocalScale(num_need_show_final < 5 ? 1.35f : 1.0f);
    if (frame) Keep(tween::Scale(*frame, 1, 0.2f));
    // Outlasts the row's own animation, which takes at most 0.3 + 0.5 + 0.15 + 0.1 = 1.05 seconds.
    co_await WaitSeconds(2.7);
}

Co LevelProgressCal::InitProgressItems() {
    Transform* row = trans_awardLevelProgress.get();
    if (!row) co_return;
    const int C = row->ChildCount();
    LevelRowPlace place = CalRowPlace(PacingNumbers(), PlayerConfigManager::CurrentSorderIndex(), RowLevel());
    int N = place.num, P = place.pos;
    if (C < 1) {
        log::Error(row->gameObject().Path() + ": the progress row has no item slots; it needs " +
                   std::to_string(kSlotCount));
        co_return;
    }
    if (N < 1 || N > C) {
        log::Error(row->gameObject().Path() + ": a row of " + std::to_string(N) + " items for level " +
                   std::to_string(RowLevel()) + " does not fit the " + std::to_string(C) +
                   " item slots; check the level pacing numbers");
        // N is clamped first because P's upper limit is N: 12 items and place 11 on 10 slots
        // become 10 and 10.
        N = std::clamp(N, 1, C);
        P = std::clamp(P, 1, N);
    }
    num_need_show_final = N;
    num_current_pos = P;
    // Decided with P and N: a result panel left before the row's animation ends still leads
    // to the claw machine.
    if (!isInMainPanel && P == N - 1) isNeedEnterWWJScene = true;

    // The row uses the last N slots: with 10 slots and N = 4, slots 6 to 9 show.
    for (int i = 0; i < C; ++i) row->GetChild(i)->gameObject().SetActive(i >= C - N);

    // Slots 0 and 1 never move, so their distance is the spacing of every showing.
    const float d = C > 1 ? row->GetChild(1)->LocalPosition().x - row->GetChild(0)->LocalPosition().x : 0.0f;
    Transform* anchor = nullptr;
    if (N >= 5) {
        anchor = row->GetChild(std::clamp(kSlotCount - N, 0, C - 1));
    } else if (N == 4) {
        anchor = row->GetChild(std::min(1, C - 1));
    } else if (C > 2) {
        anchor = row->GetChild(2);
        // Slot 2 is first set one spacing after slot 1, so the row's start does not depend on
        // where an earlier showing left it.
        anchor->SetLocalPosition(row->GetChild(1)->LocalPosition() + Vec3{d, 0, 0});
    } else {
        anchor = row->GetChild(C - 1);
    }
    const Vec3 origin = anchor->LocalPosition();

    std::vector<Slot> items;
    for (int i = 0; i < N; ++i) {
        Slot s = SlotParts(row->GetChild(C - N + i));
        if (!s.connector || !s.current || !s.reached)
            log::Error(s.item->gameObject().Path() +
                       ": an item slot needs child 0 holding the connector (a Filled Image as its child 0), "
                       "child 1 the current marker and child 2 the reached marker");
        // For N = 6 and P = 4, items 0 and 1 are reached with full connectors, item 2 is reached
        // with an empty one, item 3 is current, item 4 has no marker and item 5 shows its reached
        // marker at 0.75.
        if (i < P - 2) {
            Show(s.current, false);
            Show(s.reached, true);
            SetFill(s, 1);
        } else {
            SetFill(s, 0);
            if (i == P - 2) {
                Show(s.reached, true);
                Show(s.current, false);
            } else if (i == P - 1) {
                if (P == N) {
                    // The last level of the row is the bonus picture's slot; on the menu the
                    // "you are here" marker stands over it as over any other current level.
                    Show(s.current, isInMainPanel, 1);
                    Show(s.reached, true, 0.75f);
                } else {
                    Show(s.current, true, 1);
                    Show(s.reached, false);
                }
            } else {
                Show(s.current, false);
                Show(s.reached, i == N - 1, 0.75f);
            }
        }
        // Each level item carries its level number; the bonus picture at the end carries none.
        if (s.number) {
            s.number->gameObject().SetActive(i < N - 1);
            // Counts so that the item at place P carries RowLevel(): for level 14 at P = 4, items
            // 0 to 3 read 11 to 14.
            s.number->SetText(std::to_string(RowLevel() - P + 1 + i));
        }
        s.item->SetLocalPosition(origin + Vec3{i * d, 0, 0});
        items.push_back(s);
    }
    Transform* last = items.back().item;
    last->SetLocalPosition(last->LocalPosition() + Vec3{0.3f * d, 0, 0});

    // Everything above ran inside the StartSequence call; this is the first wait, where control
    // goes back to WaitPlayAwardProgress.
    co_await WaitSeconds(0.3);
    if (isInMainPanel) co_return;  // the main panel shows a still picture

    // The connector filled here belongs to the item before the current one, so a level at place 1
    // has none to fill.
    if (P >= 2 && items[P - 2].connector) {
        Image* fill = items[P - 2].connector;
        // The tween runs on over later frames, so its callbacks check a Ref rather than the bare
        // pointer in case the image is gone.
        Ref<Image> ref(fill);
        Keep(tween::Float([ref] { return ref ? ref->FillAmount() : 1.0f; },
                          [ref](float v) {
                              if (ref) ref->SetFillAmount(v);
                          },
                          1, 0.5f, fill));
        co_await WaitSeconds(0.5);
    }

    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySoundEffect_Coomon(SoundEffects::AddProgress, 1);
    const Slot& now = items[P - 1];
    if (now.reached) {
        Transform& M = now.reached->transform();
        if (P == N) {
            Keep(tween::Scale(M, 1, 0.15f));
            co_await WaitSeconds(0.15);
            Keep(tween::Scale(M, 0.9f, 0.1f));
            co_await WaitSeconds(0.1);
        } else {
            if (now.current) Keep(tween::Scale(now.current->transform(), 0, 0.15f));
            // Scaled to 0 before it is switched on, so the marker does not flash at its full size
            // before growing.
            M.SetLocalScale(0);
            now.reached->SetActive(true);
            Keep(tween::Scale(M, 1.05f, 0.15f));
            co_await WaitSeconds(0.15);
            Keep(tween::Scale(M, 1, 0.1f));
            co_await WaitSeconds(0.1);
        }
    }
}

// [SECTION] Tweens of one build

Tween LevelProgressCal::Keep(Tween t) {
    // Ended tweens are dropped on each call, so the list does not grow with every showing.
    std::erase_if(tweens, [](const Tween& old) { return !old.IsActive(); });
    t.SetOwner(this);
    tweens.push_back(t);
    return t;
}

void LevelProgressCal::KillTweens() {
    for (Tween& t : tweens) t.Kill(false);
    tweens.clear();
}

void LevelProgressCal::Describe(Fields<LevelProgressCal>& f) {
    DescribePacing(f);
    f        .Field("trans_awardLevelProgress", &LevelProgressCal::trans_awardLevelProgress)
        .Field("isInMainPanel", &LevelProgressCal::isInMainPanel);
    f.Method("ShowAwardProgressAndChangeLevel", &LevelProgressCal::ShowAwardProgressAndChangeLevel);
}

HOIST_COMPONENT(LevelProgressCal)

}  // namespace hoist
