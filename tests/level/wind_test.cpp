// The wind: its gusts on their beat, when it rises, what it does to a free body and to a
// pendulum swung by it, and the gust effect it shows. (A crane level whose load it swings is in
// crane_level_test.cpp.)

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "level/game_manager.h"
#include "level/wind.h"
#include "platform/physics/physics.h"
#include "tests/support/level_scene.h"

namespace hoist::test {
namespace {

using Json = nlohmann::json;
using P = LevelParts;

/// A steady wind along +x of `strength`, gusts off unless set later.
Json WindAlongX(float strength, Json more = Json::object()) {
    Json wind = {{"type", "Wind"}, {"direction", {1, 0, 0}}, {"strength", strength}, {"riseSeconds", 0}};
    wind.update(more);
    return P::Obj("Wind", {0, 0, 0}, Json::array({wind}));
}

class WindTest : public LevelSceneTest {
protected:
    void Load(Json objects) { ASSERT_TRUE(LoadLevel(P::Scene(objects))); }
    Wind& TheWind() { return *engine->FindByPath("/Wind")->GetComponent<Wind>(); }
    WindSway& Sway(const std::string& path) { return *engine->FindByPath(path)->GetComponent<WindSway>(); }
};

TEST_F(WindTest, GustsComeOnTheirBeatAndTheWindRisesSmoothly) {
    Load({WindAlongX(1, {{"direction", {3, 7, 4}}, {"gustStrength", 2}, {"gustPeriod", 5}, {"gustSeconds", 2},
                         {"gustDelay", 2}, {"riseSeconds", 2}})});
    const Wind& w = TheWind();
    struct Case {
        float t, gust;
    };
    // Calm until the delay, then a sin² gust of 2 s at the start of every 5 s.
    const Case kGusts[] = {{0, 0}, {1.9f, 0}, {2, 0}, {2.5f, 0.5f}, {3, 1}, {3.5f, 0.5f}, {4.5f, 0},
                           {6.9f, 0}, {8, 1}, {13, 1}, {14.2f, 0}};
    for (const Case& c : kGusts) EXPECT_NEAR(w.GustAt(c.t), c.gust, 1e-4f) << "t = " << c.t;
    // Along the ground only (the y part dropped), normalised: (3, 0, 4) / 5; half risen halfway
    // through the rise (smoothstep), full after it.
    const Vec3 half = w.WindAt(1);
    EXPECT_NEAR(half.x, 0.6f * 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(half.y, 0);
    EXPECT_NEAR(half.z, 0.8f * 0.5f, 1e-4f);
    const Vec3 atPeak = w.WindAt(8);  // a gust's peak: 1 + 2
    EXPECT_NEAR(atPeak.x, 0.6f * 3, 1e-4f);
    EXPECT_NEAR(atPeak.z, 0.8f * 3, 1e-4f);
    EXPECT_FLOAT_EQ(w.WindAt(0).Length(), 0);
}

TEST_F(WindTest, TheWindRisesTheFirstTimeTheLevelReachesItsState) {
    Load({P::Profile(), P::Controller("Level", {{"type", "GameManager"}, {"levelType", "XiPan"}}),
          WindAlongX(2, {{"startOnState", "OptionFloor"}})});
    Frames(2);
    Wind& w = TheWind();
    EXPECT_FALSE(w.IsBlowing());
    EXPECT_FLOAT_EQ(w.Current().Length(), 0);
    Gm().SetGameState(State::Game);
    Frames(10);
    EXPECT_FALSE(w.IsBlowing()) << "rose before the lever phase";
    Gm().SetGameState(State::OptionFloor);
    Frames(60);
    EXPECT_TRUE(w.IsBlowing());
    EXPECT_NEAR(w.Seconds(), 1, 0.02f);
    EXPECT_NEAR(w.Current().x, 2, 1e-4f);
    // Reaching the state again does not start it over.
    Gm().SetGameState(State::OptionFloor);
    Frames(1);
    EXPECT_GT(w.Seconds(), 1);
}

TEST_F(WindTest, AListedBodyGainsSpeedAtTheWindsPushAndAKinematicOneIsLeftAlone) {
    auto body = [](const std::string& name, float x, bool kinematic) {
        return P::Obj(name, {x, 5, 0},
                   {{{"type", "Rigidbody"}, {"mass", 3}, {"useGravity", false}, {"isKinematic", kinematic}},
                    {{"type", "SphereCollider"}, {"radius", 0.3}}});
    };
    Load({body("Free", 0, false), body("Held", 10, true), WindAlongX(1.5f, {{"bodies", {"/Free", "/Held"}}})});
    Frames(1);
    Seconds(2);
    // v = a t, whatever the mass: 1.5 units/s² for 2 s.
    EXPECT_NEAR(engine->FindByPath("/Free")->GetComponent<Rigidbody>()->Velocity().x, 3, 0.1f);
    EXPECT_NEAR(T("/Held").Position().x, 10, 1e-5f);
}

TEST_F(WindTest, ASwaySettlesDownwindWhereTheWindBalancesGravity) {
    // One pivot on its own, one on a parent turned a quarter round: both hang downwind in world x.
    auto pendulum = [](const std::string& name, float x, float yaw) {
        Json sway = {{"type", "WindSway"}, {"wind", "/Wind"}, {"length", 2}, {"response", 1.5}, {"damping", 3}};
        Json pivot = P::Obj("Pivot", {0, 0, 0}, Json::array({sway}), {P::Obj("Bob", {0, -2, 0})});
        Json holder = P::Obj(name, {x, 6, 0}, Json::array(), {pivot});
        holder["rotation"] = {0, yaw, 0};
        return holder;
    };
    Load({pendulum("Straight", 0, 0), pendulum("Turned", 10, 90), WindAlongX(2)});
    Frames(1);
    Seconds(8);
    // tan θ = response × W / g
    const float theta = std::atan(1.5f * 2 / WindSway::kGravity);
    for (const char* holder : {"/Straight", "/Turned"}) {
        SCOPED_TRACE(holder);
        const std::string root = holder;
        EXPECT_NEAR(Sway(root + "/Pivot").TiltDegrees().x, theta * kRad2Deg, 0.3f);
        EXPECT_NEAR(Sway(root + "/Pivot").TiltDegrees().z, 0, 0.05f);
        const Vec3 bob = T(root + "/Pivot/Bob").Position() - T(root).Position();
        EXPECT_NEAR(bob.x, 2 * std::sin(theta), 0.02f) << "downwind by L sin θ";
        EXPECT_NEAR(bob.y, -2 * std::cos(theta), 0.02f);
        EXPECT_NEAR(bob.z, 0, 0.02f);
        EXPECT_NEAR(Sway(root + "/Pivot").Offset().x, 2 * std::sin(theta), 0.02f);
    }
}

TEST_F(WindTest, AGustSwingsASwayOutAndItSwingsBackInTheLull) {
    Json sway = {{"type", "WindSway"}, {"wind", "/Wind"}, {"length", 2.5}, {"damping", 1}};
    Load({P::Obj("Pivot", {0, 6, 0}, Json::array({sway}), {P::Obj("Bob", {0, -2.5, 0})}),
          WindAlongX(0.5f, {{"gustStrength", 4}, {"gustPeriod", 6}, {"gustSeconds", 2}, {"gustDelay", 1}})});
    Frames(1);
    Seconds(1);  // the breeze only
    const float breeze = Sway("/Pivot").Offset().x;
    Seconds(1.2f);  // into the gust
    const float gust = Sway("/Pivot").Offset().x;
    Seconds(4);  // the lull
    const float lull = Sway("/Pivot").Offset().x;
    EXPECT_GT(gust, breeze + 0.4f);
    EXPECT_LT(lull, gust - 0.4f);
}

TEST_F(WindTest, ASwayThatHoldsOutsideTheLeversKeepsItsTiltWhileTheLevelMovesTheLoad) {
    Json sway = {{"type", "WindSway"}, {"wind", "/Wind"}, {"length", 2}, {"isNeedHoldOutsideLevers", true}};
    Json sock = {{"type", "WindSway"}, {"wind", "/Wind"}, {"length", 0.5}};
    Load({P::Profile(), P::Controller("Level", {{"type", "GameManager"}, {"levelType", "XiPan"}}),
          P::Obj("Pivot", {0, 6, 0}, Json::array({sway}), {P::Obj("Bob", {0, -2, 0})}),
          P::Obj("Sock", {5, 3, 0}, Json::array({sock})), WindAlongX(1, {{"gustStrength", 3}, {"gustDelay", 0}})});
    Frames(1);
    Gm().SetGameState(State::OptionFloor);
    Seconds(1);
    Gm().SetGameState(State::PutDown);
    const Vec3 held = Sway("/Pivot").TiltDegrees();
    const Vec3 sockBefore = Sway("/Sock").TiltDegrees();
    Seconds(1.5f);
    EXPECT_FLOAT_EQ(Sway("/Pivot").TiltDegrees().x, held.x);
    EXPECT_NE(Sway("/Sock").TiltDegrees().x, sockBefore.x) << "a windsock goes on flapping";
    Gm().SetGameState(State::OptionFloor);
    Seconds(0.5f);
    EXPECT_NE(Sway("/Pivot").TiltDegrees().x, held.x) << "the lever phase again: it swings on";
}

TEST_F(WindTest, TheGustEffectIsUpExactlyWhileAGustBlows) {
    Json effect = P::Obj("Streaks", {0, 0, 0});
    Load({effect, WindAlongX(0, {{"gustStrength", 3}, {"gustPeriod", 4}, {"gustSeconds", 2}, {"gustDelay", 1},
                                 {"showDuringGust", "/Streaks"}})});
    Frames(1);
    const GameObject& streaks = T("/Streaks").gameObject();
    for (int frame = 0; frame < 600; ++frame) {
        Frames(1);
        EXPECT_EQ(streaks.ActiveSelf(), TheWind().Gust() >= Wind::kGustShown) << "frame " << frame;
    }
}

}  // namespace
}  // namespace hoist::test
