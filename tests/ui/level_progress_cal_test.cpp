// The progress row of coming levels: the row arithmetic for both A/B variants, the items as the
// game's LevelProgress template shows them on the main and the result panel, and the claw-machine
// decision.

#include "ui/level_progress_cal.h"

#include <algorithm>
#include <array>
#include <string>

#include "ads/game_bridge.h"
#include "platform/audio/audio.h"
#include "platform/ui/ui_widgets.h"
#include "profile/game_data.h"
#include "tests/flow/game_assets_fixture.h"

namespace hoist {
namespace {

constexpr std::array<int, 8> kDefaultPacing = {2, 1, 2, 3, 1, 14, 4, 2};
constexpr std::array<int, 8> kSecondPacing = {4, 2, 4, 4, 2, 16, 4, 2};

TEST(LevelProgressRow, RowLengthAndPlaceOfEachLevel) {
    struct Case {
        const std::array<int, 8>* pacing;
        int sorderIndex, level, num, pos;
    };
    const auto* A = &kDefaultPacing;
    const auto* B = &kSecondPacing;
    static const Case kCases[] = {
        // Default numbers, A/B index 0: 1-6 one row of 6, 7-15 rows of 3, 16-20 a row of 5, then rows of 4.
        {A, 0, 1, 6, 1}, {A, 0, 3, 6, 3}, {A, 0, 5, 6, 5}, {A, 0, 6, 6, 6},
        {A, 0, 7, 3, 1}, {A, 0, 8, 3, 2}, {A, 0, 9, 3, 3}, {A, 0, 10, 3, 1}, {A, 0, 15, 3, 3},
        {A, 0, 16, 5, 1}, {A, 0, 20, 5, 5},
        {A, 0, 21, 4, 1}, {A, 0, 24, 4, 4}, {A, 0, 25, 4, 1}, {A, 0, 100, 4, 4},
        // The second numbers, A/B index 1: 1-6 a row of 6, 7-10 a row of 4, then rows of 4.
        {B, 1, 1, 6, 1}, {B, 1, 6, 6, 6}, {B, 1, 7, 4, 1}, {B, 1, 9, 4, 3}, {B, 1, 10, 4, 4},
        {B, 1, 11, 4, 1}, {B, 1, 18, 4, 4}, {B, 1, 19, 4, 1}, {B, 1, 22, 4, 4}, {B, 1, 23, 4, 1},
        {B, 1, 29, 4, 3}, {B, 1, 30, 4, 4}, {B, 1, 31, 4, 1},
        // Default numbers without the A/B change: the first stage as the table has it.
        {A, 1, 1, 3, 1}, {A, 1, 3, 3, 3}, {A, 1, 4, 3, 1}, {A, 1, 6, 3, 3},
        // The result panel on a first level that was never won (level 0) stays in the row.
        {A, 0, 0, 6, 6},
    };
    for (const Case& c : kCases) {
        LevelRowPlace place = LevelProgressCal::CalRowPlace(*c.pacing, c.sorderIndex, c.level);
        EXPECT_EQ(place.num, c.num) << "A/B " << c.sorderIndex << " level " << c.level;
        EXPECT_EQ(place.pos, c.pos) << "A/B " << c.sorderIndex << " level " << c.level;
    }
    // Pacing numbers that give no row at all do not divide by zero.
    LevelRowPlace none = LevelProgressCal::CalRowPlace({0, 0, 0, 0, 0, 0, 0, 0}, 1, 5);
    EXPECT_EQ(none.num, 0);
    EXPECT_EQ(none.pos, 1);
}

// The game's LevelProgress template under a canvas, with the start-up services.
class LevelProgressTest : public test::GameAssetsTest {
protected:
    /// Loads the row for `levelId` with A/B index `sorderIndex`, the profile's pacing handed over
    /// as the panels do, and starts the build (no frame run after it).
    LevelProgressCal& ShowRow(bool mainPanel, int sorderIndex, int levelId) {
        Scene("Scene_1", std::string(R"({"objects": [{"template": "Prefab/common/GameServices", "keptOnce": true},
            {"name": "UIRoot", "components": [{"type": "Canvas"}], "children": [
              {"template": "Prefab/Panel/LevelProgress", "name": "LevelProgress",
               "set": {"": {"LevelProgressCal": {"isInMainPanel": )") +
                                 (mainPanel ? "true" : "false") + "}}}}]}]}");
        StartGame(R"(["Scene_1"])");
        EXPECT_TRUE(engine->LoadSceneNow(0)) << ::testing::PrintToString(engine->SceneErrors());
        // Index 0 only comes from the loading screen's test panel; else the services fix 1.
        GameBridge::Instance()->IsNeedOpenABTestPanel = sorderIndex == 0;
        Frames(1);
        GameData& data = *GameData::Instance();
        data.SetLevelID(levelId);
        LevelProgressCal& cal = *At<LevelProgressCal>("/UIRoot/LevelProgress");
        auto n = data.PacingNumbers();
        cal.SetSomeToolAwardSorderData(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
        engine->Service<AudioService>().Recorder().Clear();
        cal.ShowAwardProgressAndChangeLevel();
        return cal;
    }
    int AddProgressSounds() {
        int n = 0;
        for (const AudioEvent& e : engine->Service<AudioService>().Recorder().Events())
            if (e.kind == AudioEventKind::Play && e.clipPath == "Prefab/MusicPrefab/AddProgress") ++n;
        return n;
    }
    static float Visible(Transform& marker) {
        return marker.gameObject().ActiveSelf() ? marker.LocalScale().x : 0.0f;
    }
};

TEST_F(LevelProgressTest, ItemsConnectorsAndTheClawMachineDecision) {
    struct Case {
        bool mainPanel;
        int sorderIndex, levelId;
        int num, pos;
        bool claw;
        const char* why;
    };
    static const Case kCases[] = {
        {false, 0, 6, 6, 5, true, "after level 5: the claw machine comes next"},
        {false, 0, 7, 6, 6, false, "after level 6: the bonus picture pops to 1 and settles at 0.9"},
        {true, 0, 8, 3, 2, false, "main panel before level 8: a still row of 3"},
        {true, 0, 6, 6, 6, false, "main panel before level 6: the marker stands over the bonus picture's slot"},
        {true, 0, 1, 6, 1, false, "main panel before level 1: the marker over the first slot"},
        {false, 0, 8, 3, 1, false, "after level 7: first of a row, no connector fills"},
        {false, 0, 17, 5, 1, false, "after level 16: a row of 5"},
        {true, 0, 21, 4, 1, false, "main panel before level 21: a row of 4"},
        {false, 1, 10, 4, 3, true, "A/B index 1, after level 9: the claw machine comes next"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        LevelProgressCal& cal = ShowRow(c.mainPanel, c.sorderIndex, c.levelId);
        const int N = c.num, P = c.pos;
        EXPECT_EQ(cal.num_need_show_final, N);
        EXPECT_EQ(cal.num_current_pos, P);
        EXPECT_EQ(cal.IsNeedEnterWWJScene(), c.claw) << "decided with P and N, before the row animates";
        Transform& frame = engine->FindByPath("/UIRoot/LevelProgress/Frame")->transform();
        Transform& row = *frame.Find("Row");
        EXPECT_FLOAT_EQ(frame.LocalScale().x, 0) << "the frame grows from nothing";
        EXPECT_FLOAT_EQ(row.LocalScale().x, N < 5 ? 1.35f : 1.0f);

        // The marker of the level just won pops past 1 (to 1.05, or to 1 for the bonus picture).
        float peak = 0;
        for (int f = 0; f < 72; ++f) {  // 1.2 s, when the result panel reads the decision
            Frames(1);
            peak = std::max(peak, Visible(*row.GetChild(6 - N + P - 1)->GetChild(2)));
        }
        EXPECT_FLOAT_EQ(frame.LocalScale().x, 1);
        EXPECT_EQ(cal.IsNeedEnterWWJScene(), c.claw);
        EXPECT_EQ(AddProgressSounds(), c.mainPanel ? 0 : 1);
        if (!c.mainPanel) { EXPECT_NEAR(peak, P == N ? 1.0f : 1.05f, 0.02f); }

        // The last N slots are the items; slots 0 and 1 keep the spacing d = 140.
        const float d = 140;
        const float anchorX = N >= 5 ? -350 + d * (6 - N) : N == 4 ? -210 : -70;
        for (int k = 0; k < 6 - N; ++k) EXPECT_FALSE(row.GetChild(k)->gameObject().ActiveSelf()) << "slot " << k;
        for (int i = 0; i < N; ++i) {
            SCOPED_TRACE("item " + std::to_string(i));
            Transform& item = *row.GetChild(6 - N + i);
            EXPECT_TRUE(item.gameObject().ActiveSelf());
            EXPECT_NEAR(item.LocalPosition().x, anchorX + i * d + (i == N - 1 ? 0.3f * d : 0), 1e-3);
            float fill = item.GetChild(0)->GetChild(0)->gameObject().GetComponent<Image>()->FillAmount();
            float current = Visible(*item.GetChild(1));
            float reached = Visible(*item.GetChild(2));
            EXPECT_FLOAT_EQ(fill, i < P - 2 || (i == P - 2 && !c.mainPanel) ? 1.0f : 0.0f);
            // The menu marks the level about to be played, the last of the row too.
            float wantCurrent = c.mainPanel && i == P - 1 ? 1.0f : 0.0f;
            float wantReached = i < P - 1                ? 1.0f
                                : i > P - 1              ? (i == N - 1 ? 0.75f : 0.0f)
                                : c.mainPanel            ? (P == N ? 0.75f : 0.0f)
                                : P == N                 ? 0.9f
                                                         : 1.0f;
            EXPECT_NEAR(current, wantCurrent, 1e-4);
            EXPECT_NEAR(reached, wantReached, 1e-4);
        }
    }
}

TEST_F(LevelProgressTest, ShowingTheRowAgainStartsAfreshAndClearsTheDecision) {
    LevelProgressCal& cal = ShowRow(false, 0, 6);  // after level 5
    Frames(72);
    ASSERT_TRUE(cal.IsNeedEnterWWJScene());
    GameObject& root = *engine->FindByPath("/UIRoot/LevelProgress");
    root.SetActive(false);
    root.SetActive(true);
    EXPECT_FALSE(cal.IsNeedEnterWWJScene()) << "cleared each time the row becomes active";

    // A row of 3 moves the slots; a row of 6 afterwards puts them back on the layout's spacing.
    GameData::Instance()->SetLevelID(8);
    cal.ShowAwardProgressAndChangeLevel();
    Frames(10);
    GameData::Instance()->SetLevelID(7);
    cal.ShowAwardProgressAndChangeLevel();
    Frames(72);
    Transform& row = engine->FindByPath("/UIRoot/LevelProgress/Frame/Row")->transform();
    for (int k = 0; k < 6; ++k) {
        EXPECT_TRUE(row.GetChild(k)->gameObject().ActiveSelf()) << k;
        EXPECT_NEAR(row.GetChild(k)->LocalPosition().x, -350 + 140 * k + (k == 5 ? 42 : 0), 1e-3) << k;
        EXPECT_NEAR(Visible(*row.GetChild(k)->GetChild(2)), k == 5 ? 0.9f : 1.0f, 1e-4) << k;
    }
    EXPECT_FALSE(cal.IsNeedEnterWWJScene());
}

TEST_F(LevelProgressTest, PacingThatGivesNoFittingRowIsReported) {
    LevelProgressCal& cal = ShowRow(true, 1, 3);
    cal.SetSomeToolAwardSorderData(5, 4, 9, 3, 1, 14, 4, 2);  // a first row of 9 items
    logs.Clear();
    cal.ShowAwardProgressAndChangeLevel();
    EXPECT_TRUE(logs.Contains("/UIRoot/LevelProgress/Frame/Row: a row of 9 items for level 3 does not fit the 6 item slots"));
    EXPECT_EQ(cal.num_need_show_final, 6);
    EXPECT_EQ(cal.num_current_pos, 3);
    Frames(30);
}

}  // namespace
}  // namespace hoist
