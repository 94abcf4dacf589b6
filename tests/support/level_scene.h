#pragma once
// Level scenes for the level suites: the parts every level scene is made of (the level
// controller's object, the profile, the main camera, an option floor written out or made from
// the game's template, the input, the UI root with its panels) and one fixture that writes a
// scene into the scratch assets as Scene_1, loads it on the level layers, and records what the
// level controller announces.
//
//   Json objects = {LevelParts::Controller("Level", gameManager), LevelParts::Input("Input"), ...};
//   ASSERT_TRUE(LoadLevel(LevelParts::Scene(objects)));
//   RecordEvents();
//   Frames(2);  // scene start and a settled first frame
//
// A suite keeps its own geometry (where the load, ropes and markers are); the parts and the
// loading are the same for all of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "level/game_manager.h"
#include "platform/core/math.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scene_json.h"

namespace hoist::test {

/// project.json of the level suites: the build list up to Scene_1 (build index 2) and the
/// layers the level code picks on.
inline constexpr const char* kLevelProject = R"({"scenes": ["Boot", "Loading", "Scene_1"],
                  "layers": {"8": "Sucker", "9": "SuckerPos", "10": "Bg", "11": "OptionFloor"}})";

struct LevelParts {
    using Json = nlohmann::json;

    /// {"name", "position", "components", "children"}.
    static Json Obj(const std::string& name, Json pos, Json components = Json::array(), Json children = Json::array()) {
        return test::SceneObject(name, std::move(pos), std::move(components), std::move(children));
    }
    static Json V(Vec3 v) { return Json::array({v.x, v.y, v.z}); }
    static Json Layered(Json object, const std::string& layer) {
        object["layer"] = layer;
        return object;
    }
    static Json Tagged(Json object, const std::string& tag) {
        object["tag"] = tag;
        return object;
    }

    /// The level controller's object at the origin; `gameManager` is its component.
    static Json Controller(const std::string& name, Json gameManager) {
        return Obj(name, {0, 0, 0}, Json::array({std::move(gameManager)}));
    }
    /// The profile (GameData) at the origin, with `fields` merged into its component.
    static Json Profile(const Json& fields = Json::object()) {
        Json data = {{"type", "GameData"}};
        data.update(fields);
        return Obj("Profile", {0, 0, 0}, Json::array({data}));
    }
    /// The camera tagged "MainCamera"; `camera` is its Camera component.
    static Json MainCamera(const std::string& name, Json pos, Json camera = {{"type", "Camera"}}) {
        return Tagged(Obj(name, std::move(pos), Json::array({std::move(camera)})), "MainCamera");
    }
    static Json Input(const std::string& name) { return Obj(name, {0, 0, 0}, {{{"type", "InputManager"}}}); }
    /// The UI root (UIManager) with an inactive stand-in for each named panel.
    static Json UiRoot(const std::vector<std::string>& panels) {
        Json children = Json::array();
        for (const std::string& panel : panels) children.push_back({{"name", panel}, {"active", false}});
        return Obj("UIRoot", {0, 0, 0}, {{{"type", "UIManager"}}}, children);
    }
    /// An option floor written out at (50, 0, 0): a desk with the levers (name, position) on layer
    /// "OptionFloor", and a put-down button tagged "Btn" when `button` is given; child 1 is the
    /// floor's camera with the inactive success effect.
    static Json OptionFloor(const std::vector<std::pair<std::string, Vec3>>& levers, const Vec3* button = nullptr) {
        const Json box = {{{"type", "BoxCollider"}, {"size", {0.3, 0.3, 0.3}}}};
        Json component = {{"type", "OptionFloor"}, {"optionSelectTransList", Json::array()}};
        Json desk = Json::array();
        for (const auto& [name, pos] : levers) {
            component["optionSelectTransList"].push_back("/OptionFloor/Desk/" + name);
            desk.push_back(Layered(Obj(name, V(pos), box), "OptionFloor"));
        }
        if (button) {
            component["buttonTrans"] = "/OptionFloor/Desk/Button";
            desk.push_back(Layered(Tagged(Obj("Button", V(*button), box), "Btn"), "OptionFloor"));
        }
        Json effect = {{"name", "Effect"}, {"active", false}};
        return Obj("OptionFloor", {50, 0, 0}, Json::array({component}),
                   {Obj("Desk", {0, 0, 0}, Json::array(), desk), Obj("CamObj", {0, 0, -4}, {{{"type", "Camera"}}}, {effect})});
    }
    /// The game's option floor template at (50, 0, 0) (CopyGameTemplates first), `set` applied.
    static Json OptionFloorTemplate(Json set) {
        return {{"template", "Prefab/OptionFloor"}, {"name", "OptionFloor"}, {"position", {50, 0, 0}}, {"set", std::move(set)}};
    }
    /// The scene file text of `objects`, in file order.
    static std::string Scene(const Json& objects) { return Json{{"objects", objects}}.dump(); }
};

class LevelSceneTest : public EngineTest {
protected:
    using Json = nlohmann::json;
    using State = GameManager::StateType;
    using Cue = GameManager::MyEventType;

    /// Copies the game's own option floor and skin templates into the scratch assets.
    void CopyGameTemplates() {
        namespace fs = std::filesystem;
        fs::path from = fs::path(HOIST_SOURCE_DIR) / "assets/Resources/Prefab";
        fs::create_directories(assets / "Resources/Prefab");
        for (const auto& entry : fs::directory_iterator(from))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
                fs::copy_file(entry.path(), assets / "Resources/Prefab" / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
    }
    /// Writes `sceneText` as Scene_1, starts the engine on the level project and loads it (its
    /// creation hooks run; no frame yet). False, with the first scene error as a failure, when
    /// the file does not build.
    bool LoadLevel(const std::string& sceneText) {
        Scene("Scene_1", sceneText);
        Start(kLevelProject);
        const bool loaded = engine->LoadSceneNow(2);
        EXPECT_TRUE(loaded) << (engine->SceneErrors().empty() ? "" : engine->SceneErrors()[0]);
        return loaded;
    }
    /// From now on the controller's state changes, judgement progress and cues are recorded.
    void RecordEvents() {
        GameManager::GameStateChangeEvent.Add([this](State s) { states.push_back(s); });
        GameManager::CalProcessHandleEvent.Add([this](float p) { progress.push_back(p); });
        GameManager::MyEvent.Add([this](Cue c) { cues.push_back(c); });
    }

    GameManager& Gm() { return *GameManager::Instance(); }
    Transform& T(const std::string& path) {
        GameObject* o = engine->FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o->transform();
    }
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60))); }
    int Count(State s) const { return static_cast<int>(std::count(states.begin(), states.end(), s)); }
    int Count(Cue c) const { return static_cast<int>(std::count(cues.begin(), cues.end(), c)); }

    std::vector<State> states;
    std::vector<float> progress;
    std::vector<Cue> cues;
};

}  // namespace hoist::test
