#pragma once
// A small two-rope XiPan level built in the scratch assets, played through the pointer.
//
//   camera at (0, 1, -10) looking along +z, portrait 1080 × 1920
//   wall "Bg" at z = 2 (front face z = 1.9), x in [-3, 3], y in [-4, 4]
//   hang point (0, 4, 1.7); cups Cup_0 (-1.5, 1.2, 1.7), Cup_1 (1.5, 1.2, 1.7), kinematic
//   load "Car" at (0, -2, 1.5) with target points P0 (-1, -1.5, 1.5), P1 (1, -1.5, 1.5) and the
//   wrong point P2 (0, -1.5, 1.5) on the loose part "Door"
//   ropes of rest length 4 (so each has 4 − |cup − hang| of slack at the start)
//   the option floor template at (50, 0, 0), two levers listed, the third hidden

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "level/game_manager.h"
#include "level/input_manager.h"
#include "level/option_floor.h"
#include "level/rope_rig.h"
#include "platform/physics/physics.h"
#include "platform/engine/reflect.h"
#include "platform/render/render.h"
#include "platform/physics/rope.h"
#include "tests/support/level_scene.h"

namespace hoist::test {

inline const Vec3 kHang{0, 4, 1.7f};
inline const Vec3 kCup0{-1.5f, 1.2f, 1.7f};
inline const Vec3 kCup1{1.5f, 1.2f, 1.7f};
inline const Vec3 kP0{-1, -1.5f, 1.5f};
inline const Vec3 kP1{1, -1.5f, 1.5f};
inline const Vec3 kP2{0, -1.5f, 1.5f};
inline constexpr float kWallFront = 1.9f;
inline constexpr float kRopeLength = 4;
inline constexpr float kAimOffset = 101;  // pixels from the finger to the aim point

class RopeLevelTest : public LevelSceneTest {
protected:
    using StateType = GameManager::StateType;

    static Json Obj(std::string name, Json components = Json::array(), Json children = Json::array()) {
        children = test::ListOf(std::move(children));
        Json o = {{"name", std::move(name)}, {"components", test::ListOf(std::move(components))}};
        if (!children.empty()) o["children"] = std::move(children);
        return o;
    }
    static Json V(Vec3 v) { return LevelParts::V(v); }

    /// The level scene; `gameManager` fields are merged into the GameManager component and
    /// `extraObjects` appended to the roots.
    Json LevelScene(const Json& gameManager, const Json& extraObjects) {
        auto cup = [](const char* name, Vec3 p) {
            Json o = Obj(name, {{{"type", "Rigidbody"}, {"mass", 1}, {"isKinematic", true}},
                                {{"type", "SphereCollider"}, {"radius", 0.25}},
                                {{"type", "SimRopeBodyAdapter"}},
                                {{"type", "Sucker"}}});
            o["position"] = V(p);
            o["layer"] = "Sucker";
            return o;
        };
        auto rope = [](const char* name, const char* tool) {
            return Obj(name, {{{"type", "SimRope"}, {"hangPoint", "/Rig/Hang"}, {"attachedTo", tool},
                               {"restLength", kRopeLength}},
                              {{"type", "SimRopeCursor"}},
                              {{"type", "Rope"}, {"mat_suckerPos", {{"color", "#804020"}}}}});
        };
        auto point = [](const char* name, Vec3 local) {
            Json o = Obj(name, {{{"type", "SphereCollider"}, {"radius", 0.3}, {"isTrigger", true}},
                                {{"type", "MeshRenderer"}, {"mesh", "sphere"},
                                 {"materials", {{{"color", "#FF0000"}, {"transparent", true}}}}},
                                {{"type", "SuckerPos"}}});
            o["position"] = V(local);
            o["layer"] = "SuckerPos";
            return o;
        };
        Json camera = LevelParts::MainCamera("MainCamera", V({0, 1, -10}), {{"type", "Camera"}, {"fieldOfView", 60}});
        Json hangView = Obj("Hang");
        hangView["position"] = V({0, 1, -10});
        Json wall = Obj("Wall", {{{"type", "BoxCollider"}, {"size", {6, 8, 0.2}}}});
        wall["position"] = V({0, 0, 2});
        wall["layer"] = "Bg";
        Json hang = Obj("Hang");
        hang["position"] = V(kHang);
        Json door = Obj("Door", {{{"type", "BoxCollider"}, {"size", {0.8, 0.8, 0.1}}}});
        door["position"] = V({0, 0, -0.3f});
        Json car = Obj("Car",
                       {{{"type", "Rigidbody"}, {"mass", 10}, {"isKinematic", true}},
                        {{"type", "BoxCollider"}, {"size", {3, 1, 0.6}}}},
                       {door, Obj("Targets", Json::array(),
                                  {point("P0", kP0 - Vec3{0, -2, 1.5f}), point("P1", kP1 - Vec3{0, -2, 1.5f}),
                                   point("P2", kP2 - Vec3{0, -2, 1.5f})})});
        car["position"] = V({0, -2, 1.5f});
        Json gm = {{"type", "GameManager"},
                   {"levelType", "XiPan"},
                   {"ropeList", {"/Rig/Rope_0", "/Rig/Rope_1"}},
                   {"suckerTransList", {"/Rig/Cup_0", "/Rig/Cup_1"}},
                   {"suckerPosTransList", {"/Car/Targets/P0", "/Car/Targets/P1", "/Car/Targets/P2"}},
                   {"ropeRootPointTrans", "/Rig/Hang"},
                   {"car_rigi", "/Car"},
                   {"cameraPos_hang", "/Views/Hang"},
                   {"cameraPos_banlance", "/Views/Hang"},
                   {"trans_wrongList", {"/Car/Door"}},
                   {"wrong_index_list", {2}},
                   {"failedRopeLengthList", {1.0}}};
        if (gameManager.is_object()) gm.update(gameManager);
        Json floor = LevelParts::OptionFloorTemplate(
            {{"Desk/Layout_180/Lever_B", {{"active", false}}},
             {"", {{"OptionFloor", {{"optionSelectTransList",
                                     {"/OptionFloor/Desk/Layout_180/Lever_R", "/OptionFloor/Desk/Layout_180/Lever_Y"}}}}}}});
        Json objects = {camera,
                        Obj("Views", Json::array(), {hangView}),
                        wall,
                        Obj("Rig", Json::array(),
                            {hang, cup("Cup_0", kCup0), cup("Cup_1", kCup1), rope("Rope_0", "/Rig/Cup_0"),
                             rope("Rope_1", "/Rig/Cup_1")}),
                        car,
                        LevelParts::Controller("GameManager", gm),
                        LevelParts::Input("InputManager"),
                        floor};
        for (const auto& extra : extraObjects) objects.push_back(extra);
        return {{"objects", objects}};
    }

    /// Builds and loads the level, runs its scene start and, unless `start` is false, presses start.
    void StartLevel(const Json& gameManager = Json::object(), const Json& extraObjects = Json::array(),
                    bool start = true) {
        CopyGameTemplates();
        ASSERT_TRUE(LoadLevel(LevelScene(gameManager, extraObjects).dump()));
        Frames(2);
        gm = GameManager::Instance();
        input = InputManager::Instance();
        floor = OptionFloor::Instance();
        ASSERT_TRUE(gm && input && floor);
        if (start) {
            gm->TriggerStartBtn();
            Frames(1);
            ASSERT_EQ(gm->GameState(), StateType::Game);
        }
    }

    SimRope& RopeAt(int i) { return *T(i == 0 ? "/Rig/Rope_0" : "/Rig/Rope_1").gameObject().GetComponent<SimRope>(); }

    /// Screen pixel of a world point for the main camera (or another camera).
    Vec2 Screen(Vec3 world, Camera* cam = nullptr) {
        Vec3 s = (cam ? cam : Camera::Main())->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    /// The finger position that aims a dragged tool at a world point.
    Vec2 FingerFor(Vec3 aimWorld) { return Screen(aimWorld) - Vec2{0, kAimOffset}; }

    void Press(Vec2 p) {
        engine->input().FeedPointerDown(p);
        Frames(1);
    }
    /// Moves the held pointer to `to` in `steps` frames.
    void MoveTo(Vec2 to, int steps = 6) {
        Vec2 from = engine->input().PointerPosition();
        for (int i = 1; i <= steps; ++i) {
            engine->input().FeedPointerMove(from + (to - from) * (static_cast<float>(i) / steps));
            Frames(1);
        }
    }
    void Release() {
        engine->input().FeedPointerUp(engine->input().PointerPosition());
        Frames(1);
    }
    /// Press on a tool, drag it until it aims at `aimWorld`, release.
    void DragTool(Vec3 toolNow, Vec3 aimWorld) {
        Press(Screen(toolNow));
        MoveTo(FingerFor(aimWorld));
        Release();
    }

    GameManager* gm = nullptr;
    InputManager* input = nullptr;
    OptionFloor* floor = nullptr;
};

}  // namespace hoist::test
