// The claw-machine scene "Game_wwj" as the game ships it: paying a play, steering the carriage
// with the desk's lever, the claw taking the highest ball under it, the prize of each ball kind
// paid into the profile, the videos for doubled coins and two more plays (granted once), the
// skin prize (caught by aiming at the gift box), a miss that costs nothing, and the ways back to
// the level. Played through the UI by object path and through the input layer at screen points.
//
// Sections: [SECTION] The scene, [SECTION] Playing, [SECTION] Leaving, [SECTION] Videos,
//           [SECTION] The skin prize.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clawmachine/input_manager_wwj.h"
#include "clawmachine/wwj_ball.h"
#include "clawmachine/wwj_manager.h"
#include "clawmachine/wwj_panel.h"
#include "level/option_floor.h"
#include "validate/validate.h"
#include "platform/engine/engine.h"
#include "platform/host/host_messages.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/host/publisher_sdk.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/host/input_record.h"
#include "platform/engine/input_script.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "tests/support/game_scene_fixture.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;
using State = WWJManager::StateType;

const std::string kPanel = "/WWJCanvas/WWJPanel";
const std::string kPay = kPanel + "/PayBtn";
const std::string kMorePlays = kPanel + "/GetPlaysBtn";
const std::string kDecline = kPanel + "/DeclineBtn";
const std::string kCollectCoins = kPanel + "/RewardWindow/CoinPrize/NoThanks";
const std::string kDouble = kPanel + "/RewardWindow/CoinPrize/DoubleBtn";
const std::string kCollectSkin = kPanel + "/RewardWindow/SkinPrize/CollectBtn";
const std::string kGiveUpSkin = kPanel + "/RewardWindow/SkinPrize/GiveUpBtn";

class ClawMachineTest : public test::GameSceneTest {
protected:
    /// The game's own assets on a store holding `coins` (level `level`), started in the claw
    /// machine; runs until the heap has settled and the pay button is in.
    void Open(int coins = 100, int level = 5, const std::function<void(Engine&)>& before = {},
              std::pair<int, int> screen = {1080, 1920}, Language language = Language::English) {
        EngineOptions options;
        options.screenWidth = screen.first;
        options.screenHeight = screen.second;
        options.language = language;
        MakeEngine(options);
        engine->prefs().SetString("GameMainData_Velmora", std::to_string(level) + "/" + std::to_string(coins) + "/1");
        if (before) before(*engine);
        LoadNow("Game_wwj");
        states.clear();
        WWJManager::GameStateChangeEvent.Add([this](State s) { states.push_back(s); }, engine->FindObjectOfType<WWJManager>());
        Seconds(4);
        machine = WWJManager::Instance();
        panel = engine->FindObjectOfType<WWJPanel>();
        data = GameData::Instance();
        ASSERT_TRUE(machine && panel && data && CheckWWJ::Instance() && OptionFloor::Instance());
    }
    bool Shown(const std::string& path) { return Obj(path).ActiveInHierarchy(); }
    SdkStandInState& Sdk() { return SdkStandIn::State(*engine); }
    Prefs& Store() { return engine->prefs(); }

    /// Balls lying in the cabinet (the templates under /Balls are inactive and do not count).
    std::vector<GameObject*> Balls() {
        std::vector<GameObject*> out;
        Transform& balls = Obj("/Balls").transform();
        for (int i = 0; i < balls.ChildCount(); ++i) {
            GameObject& b = balls.GetChild(i)->gameObject();
            if (b.ActiveSelf() && !b.IsDestroyPending()) out.push_back(&b);
        }
        return out;
    }
    void ClearHeap() {
        for (GameObject* b : Balls()) engine->Destroy(b);
        Frames(2);
    }
    /// A copy of the ball template `name` held still at `world`.
    GameObject* Place(const std::string& name, Vec3 world) {
        GameObject* copy = engine->Instantiate(Obj("/Balls/" + name), &Obj("/Balls").transform());
        copy->GetComponent<Rigidbody>()->isKinematic = true;
        copy->transform().SetPosition(world);
        copy->SetActive(true);
        return copy;
    }
    /// The point of the cabinet floor straight under the claw, at height y.
    Vec3 UnderClaw(float y) {
        Vec3 p = Obj("/Claw/GrabPoint").transform().Position();
        return {p.x, y, p.z};
    }
    Vec2 DeskPoint(const std::string& child) {
        OptionFloor& floor = *OptionFloor::Instance();
        Vec3 s = floor.OptionCamera()->WorldToScreenPoint(Obj(floor.gameObject().Path() + child).transform().Position());
        return {s.x, s.y};
    }
    /// Presses and releases the desk's put-down button through the input layer.
    void PressDrop() {
        Input& in = engine->input();
        const Vec2 button = DeskPoint("/Desk/ButtonBase/Button");
        in.FeedPointerDown(button);
        Frames(1);
        in.FeedPointerUp(button);
        Frames(1);
    }
    /// Pays a play and waits for the desk to be up.
    void Pay() {
        Click(kPay);
        Seconds(1.2f);
    }
    /// Pays, drops, and runs until the prize is on show (buttons popped in).
    void PlayToPrize() {
        Pay();
        DropToPrize();
    }
    /// Drops the claw on a raised desk and runs until the prize is on show.
    void DropToPrize() {
        PressDrop();
        for (int i = 0; i < 12 * 60 && machine->GameState() != State::Success; ++i) Frames(1);
        ASSERT_EQ(machine->GameState(), State::Success);
        Seconds(2.6f);
    }
    /// A world point as the cabinet's (main) camera shows it, in screen pixels with y up.
    Vec2 OnScreen(Vec3 world) {
        const Vec3 s = Camera::Main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    /// Presses the desk's lever at `lever`, moves the finger by `drag` pixels, holds it `frames`
    /// frames and lets go, through the input layer.
    void HoldStick(Vec2 lever, Vec2 drag, int frames) {
        Input& in = engine->input();
        in.FeedPointerDown(lever);
        Frames(1);
        in.FeedPointerMove(lever + drag);
        Frames(frames);
        in.FeedPointerUp(lever + drag);
        Frames(1);
    }
    /// A finger's tap on the panel element at `path` (its centre), through the input layer.
    void Tap(const std::string& path) {
        auto* rect = dynamic_cast<RectTransform*>(&Obj(path).transform());
        ASSERT_NE(rect, nullptr) << path;
        const Vec2 at = rect->ScreenCenter();
        engine->input().FeedPointerDown(at);
        Frames(1);
        engine->input().FeedPointerUp(at);
        Frames(1);
    }
    /// Steers the claw with the lever until `target` is outlined under it (the highest ball in
    /// the detector), reading only what the screen shows: the claw and the target through the
    /// cabinet's camera. False if it never lights up.
    bool AimAt(GameObject& target) {
        WWJBall& ball = *target.GetComponent<WWJBall>();
        Transform& carriage = Obj("/Carriage").transform();
        for (int step = 0; step < 60 && !ball.IsShowOutLine(); ++step) {
            // Where the claw comes down on the heap, against where the target lies.
            const Vec3 c = carriage.Position(), t = target.transform().Position();
            const Vec2 miss = OnScreen(t) - OnScreen({c.x, t.y, c.z});
            const float pixels = miss.Length();
            if (pixels < 1) break;
            const Vec2 towards = miss * (1 / pixels);
            HoldStick(DeskPoint("/Desk/Layout_360/Lever_360"), towards * 140,
                      std::clamp(static_cast<int>(pixels / 12), 1, 30));
            Frames(2);
        }
        return ball.IsShowOutLine();
    }
    /// The ball closest to the middle of the cabinet of the kind `type` (or any common ball).
    GameObject* BallOf(std::optional<BallType> type) {
        GameObject* best = nullptr;
        float bestD = 1e9f;
        for (GameObject* b : Balls()) {
            const BallType t = b->GetComponent<WWJBall>()->curentBallType;
            const bool common = t == BallType::Common_blue || t == BallType::Common_red || t == BallType::Common_yellow;
            if (type ? t != *type : !common) continue;
            const Vec3 p = b->transform().Position();
            const float d = p.x * p.x + p.z * p.z;
            if (d < bestD) bestD = d, best = b;
        }
        return best;
    }
    /// Plays the visit the gift-box replay holds, as a player would, and writes what the finger
    /// did to `file`.
    void RecordGiftBoxReplay(const fs::path& file) {
        MakeEngine();
        LoadNow("Game_wwj");
        RecordingHeader header;
        header.scene = "Game_wwj";
        std::string error;
        std::unique_ptr<InputRecorder> recorder = InputRecorder::Open(file, header, error);
        ASSERT_TRUE(recorder) << error;
        InputRecorder* r = recorder.get();
        engine->input().onFeed = [r, this](const FedInput& e) { r->Feed(engine->time().frameCount + 1, e); };
        engine->beforeFrame = [r](Engine&) { r->EndFrame(); };
        Seconds(4);
        machine = WWJManager::Instance();
        // The first play on the common ball nearest the middle.
        Tap(kPay);
        Seconds(1.2f);
        GameObject* first = BallOf(std::nullopt);
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(AimAt(*first));
        PressDrop();
        for (int i = 0; i < 12 * 60 && machine->GameState() != State::Success; ++i) Frames(1);
        ASSERT_EQ(machine->GameState(), State::Success);
        Seconds(2.6f);
        Tap(kCollectCoins);
        WaitCoins();
        // Two more plays, and the gift box that dropped in with them.
        Tap(kMorePlays);
        Seconds(1.5f);
        GameObject* gift = BallOf(BallType::GiftBox);
        ASSERT_NE(gift, nullptr) << "the gift box came with the offer";
        Tap(kPay);
        Seconds(1.2f);
        ASSERT_TRUE(AimAt(*gift)) << "the gift box never lit up under the claw";
        PressDrop();
        for (int i = 0; i < 12 * 60 && machine->GameState() != State::Success; ++i) Frames(1);
        ASSERT_EQ(machine->GetBallType(), 100);
        Seconds(2.6f);
        Tap(kCollectSkin);
        Seconds(1);
        engine->beforeFrame = nullptr;
        r->EndFrame();
        r->Finish(engine->time().frameCount);
        engine->input().onFeed = nullptr;
        EXPECT_EQ(Store().GetString("Cloth_LockInfoID"), "1/1/0/0/0");
    }
    int Coins() { return data->coinAllNum; }
    void WaitCoins() { Seconds(2.5f); }

    LogCapture logs;
    WWJManager* machine = nullptr;
    WWJPanel* panel = nullptr;
    GameData* data = nullptr;
    std::vector<State> states;
};

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// [SECTION] The scene

TEST_F(ClawMachineTest, TheSceneStartsWithOnePlayTheFloorDownAndTheHeapSpawned) {
    Open();
    for (const LogLine& line : logs.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
    EXPECT_EQ(machine->GameState(), State::OptionFloor);
    EXPECT_EQ(panel->num_canPay, 1);
    EXPECT_TRUE(Shown(kPanel + "/Top/Plays/Plays_1"));
    EXPECT_FALSE(Shown(kPanel + "/Top/Plays/Plays_0"));
    EXPECT_NEAR(OptionFloor::Instance()->Desk()->LocalPosition().y, -5, 1e-4f) << "the desk waits out of sight";
    EXPECT_EQ(Balls().size(), 25u);
    EXPECT_FALSE(Shown("/Machine/Obstacle")) << "the fence goes 3 s after the start";
    EXPECT_EQ(Obj(kPanel + "/Top/CoinBar/CoinText").GetComponent<Text>()->GetText(), "100");
    EXPECT_NEAR(Obj(kPay).transform().LocalScale().x, 1, 1e-4f);
    // The next skin of the rotation is the prize on show.
    EXPECT_EQ(panel->currSkin_needToBeUnlocked, 1);
    EXPECT_TRUE(Shown(kPanel + "/Prize/SkinIcon"));
    EXPECT_FALSE(Shown(kPanel + "/Prize/BallIcon"));
}

TEST_F(ClawMachineTest, GameWwjPassesTheValidator) {
    std::vector<validate::Finding> findings = validate::ValidateAssets(fs::path(HOIST_SOURCE_DIR) / "assets");
    for (const validate::Finding& f : findings) EXPECT_NE(f.file, "Scenes/Game_wwj.json") << validate::Format(f);
}

TEST_F(ClawMachineTest, TheCameraFitsTallScreens) {
    struct Case {
        int width, height;
        const char* place;  // where the main camera stands
    };
    static const Case kCases[] = {
        {1080, 1920, "/CameraPlaces/Camera_0"},  // 1.78: the scene's own place
        {1080, 2340, "/CameraPlaces/Camera_1"},  // 19.5:9
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.height);
        Open(100, 5, {}, {c.width, c.height});
        const Vec3 cam = Obj("/Main Camera").transform().Position();
        EXPECT_LT(Vec3::Distance(cam, Obj(c.place).transform().Position()), 1e-3f);
    }
}

// [SECTION] Playing

TEST_F(ClawMachineTest, APlayTakesTheHighestBallUnderTheClawAndPaysItsPrize) {
    struct Case {
        const char* lower;
        const char* higher;
        int index;  // GetBallType of the higher ball
    };
    static const Case kCases[] = {
        {"Ball_Red", "Ball_Perfect", 0},
        {"Ball_Perfect", "Ball_Red", 1},
        {"Ball_Red", "Ball_Yellow", 2},
        {"Ball_Yellow", "Ball_Blue", 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.higher);
        Open(100);
        ClearHeap();
        const Vec3 lowAt = UnderClaw(0.18f);
        GameObject* low = Place(c.lower, lowAt);
        GameObject* high = Place(c.higher, UnderClaw(0.7f));
        Pay();
        EXPECT_EQ(panel->num_canPay, 0) << "the play is spent";
        EXPECT_TRUE(Shown(kPanel + "/Top/Plays/Plays_0"));
        EXPECT_NEAR(OptionFloor::Instance()->Desk()->LocalPosition().y, 0, 1e-3f) << "the desk is up";
        ASSERT_NE(CheckWWJ::Instance()->CurrentCollider(), nullptr);
        EXPECT_EQ(&CheckWWJ::Instance()->CurrentCollider()->gameObject(), high) << "the higher ball is chosen";
        EXPECT_TRUE(high->GetComponent<WWJBall>()->IsShowOutLine());
        EXPECT_FALSE(low->GetComponent<WWJBall>()->IsShowOutLine());

        states.clear();
        DropToPrize();
        EXPECT_EQ(states.front(), State::PutDown);
        EXPECT_EQ(states.back(), State::Success);
        EXPECT_EQ(machine->currentBall(), high->GetComponent<WWJBall>());
        EXPECT_EQ(machine->GetBallType(), c.index);
        EXPECT_LT(Vec3::Distance(high->transform().Position(), Obj("/Machine/Chute").transform().Position()), 1.0f)
            << "the ball was let go over the chute";
        EXPECT_LT(Vec3::Distance(low->transform().Position(), lowAt), 0.05f) << "the other ball stays";

        const int prize = panel->currentGetCoinNum;
        if (c.index == 0)
            EXPECT_EQ(prize, 2000);
        else
            EXPECT_TRUE(prize == 400 || prize == 600 || prize == 800) << prize;
        EXPECT_TRUE(Shown(kPanel + "/RewardWindow/CoinPrize"));
        EXPECT_EQ(Obj(kPanel + "/RewardWindow/CoinPrize/AmountPlate/Amount").GetComponent<Text>()->GetText(),
                  "+" + std::to_string(prize));
        EXPECT_EQ(Obj(kPanel + "/RewardWindow/CoinPrize/BallPic").GetComponent<Image>()->GetSprite()->name,
                  "ball_" + std::to_string(c.index));

        Click(kCollectCoins);
        Click(kCollectCoins);  // a second press pays nothing more
        WaitCoins();
        EXPECT_EQ(Coins(), 100 + prize);
        EXPECT_EQ(Store().GetString("GameMainData_Velmora"), "5/" + std::to_string(100 + prize) + "/1");
        EXPECT_EQ(panel->CoinsInFlight(), 0);
    }
}

TEST_F(ClawMachineTest, AMissDipsAndGivesTheFloorBackWithoutSpendingAnything) {
    Open();
    ClearHeap();
    Pay();
    states.clear();
    PressDrop();
    EXPECT_EQ(machine->GameState(), State::PutDown);
    Seconds(2.9f);
    EXPECT_EQ(machine->GameState(), State::OptionFloor);
    EXPECT_EQ(states, (std::vector<State>{State::PutDown, State::OptionFloor, State::OptionFloor}));
    Seconds(1.1f);
    EXPECT_NEAR(OptionFloor::Instance()->Desk()->LocalPosition().y, 0, 1e-3f);
    EXPECT_EQ(machine->GetBallType(), -1);
    EXPECT_FALSE(Shown(kPanel + "/RewardWindow"));

    // The same play goes on: a ball placed now is taken by the next drop.
    Place("Ball_Blue", UnderClaw(0.18f));
    Frames(3);
    DropToPrize();
    EXPECT_EQ(machine->GetBallType(), 3);
    EXPECT_EQ(panel->num_canPay, 0);
}

TEST_F(ClawMachineTest, TheLeverSteersTheCarriageWithinItsRectangle) {
    Open();
    Pay();
    Transform& carriage = Obj("/Carriage").transform();
    const Vec3 start = carriage.Position();
    Input& in = engine->input();
    const Vec2 lever = DeskPoint("/Desk/Layout_360/Lever_360");
    in.FeedPointerDown(lever);
    Frames(1);
    in.FeedPointerMove(lever + Vec2{-400, 400});  // far: full tilt on both axes
    Frames(1);
    EXPECT_FLOAT_EQ(machine->rotate_diao_para, -1);
    EXPECT_FLOAT_EQ(machine->length_diao_para, 1);
    Seconds(3);  // longer than the 1.2 units to each edge take
    // Left and away from the player, who looks along +z with +x to the right: the far left
    // corner, and never past it.
    const Vec3 corner = carriage.Position();
    EXPECT_FLOAT_EQ(corner.x, -1.2f);
    EXPECT_FLOAT_EQ(corner.z, 1.2f);
    EXPECT_NEAR(corner.y, start.y, 1e-4f);
    in.FeedPointerUp(lever + Vec2{-400, 400});
    Frames(1);
    EXPECT_FALSE(machine->isUpdateHandRotateOrLength);
    const Vec3 stopped = carriage.Position();
    Frames(30);
    EXPECT_EQ(carriage.Position(), stopped) << "the released lever stops the carriage";
}

// The lever's knob goes where the finger goes, as the desk's camera shows it, on both axes.
TEST_F(ClawMachineTest, TheLeverTiltsTheWayTheFingerMoves) {
    Open();
    Pay();
    OptionFloor& floor = *OptionFloor::Instance();
    const Camera& cam = *floor.OptionCamera();
    Transform& knob = *Obj(floor.gameObject().Path() + "/Desk/Layout_360/Lever_360").transform().GetChild(1);
    Input& in = engine->input();
    const Vec2 lever = DeskPoint("/Desk/Layout_360/Lever_360");
    for (Vec2 finger : {Vec2{-80, 0}, Vec2{80, 0}, Vec2{0, 80}, Vec2{0, -80}}) {
        SCOPED_TRACE("drag " + std::to_string(finger.x) + "," + std::to_string(finger.y));
        const Vec3 before = cam.WorldToScreenPoint(knob.Position());
        in.FeedPointerDown(lever);
        Frames(1);
        in.FeedPointerMove(lever + finger);
        Frames(1);
        const Vec3 after = cam.WorldToScreenPoint(knob.Position());
        in.FeedPointerUp(lever + finger);
        Frames(2);
        // Screen pixels with y up, as the finger's.
        if (finger.x != 0) {
            EXPECT_GT((after.x - before.x) * finger.x, 0) << "sideways: moved " << after.x - before.x;
        }
        if (finger.y != 0) {
            EXPECT_GT((after.y - before.y) * finger.y, 0) << "up/down: moved " << after.y - before.y;
        }
    }
}

// The claw as the player sees it through the cabinet's camera: the stick pushed right takes it
// right on the screen, pushed up takes it up (away into the cabinet), and the same on the play
// after a catch, which ended with the carriage over the chute.
TEST_F(ClawMachineTest, TheClawFollowsTheStickFromThePlayersViewOnEveryPlay) {
    Open(100);
    ClearHeap();
    Transform& claw = Obj("/Claw").transform();
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE("play " + std::to_string(play + 1));
        Pay();
        const Vec2 lever = DeskPoint("/Desk/Layout_360/Lever_360");
        for (Vec2 stick : {Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1}}) {
            SCOPED_TRACE("stick " + std::to_string(stick.x) + "," + std::to_string(stick.y));
            const Vec2 before = OnScreen(claw.Position());
            HoldStick(lever, stick * 150, 20);
            const Vec2 moved = OnScreen(claw.Position()) - before;
            const float along = moved.x * stick.x + moved.y * stick.y;
            const float across = std::abs(moved.x * stick.y - moved.y * stick.x);
            EXPECT_GT(along, 30) << "moved " << moved.x << "," << moved.y << " pixels";
            // Perspective bends a move toward the player a little outwards; the stick's own
            // direction still leads.
            EXPECT_LT(across, 0.5f * along) << "moved " << moved.x << "," << moved.y << " pixels";
        }
        // A catch: the carriage takes the ball to the chute and the prize is paid.
        Place("Ball_Red", UnderClaw(0.18f));
        Frames(3);
        DropToPrize();
        EXPECT_EQ(machine->GetBallType(), 1);
        const Vec3 c = Obj("/Carriage").transform().Position();
        EXPECT_TRUE(std::abs(c.x) <= 1.2f + 1e-4f && std::abs(c.z) <= 1.2f + 1e-4f)
            << "the carriage is back over the cabinet: " << c.x << "," << c.z;
        Click(kCollectCoins);
        WaitCoins();
        if (play == 0) {
            Click(kMorePlays);
            Seconds(0.5f);
            ClearHeap();
        }
    }
}

// A player who steers the claw until the gift box lights up under it and drops wins the skin:
// the replay pays the first play on a coin ball, takes the two more plays, aims at the gift box
// by the lever alone and collects the skin. HOIST_RECORD_CLAW_REPLAY=1 plays the aiming itself
// (the outline under the claw tells when to drop, as it tells the player) and writes the replay.
TEST_F(ClawMachineTest, AReplayAimingAtTheGiftBoxWinsTheSkin) {
    const fs::path file = fs::path(HOIST_SOURCE_DIR) / "tests/clawmachine/replays/gift_box.jsonl";
    if (std::getenv("HOIST_RECORD_CLAW_REPLAY")) {
        RecordGiftBoxReplay(file);
        return;
    }
    std::vector<std::string> errors;
    std::optional<InputScript> script = InputScript::Load(file.string(), errors);
    ASSERT_TRUE(script) << ::testing::PrintToString(errors);
    std::string error;
    std::optional<RecordingHeader> header = ReadRecordingHeader(file, error);
    ASSERT_TRUE(header) << error;
    MakeEngine();
    LoadNow(header->scene);
    engine->beforeFrame = [&](Engine& e) {
        for (auto& err : script->ApplyFrame(e, e.time().frameCount)) ADD_FAILURE() << err;
    };
    std::vector<int> prizes;
    WWJManager::GameStateChangeEvent.Add(
        [&](State s) {
            if (s == State::Success) prizes.push_back(WWJManager::Instance()->GetBallType());
        },
        engine->FindObjectOfType<WWJManager>());
    ASSERT_TRUE(header->frames);
    Frames(static_cast<int>(*header->frames));
    ASSERT_EQ(prizes.size(), 2u) << "a coin ball, then the gift box";
    EXPECT_NE(prizes[0], 100);
    EXPECT_EQ(prizes[1], 100) << "the second catch is the gift box";
    EXPECT_EQ(Store().GetString("Cloth_LockInfoID"), "1/1/0/0/0") << "the skin is the player's";
    EXPECT_EQ(Store().GetInt("Unlockskin"), 1);
}

// [SECTION] Leaving

TEST_F(ClawMachineTest, TheBackButtonLeavesOnlyWhileNothingIsUnderWay) {
    const std::string back = kPanel + "/Top/BackBtn";
    Open(100);
    ClearHeap();
    Button& button = *Obj(back).GetComponent<Button>();
    EXPECT_TRUE(button.IsInteractable());
    Place("Ball_Red", UnderClaw(0.18f));
    Pay();
    EXPECT_FALSE(button.IsInteractable()) << "greyed during the play";
    EXPECT_LT(Obj(back).GetComponent<Image>()->GetColor().a, 0.5f);
    DropToPrize();
    EXPECT_FALSE(button.IsInteractable()) << "greyed while the prize is on show";
    Click(kCollectCoins);
    Frames(10);
    EXPECT_FALSE(button.IsInteractable()) << "greyed while the coins fly";
    WaitCoins();
    ASSERT_TRUE(Shown(kMorePlays));
    EXPECT_TRUE(button.IsInteractable());
    EXPECT_EQ(Obj(back).GetComponent<Image>()->GetColor().a, 1.0f);
    const int coins = Coins();
    Click(back);
    Frames(2);
    EXPECT_TRUE(StartsWith(engine->ActiveScene().Name(), "Scene_")) << engine->ActiveScene().Name();
    EXPECT_EQ(Coins(), coins);
}

// [SECTION] Videos

TEST_F(ClawMachineTest, DoublingThePerfectBallPaysFourThousandOnce) {
    Open(100);
    ClearHeap();
    Place("Ball_Perfect", UnderClaw(0.18f));
    PlayToPrize();
    ASSERT_TRUE(Shown(kDouble));
    Click(kDouble);  // the stand-in ends the video with success a frame later
    Frames(3);
    EXPECT_EQ(Sdk().Count("Open", "double_kwup"), 1);
    Click(kCollectCoins);  // taken already: nothing more
    HostMessages::Deliver("GameBridge", "VedioComplete", "0");
    WaitCoins();
    EXPECT_EQ(Coins(), 100 + 4000);
    EXPECT_EQ(panel->CoinsInFlight(), 0);
}

TEST_F(ClawMachineTest, CoinsCollectedWhileTheDoublingVideoRunsArePaidOnce) {
    Open(100);
    ClearHeap();
    Place("Ball_Perfect", UnderClaw(0.18f));
    PlayToPrize();
    ASSERT_TRUE(Shown(kDouble));
    // In one frame: the doubling video asked for, then the plain collect before it ends.
    panel->OnClickBtn(7);
    panel->OnClickBtn(4);
    Frames(3);
    EXPECT_EQ(Sdk().Count("Open", "double_kwup"), 1);
    HostMessages::Deliver("GameBridge", "VedioComplete", "0");
    WaitCoins();
    EXPECT_EQ(Coins(), 100 + 2000) << "the plain prize only: the video's double comes too late";
}

TEST_F(ClawMachineTest, TwoMorePlaysForAVideoAreGrantedOncePerVisit) {
    Open(100);
    ClearHeap();
    Place("Ball_Red", UnderClaw(0.18f));
    PlayToPrize();
    Click(kCollectCoins);
    WaitCoins();
    // No play left: the offer comes, with two special balls dropped in.
    ASSERT_TRUE(Shown(kMorePlays));
    EXPECT_TRUE(Shown(kDecline));
    EXPECT_EQ(Balls().size(), 2u) << "a perfect ball and a gift box joined the (emptied) heap";
    int gifts = 0;
    for (GameObject* b : Balls()) gifts += b->GetComponent<WWJBall>()->curentBallType == BallType::GiftBox;
    EXPECT_EQ(gifts, 1);

    Click(kMorePlays);
    Frames(3);
    EXPECT_EQ(panel->num_canPay, 2);
    EXPECT_TRUE(panel->isAleasyGetNewCoin);
    EXPECT_TRUE(Shown(kPanel + "/Top/Plays/Plays_2"));
    EXPECT_FALSE(Shown(kDecline));
    // A late grant of the same video, or a second one, adds nothing.
    panel->HandleEventCallBackEvent(CallBackType::VedioWWJGetPayNum, "");
    HostMessages::Deliver("GameBridge", "VedioComplete", "0");
    Frames(3);
    EXPECT_EQ(panel->num_canPay, 2);

    // Both plays spent: no second offer, the visit ends in the level scene.
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play);
        ClearHeap();
        Place("Ball_Blue", UnderClaw(0.18f));
        Seconds(0.3f);
        PlayToPrize();
        Click(kCollectCoins);
        WaitCoins();
    }
    Frames(3);
    EXPECT_TRUE(StartsWith(engine->ActiveScene().Name(), "Scene_")) << engine->ActiveScene().Name();
}

TEST_F(ClawMachineTest, WithoutTheOfferVideoTheMachineIsLeftAfterTheCoins) {
    Open(100, 5, [](Engine& e) { SdkStandIn::State(e).SetReady("dj_kwup", false); });
    ClearHeap();
    Place("Ball_Yellow", UnderClaw(0.18f));
    PlayToPrize();
    const int prize = panel->currentGetCoinNum;
    ASSERT_TRUE(prize == 400 || prize == 600 || prize == 800) << prize;
    Click(kCollectCoins);
    WaitCoins();
    Frames(3);
    EXPECT_EQ(engine->ActiveScene().Name(), "Scene_5") << "the profile's level 5";
    EXPECT_EQ(GameData::Instance()->coinAllNum, 100 + prize) << "the coins of the one prize, and no more";
    EXPECT_EQ(Store().GetString("GameMainData_Velmora"), "5/" + std::to_string(100 + prize) + "/1");
}

TEST_F(ClawMachineTest, DecliningTheOfferMovesTheSkinOnAndLeaves) {
    Open(100);
    ClearHeap();
    Place("Ball_Red", UnderClaw(0.18f));
    PlayToPrize();
    Click(kCollectCoins);
    WaitCoins();
    Seconds(2.5f);
    Click(kDecline);
    Frames(3);
    EXPECT_TRUE(StartsWith(engine->ActiveScene().Name(), "Scene_"));
    EXPECT_EQ(MyTool::GetRanSkinIndex(false), 2) << "the next skin of the rotation is offered next time";
}

TEST_F(ClawMachineTest, LeavingOffersTheHomeOnlyAfterLevelsTwoPastAMultipleOfFiveAboveSix) {
    struct Case {
        int level;
        bool offered;
    };
    static const Case kCases[] = {{7, true}, {12, true}, {2, false}, {5, false}, {8, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.level);
        Open(100, c.level);
        GameObject* home = engine->FindByPath("/UIRoot/UnlockHomePanel");
        if (!home) home = engine->CreateObject("UnlockHomePanel", &Obj("/UIRoot").transform());
        home->SetActive(false);
        panel->ChangeScene();
        Frames(2);
        EXPECT_TRUE(StartsWith(engine->ActiveScene().Name(), "Scene_"));
        EXPECT_EQ(home->ActiveSelf(), c.offered);
    }
}

// [SECTION] The skin prize

TEST_F(ClawMachineTest, TheGiftBoxWinsTheSkinOnShow) {
    Open(100);
    ClearHeap();
    machine->Born2Ball(true);
    ClearHeap();
    Place("GiftBox", UnderClaw(0.2f));
    PlayToPrize();
    EXPECT_EQ(machine->GetBallType(), 100);
    ASSERT_TRUE(Shown(kPanel + "/RewardWindow/SkinPrize"));
    EXPECT_FALSE(Shown(kPanel + "/RewardWindow/CoinPrize"));
    // The large picture of the prize skin, not the small one standing in.
    EXPECT_EQ(Obj(kPanel + "/RewardWindow/SkinPrize").transform().GetChild(0)->gameObject().GetComponent<Image>()->GetSprite()->name,
              "skinIndex_big_1");
    Click(kCollectSkin);
    Click(kCollectSkin);  // once only
    EXPECT_EQ(Store().GetString("Cloth_LockInfoID"), "1/1/0/0/0");
    EXPECT_EQ(Store().GetString("Skin_SelectedID"), "1/0");
    EXPECT_EQ(Store().GetInt("Unlockskin"), 1);
    EXPECT_EQ(Sdk().Count("SendEvent", "Unlockskin"), 1);
    EXPECT_TRUE(GameData::Instance()->isUnLockSkinByWWJ);
    EXPECT_EQ(Coins(), 100) << "a skin, not coins";
    Seconds(0.8f);
    EXPECT_EQ(OptionFloor::Instance()->gameObject().Name(), "OptionFloor_New") << "the desk in the new skin";
    Seconds(1.5f);
    EXPECT_TRUE(StartsWith(engine->ActiveScene().Name(), "Scene_")) << "no play left: back to the level";
}

TEST_F(ClawMachineTest, TheGiftBoxTipFollowsItInTheInterfaceLanguage) {
    for (Language language : {Language::English, Language::Chinese}) {
        const bool zh = language == Language::Chinese;
        SCOPED_TRACE(zh ? "zh" : "en");
        Open(100, 5, {}, {1080, 1920}, language);
        ClearHeap();
        GameObject* gift = Place("GiftBox", UnderClaw(0.2f));
        Seconds(1.3f);
        WWJBall& ball = *gift->GetComponent<WWJBall>();
        ASSERT_TRUE(ball.trans_pop);
        Transform& tip = *ball.trans_pop;
        EXPECT_EQ(tip.Parent(), nullptr) << "the tip leaves the ball so it does not roll with it";
        EXPECT_TRUE(tip.gameObject().ActiveSelf());
        EXPECT_EQ(tip.GetChild(0)->GetChild(0)->gameObject().ActiveSelf(), !zh);
        EXPECT_EQ(tip.GetChild(0)->GetChild(1)->gameObject().ActiveSelf(), zh);
        EXPECT_NEAR(tip.LocalScale().x, 1, 1e-4f);
        gift->transform().SetPosition(gift->transform().Position() + Vec3{0.3f, 0, 0});
        Frames(1);
        EXPECT_LT(Vec3::Distance(tip.Position(), gift->transform().Position()), 1e-4f);
        ball.HidePop();
        Seconds(0.3f);
        EXPECT_NEAR(tip.LocalScale().x, 0, 1e-4f);
    }
}

TEST_F(ClawMachineTest, GivingTheSkinUpGrantsNothing) {
    Open(100);
    ClearHeap();
    Place("GiftBox", UnderClaw(0.2f));
    PlayToPrize();
    Click(kGiveUpSkin);
    Frames(3);
    EXPECT_EQ(Store().GetString("Cloth_LockInfoID"), "1/0/0/0/0");
    EXPECT_EQ(Store().GetInt("Unlockskin"), 0);
    EXPECT_TRUE(StartsWith(engine->ActiveScene().Name(), "Scene_"));
}

}  // namespace
}  // namespace hoist
