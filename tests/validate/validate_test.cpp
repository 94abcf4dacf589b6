// `hoist validate`: a clean level passes; each broken copy of it is reported under the one rule
// it breaks; the exit codes of the command.
//
// Sections: [SECTION] A clean level and its broken copies,
//           [SECTION] Broken copies of the shipped crane levels.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>

#include "validate/validate.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/run_hoist.h"

namespace hoist {
namespace {

using Json = nlohmann::json;

// [SECTION] A clean level and its broken copies

// A XiPan level with two ropes that follows every rule: camera at z -10 looking along +z,
// load tilted 20° about x (tilt 10 > successParaOffset 8), targets in front of a "Bg" wall.
Json CleanLevel() {
    auto obj = [](std::string name) { return Json{{"name", std::move(name)}}; };
    // Both arguments are taken by value and the changed copy is returned, so calls can be nested
    // and a shared part is never altered by adding children to it.
    auto withKids = [](Json o, Json kids) {
        o["children"] = std::move(kids);
        return o;
    };
    auto parts = [&] { return Json::array({obj("A"), obj("B")}); };
    // Rope i hangs from the one shared point and carries Cup_i. All three components are needed:
    // the cases RopeWithoutCursor and RopeWithoutRope take one away and expect rule 24.
    auto rope = [&](int i) {
        Json o = obj("Rope_" + std::to_string(i));
        o["components"] = {{{"type", "SimRope"}, {"hangPoint", "/Rig/Hang"}, {"attachedTo", "/Rig/Cup_" + std::to_string(i)}},
                           {{"type", "SimRopeCursor"}},
                           {{"type", "Rope"}}};
        return o;
    };
    auto cup = [&](int i) {
        Json o = obj("Cup_" + std::to_string(i));
        o["layer"] = "Sucker";
        // The expression puts index 0 at x -1 and index 1 at x 1. The targets use the same one, so
        // P0 lies straight below Cup_0, at y 0.5 under y 3.
        o["position"] = {i * 2 - 1, 3, 0};
        o["components"] = {{{"type", "Sucker"}}, {{"type", "Rigidbody"}}, {{"type", "SimRopeBodyAdapter"}},
                           {{"type", "SphereCollider"}, {"radius", 0.3}}};
        return o;
    };
    auto point = [&](int i) {
        Json o = obj("P" + std::to_string(i));
        o["layer"] = "SuckerPos";
        o["position"] = {i * 2 - 1, 0.5, 0};
        o["components"] = {{{"type", "SuckerPos"}}, {{"type", "MeshRenderer"}, {"mesh", "sphere"}},
                           {{"type", "SphereCollider"}, {"isTrigger", true}}};
        return o;
    };
    auto lever = [&](int i, bool active) {
        Json o = withKids(obj("Lever_" + std::to_string(i)), parts());
        o["layer"] = "OptionFloor";
        o["active"] = active;
        o["components"] = {{{"type", "BoxCollider"}}};
        return o;
    };
    Json button = obj("Button");
    button["tag"] = "Btn";
    button["active"] = false;
    button["layer"] = "OptionFloor";
    button["components"] = {{{"type", "BoxCollider"}}};
    Json floorCamera = withKids(obj("FloorCamera"), Json::array({obj("Effect")}));
    floorCamera["position"] = {0, 0, -5};
    floorCamera["components"] = {{{"type", "Camera"}, {"cullingMask", {"OptionFloor"}}}};
    floorCamera["children"][0]["active"] = false;
    // L360 belongs to crane levels. This rope level must carry it inactive: active it breaks rule
    // 27, and the test CraneLevelWithoutCraneLayout turns that round by changing the level type.
    Json l360 = withKids(obj("L360"), Json::array({obj("Stand"), withKids(obj("Lever"), parts())}));
    l360["active"] = false;
    // Two ropes take two levers, so Lever_1 and Lever_2 are active and listed in
    // optionSelectTransList, while the spare Lever_3 stays hidden. Showing it breaks rule 34, and
    // listing fewer levers than ropes breaks rule 29.
    Json desk = withKids(obj("Desk"), Json::array({
        withKids(obj("L180"), Json::array({obj("Stand"), lever(1, true), lever(2, true), lever(3, false)})),
        l360,
        withKids(obj("ButtonBase"), Json::array({obj("Part0"), obj("Part1"), button})),
        withKids(obj("Mark"), Json::array({obj("Wrong"), obj("Right")})),
    }));
    Json floor = withKids(obj("OptionFloor"), Json::array({desk, floorCamera}));
    floor["position"] = {0, -20, 0};
    floor["components"] = {{{"type", "OptionFloor"},
                            {"trans_wrong_right", "/OptionFloor/Desk/Mark"},
                            {"optionSelectTransList", {"/OptionFloor/Desk/L180/Lever_1", "/OptionFloor/Desk/L180/Lever_2"}},
                            {"transParent_180", "/OptionFloor/Desk/L180"},
                            {"transParent_360", "/OptionFloor/Desk/L360"},
                            {"buttonTrans", "/OptionFloor/Desk/ButtonBase/Button"}}};

    Json camera = obj("Main Camera");
    camera["tag"] = "MainCamera";
    camera["position"] = {0, 2, -10};
    camera["components"] = {{{"type", "Camera"}}};
    Json level = obj("Level");
    // The lists have one entry per rope, index by index: Rope_0, Cup_0 and P0 go together. Cases
    // that shorten one list rely on the others staying at 2.
    level["components"] = {{{"type", "GameManager"},
                            {"levelType", "XiPan"},
                            {"ropeList", {"/Rig/Rope_0", "/Rig/Rope_1"}},
                            {"suckerTransList", {"/Rig/Cup_0", "/Rig/Cup_1"}},
                            {"suckerPosTransList", {"/Targets/P0", "/Targets/P1"}},
                            {"ropeRootPointTrans", "/Rig/Hang"},
                            {"car_rigi", "/Car"},
                            {"cameraPos_hang", "/Cams/Hang"},
                            {"cameraPos_banlance", "/Cams/Balance"}},
                           {{"type", "InputManager"}}};
    Json car = withKids(obj("Car"), Json::array({obj("Door")}));
    car["rotation"] = {20, 0, 0};
    car["components"] = {{{"type", "Rigidbody"}, {"isKinematic", true}}, {{"type", "BoxCollider"}}};
    Json bg = obj("Bg");
    bg["layer"] = "Bg";
    // The wall spans 25 units to each side and up and down, at z 4.5 to 5.5, behind the targets at
    // z 0. BgMissesTargets shifts its centre to y -40, so it reaches up to y -15 and no longer
    // stands behind a target at y 0.5.
    bg["components"] = {{{"type", "BoxCollider"}, {"center", {0, 0, 5}}, {"size", {50, 50, 1}}}};
    return {{"objects",
             {camera, level, withKids(obj("Cams"), Json::array({obj("Hang"), obj("Balance")})),
              withKids(obj("Rig"), Json::array({obj("Hang"), rope(0), rope(1), cup(0), cup(1)})), car,
              withKids(obj("Targets"), Json::array({point(0), point(1)})), bg, floor}}};
}

// Tables that agree with the build list below.
std::map<std::string, std::string> CleanTables() {
    auto rows = [](const std::string& root, const std::string& cells) { return "<" + root + ">" + cells + "</" + root + ">"; };
    std::map<std::string, std::string> t;
    // The order tables turn a running ID into the number of a scene, or of a tool: Info 1 leads to
    // Scene_1 here and to Bonus_1 in the bonus tables. Both variants of a table hold the same row,
    // since each file is checked on its own.
    for (const char* order : {"LevelIDData", "LevelIDData_New"}) t[order] = rows("LevelIDDatas", R"(<LevelIDData ID="1" Info="1"/>)");
    for (const char* order : {"BonusLevelIDData", "BonusLevelIDData_New"})
        t[order] = rows("BonusLevelIDDatas", R"(<BonusLevelIDData ID="1" Info="1"/>)");
    for (const char* order : {"ToolIDData", "ToolIDData_New"}) t[order] = rows("ToolIDDatas", R"(<ToolIDData ID="1" Info="1"/>)");
    // Titles are keyed by the Info values of the order tables, not by their running IDs, and the
    // Chinese table has to hold the same IDs as the other one: an extra row is reported under rule
    // 94.
    for (const char* titles : {"LevelData", "LevelData_zh"}) t[titles] = rows("LevelDatas", R"(<LevelData ID="1" Info="One"/>)");
    for (const char* titles : {"BonusLevelData", "BonusLevelData_zh"})
        t[titles] = rows("BonusLevelDatas", R"(<BonusLevelData ID="1" Info="Gold"/>)");
    for (const char* titles : {"ToolData", "ToolData_zh"}) t[titles] = rows("ToolDatas", R"(<ToolData ID="1" Info="Cup"/>)");
    // Skin IDs have to run from 0 without a gap, so two rows take 0 and 1. Both use PrefabName 0,
    // for which this clean set carries no templates; SkinLookWithoutTemplates uses 3 and has to
    // supply them.
    t["SkinData"] = R"(<SkinDatas><SkinData ID="0" PrefabName="0" SkinType="1"/><SkinData ID="1" PrefabName="0" SkinType="0"/></SkinDatas>)";
    t["HouseData"] =
        R"(<HouseDatas><HouseData ID="0" KindsName="Sofa" DefaultSelectID="0" ID_Small="0" UnlockType="1" Price="0"/></HouseDatas>)";
    return t;
}

Json CleanProject() {
    // The scene list matches the files Write creates, and the four layers are those CleanLevel
    // puts on its objects. A change to either side needs the same change to the other, or the
    // clean level no longer agrees with its project.
    return {{"scenes", {"Boot", "Loading", "Scene_1", "Bonus_1"}},
            {"layers", {{"8", "Sucker"}, {"9", "SuckerPos"}, {"10", "Bg"}, {"11", "OptionFloor"}}}};
}

/// What one case writes: the project, the levels "Scene_1" and "Bonus_1", tables, templates.
struct Assets {
    // The defaults together make a folder without findings. A case starts from them and spoils one
    // thing, so whatever is reported then comes from that change.
    Json project = CleanProject();
    Json scene = CleanLevel();
    Json bonus = CleanLevel();
    std::map<std::string, std::string> tables = CleanTables();
    std::map<std::string, std::string> templates = {  // resource path -> file text
        {"Prefab/common/APPReview", R"({"root": {"name": "APPReview"}})"},
        {"Prefab/common/Somke", R"({"root": {"name": "Somke"}})"},
        {"Prefab/common/MissMark", R"({"root": {"name": "MissMark"}})"}};
};

// Path helpers into CleanLevel()'s objects.
Json& Object(Json& scene, const std::string& path) {
    // Walks one path segment per pass. The leading slash is skipped by starting at 1: for
    // "/Rig/Cup_0" the first pass finds Rig and steps into its children, the second finds Cup_0
    // and stops because no further slash follows.
    Json* list = &scene["objects"];
    Json* found = nullptr;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        found = nullptr;
        for (Json& o : *list)
            if (o.contains("name") && o["name"] == name) found = &o;
        // A path that leads nowhere throws. A misspelt case then fails in its own test instead of
        // leaving the level clean.
        if (!found) throw std::runtime_error("no object " + path);
        if (end == std::string::npos) break;
        list = &(*found)["children"];
        start = end + 1;
    }
    // The result points into scene itself, so an assignment through it changes the level. It must
    // not be kept while siblings are added or erased, because that can move the array's elements.
    return *found;
}
Json& Component(Json& scene, const std::string& path, const std::string& type) {
    for (Json& c : Object(scene, path)["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no " + type + " on " + path);
}
// Erases the first match and leaves at once, because the erase shifts the later elements and
// shortens the list. A type that is not there leaves the level unchanged, without a throw.
void RemoveComponent(Json& scene, const std::string& path, const std::string& type) {
    Json& list = Object(scene, path)["components"];
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]["type"] == type) {
            list.erase(i);
            return;
        }
}
Json& Manager(Json& scene) { return Component(scene, "/Level", "GameManager"); }

class Validate : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetStderrEnabled(false);
        assets = test::MakeScratchDir("assets");
    }
    // The stderr switch is global to the process, so it has to be turned on again for tests of
    // other fixtures.
    void TearDown() override { log::SetStderrEnabled(true); }

    // Files are overwritten and never removed. Writing again into the same folder, as ExitCodes
    // does, replaces the earlier state as long as both Assets hold the same table and template
    // names.
    void Write(const Assets& a) {
        test::WriteFile(assets / "project.json", a.project.dump());
        test::WriteFile(assets / "Scenes" / "Boot.json", R"({"objects": []})");
        test::WriteFile(assets / "Scenes" / "Loading.json", R"({"objects": []})");
        test::WriteFile(assets / "Scenes" / "Scene_1.json", a.scene.dump(1));
        test::WriteFile(assets / "Scenes" / "Bonus_1.json", a.bonus.dump(1));
        for (const auto& [name, xml] : a.tables) test::WriteFile(assets / "Resources" / "Config" / (name + ".xml"), xml);
        for (const auto& [path, text] : a.templates) test::WriteFile(assets / "Resources" / (path + ".json"), text);
    }
    std::vector<validate::Finding> Check(const Assets& a) {
        Write(a);
        return validate::ValidateAssets(assets);
    }
    // One line per finding. The text serves both as the failure message and as the place where
    // ExpectOnly looks for the where fragment.
    static std::string Lines(const std::vector<validate::Finding>& findings) {
        std::string out;
        for (const auto& f : findings) out += validate::Format(f) + "\n";
        return out;
    }
    std::filesystem::path assets;
};

TEST_F(Validate, CleanLevelHasNoFindings) {
    auto findings = Check(Assets{});
    EXPECT_TRUE(findings.empty()) << Lines(findings);
}

struct Case {
    const char* name;
    int rule;
    validate::Severity severity;
    // Changes a clean Assets in place. The function has to leave the rest consistent, since
    // ExpectOnly fails on a finding under another rule.
    std::function<void(Assets&)> breakIt;
    const char* where;  // a fragment of the finding line: file, object path or field
};

const validate::Severity E = validate::Severity::Error, W = validate::Severity::Warning;

// Apart from LayerMissing, which touches the project and both levels, these cases change Scene_1
// and leave Bonus_1 clean. A case that needs a related value changed as well sets it in the same
// function, so that one rule alone is broken.
const Case kBrokenLevels[] = {
    {"FileDoesNotBuild", 0, E, [](Assets& a) { Component(a.scene, "/Car", "Rigidbody")["isKinemtic"] = true; },
     "Scenes/Scene_1.json: /Car: Rigidbody.isKinemtic"},
    {"MisspeltTag", 1, E, [](Assets& a) { Object(a.scene, "/Car")["tag"] = "player"; }, "/Car: tag"},
    {"NoMainCamera", 1, E, [](Assets& a) { Object(a.scene, "/Main Camera").erase("tag"); }, "Scenes/Scene_1.json: /: tag"},
    {"LayerMissing", 2, E,
     [](Assets& a) {
         // Both levels drop the layer from their wall together with the project entry. Otherwise
         // they would still name a layer the project no longer has, and the finding would not be
         // the project's alone.
         a.project["layers"].erase("10");
         for (Json* level : {&a.scene, &a.bonus}) Object(*level, "/Bg").erase("layer");
     },
     "project.json: /: layers: no layer named \"Bg\""},
    {"ToolOutOfReach", 3, W, [](Assets& a) { Object(a.scene, "/Rig/Cup_0")["position"] = {0, 2, 95}; }, "/Rig/Cup_0: position"},
    {"SecondInputManager", 20, E,
     [](Assets& a) { Object(a.scene, "/Cams")["components"] = {{{"type", "InputManager"}}}; }, "/Cams: InputManager"},
    {"LevelTypeDefault", 21, E, [](Assets& a) { Manager(a.scene)["levelType"] = "Default"; }, "GameManager.levelType"},
    {"NoBalanceCamera", 22, E, [](Assets& a) { Manager(a.scene).erase("cameraPos_banlance"); }, "GameManager.cameraPos_banlance"},
    {"FinalCameraMissing", 22, E, [](Assets& a) { Manager(a.scene)["isNeedFinalCamera_after123"] = true; },
     "GameManager.finalCameraPos"},
    {"DynamicLoad", 23, E, [](Assets& a) { Component(a.scene, "/Car", "Rigidbody")["isKinematic"] = false; },
     "/Car: Rigidbody.isKinematic"},
    {"RopeWithoutCursor", 24, E, [](Assets& a) { RemoveComponent(a.scene, "/Rig/Rope_1", "SimRopeCursor"); },
     "/Rig/Rope_1: SimRopeCursor"},
    {"RopeWithoutRope", 24, E, [](Assets& a) { RemoveComponent(a.scene, "/Rig/Rope_0", "Rope"); }, "/Rig/Rope_0: Rope"},
    {"RopeLongerThanTheSolverTakes", 56, E,
     [](Assets& a) { Component(a.scene, "/Rig/Rope_0", "SimRope")["restLength"] = 1e12; },
     "Scenes/Scene_1.json: /Rig/Rope_0: SimRope: the rope is 1e+12 units long"},
    {"RopeOfTooManyParticles", 56, E,
     [](Assets& a) {
         // 6 units at 0.001 spacing make 6000 segments, and a rope has one particle more than
         // segments, hence 6001. The length itself is ordinary; in the case above it is the length
         // that is at fault.
         Json& rope = Component(a.scene, "/Rig/Rope_1", "SimRope");
         rope["spacing"] = 1e-3;
         rope["restLength"] = 6;
     },
     "/Rig/Rope_1: SimRope: a rope 6 units long at spacing 0.001 needs 6001 particles"},
    {"TutorialWithoutPointers", 25, W, [](Assets& a) { Manager(a.scene)["isNeedDirect"] = true; }, "GameManager.direct_1"},
    {"SuccessEffectActive", 26, E, [](Assets& a) { Object(a.scene, "/OptionFloor/FloorCamera/Effect")["active"] = true; },
     "/OptionFloor/FloorCamera/Effect: active"},
    {"NoRightMark", 26, E,
     [](Assets& a) { Object(a.scene, "/OptionFloor/Desk/Mark")["children"] = Json::array({{{"name", "Wrong"}}}); },
     "/OptionFloor/Desk/Mark: children"},
    {"CraneLayoutActiveInRopeLevel", 27, E, [](Assets& a) { Object(a.scene, "/OptionFloor/Desk/L360")["active"] = true; },
     "/OptionFloor/Desk/L360: active"},
    {"LeverWithOnePart", 27, E,
     [](Assets& a) { Object(a.scene, "/OptionFloor/Desk/L180/Lever_3")["children"] = Json::array({{{"name", "A"}}}); },
     "/OptionFloor/Desk/L180/Lever_3: children"},
    {"LeverOffLayer", 28, E, [](Assets& a) { Object(a.scene, "/OptionFloor/Desk/L180/Lever_2").erase("layer"); },
     "/OptionFloor/Desk/L180/Lever_2: layer"},
    {"ButtonUntagged", 28, E, [](Assets& a) { Object(a.scene, "/OptionFloor/Desk/ButtonBase/Button").erase("tag"); },
     "/OptionFloor/Desk/ButtonBase/Button: tag"},
    {"OneLeverTwoRopes", 29, E,
     [](Assets& a) {
         Component(a.scene, "/OptionFloor", "OptionFloor")["optionSelectTransList"] = {"/OptionFloor/Desk/L180/Lever_1"};
     },
     "OptionFloor.optionSelectTransList"},
    {"OneToolTwoRopes", 30, E, [](Assets& a) { Manager(a.scene)["suckerTransList"] = {"/Rig/Cup_0"}; },
     "GameManager.suckerTransList"},
    {"ToolWithoutAdapter", 31, E, [](Assets& a) { RemoveComponent(a.scene, "/Rig/Cup_1", "SimRopeBodyAdapter"); },
     "/Rig/Cup_1: SimRopeBodyAdapter"},
    {"ToolOffLayer", 31, E, [](Assets& a) { Object(a.scene, "/Rig/Cup_0").erase("layer"); }, "/Rig/Cup_0: layer"},
    {"TargetWithoutMarker", 32, E, [](Assets& a) { RemoveComponent(a.scene, "/Targets/P1", "SuckerPos"); },
     "/Targets/P1: SuckerPos"},
    {"TargetsInTwoGroups", 32, E, [](Assets& a) { Manager(a.scene)["suckerPosTransList"][1] = "/Cams/Hang"; },
     "/Cams/Hang: parent"},
    {"BgMissesTargets", 33, W,
     [](Assets& a) { Component(a.scene, "/Bg", "BoxCollider")["center"] = {0, -40, 5}; }, "/Targets/P0: position"},
    {"UnusedLeverShown", 34, E, [](Assets& a) { Object(a.scene, "/OptionFloor/Desk/L180/Lever_3")["active"] = true; },
     "/OptionFloor/Desk/L180/Lever_3: active"},
    {"ButtonPickable", 34, E, [](Assets& a) { Object(a.scene, "/OptionFloor/Desk/ButtonBase/Button")["active"] = true; },
     "/OptionFloor/Desk/ButtonBase/Button: active"},
    // Tilt = mean of the folded x and z angles: -14° about z folds to 14, so (0 + 14) / 2 = 7.
    {"LoadStartsNearlyLevel", 35, W, [](Assets& a) { Object(a.scene, "/Car")["rotation"] = {0, 0, -14}; },
     "/Car: rotation: the load starts 7 degrees from level"},
    {"StartPositionsShort", 36, E,
     [](Assets& a) {
         // The flag asks for a start position per cup. The list gives one for two cups, which is
         // reported; without the flag the list is not required, as the clean level shows.
         Manager(a.scene)["isNeedSetSuckerPosInit"] = true;
         Manager(a.scene)["suckerPosInitBaseTransList"] = {"/Cams/Hang"};
     },
     "GameManager.suckerPosInitBaseTransList"},
    {"WrongIndexOutOfRange", 37, E,
     [](Assets& a) {
         // With two ropes the valid indices are 0 and 1, so 2 is the first one past the end. The
         // three lists have one entry each, so that their lengths agree and just the index is
         // wrong.
         Manager(a.scene)["trans_wrongList"] = {"/Car/Door"};
         Manager(a.scene)["wrong_index_list"] = {2};
         Manager(a.scene)["failedRopeLengthList"] = {3};
     },
     "GameManager.wrong_index_list[0]"},
    {"WrongIndexTwice", 37, E,
     [](Assets& a) {
         // Index 1 is valid by itself; the fault is its second use, hence the finding at [1]. The
         // object is listed twice so that both lists have length 2.
         Manager(a.scene)["other_trans_beDestroyed"] = {"/Car/Door", "/Car/Door"};
         Manager(a.scene)["wrong_index_list_other"] = {1, 1};
     },
     "GameManager.wrong_index_list_other[1]"},
    {"HeightMarkerWithoutMarkers", 38, E,
     [](Assets& a) { a.scene["objects"].push_back({{"name", "Goal"}, {"components", {{{"type", "TargetXiPanPos"}}}}}); },
     "/Goal: children"},
    {"GouZiWithoutGoal", 39, E, [](Assets& a) { Manager(a.scene)["levelType"] = "GouZi"; }, "GameManager.moveTarPosTrans"},
    {"GouZiStartsAtGoal", 39, E,
     [](Assets& a) {
         // Door has no position of its own, so it sits at the origin of Car. The goal and the load
         // then start in the same place, and the finding points at the goal.
         Manager(a.scene)["levelType"] = "GouZi";
         Manager(a.scene)["moveTarPosTrans"] = "/Car/Door";
     },
     "/Car/Door: position"},
    {"MagnetInactive", 52, E,
     [](Assets& a) {
         a.scene["objects"].push_back({{"name", "Magnet"}, {"active", false}, {"components", {{{"type", "HelpMagnetFunc"}}}}});
     },
     "/Magnet: active"},
    {"TiltWatcherSilent", 53, W,
     [](Assets& a) {
         a.scene["objects"].push_back({{"name", "Watch"},
                                       {"components", {{{"type", "HelpCheckIsFailed"}, {"trans_checkTar", "/Car"}}}}});
     },
     "HelpCheckIsFailed.trans_isNeedActive"},
};

const Case kBrokenContent[] = {
    {"RatePromptMissing", 99, E, [](Assets& a) { a.templates.erase("Prefab/common/APPReview"); },
     "Resources/Prefab/common/APPReview.json"},
    {"OrderGap", 90, E,
     [](Assets& a) { a.tables["LevelIDData"] = R"(<LevelIDDatas><LevelIDData ID="1" Info="1"/><LevelIDData ID="3" Info="1"/></LevelIDDatas>)"; },
     "Resources/Config/LevelIDData.xml: /: ID"},
    {"TitlesWithoutIdOne", 90, E,
     [](Assets& a) {
         // Both order tables move to tool 2 together with both title tables. Orders and titles
         // then agree, and what remains is that the titles have no row with ID 1.
         for (const char* order : {"ToolIDData", "ToolIDData_New"}) a.tables[order] = R"(<ToolIDDatas><ToolIDData ID="1" Info="2"/></ToolIDDatas>)";
         for (const char* titles : {"ToolData", "ToolData_zh"}) a.tables[titles] = R"(<ToolDatas><ToolData ID="2" Info="Hook"/></ToolDatas>)";
     },
     "Resources/Config/ToolData.xml: /: ID: no row with ID 1"},
    {"OrderNamesMissingScene", 91, E,
     [](Assets& a) {
         // The order points at level 7 and both title tables get a row 7, so the titles are
         // complete and the missing file Scene_7 is the single fault.
         a.tables["LevelIDData"] = R"(<LevelIDDatas><LevelIDData ID="1" Info="1"/><LevelIDData ID="2" Info="7"/></LevelIDDatas>)";
         a.tables["LevelData"] = R"(<LevelDatas><LevelData ID="1" Info="One"/><LevelData ID="7" Info="Seven"/></LevelDatas>)";
         a.tables["LevelData_zh"] = a.tables["LevelData"];
     },
     "/LevelIDDatas/LevelIDData[2]: Info: names the scene \"Scene_7\""},
    {"BonusOrderNotANumber", 92, E,
     [](Assets& a) {
         // "1x" starts with a digit, so a parser that stops at the first other character would
         // read 1, which is a valid bonus level. The whole text has to be a number.
         a.tables["BonusLevelIDData"] =
             R"(<BonusLevelIDDatas><BonusLevelIDData ID="1" Info="1"/><BonusLevelIDData ID="2" Info="1x"/></BonusLevelIDDatas>)";
     },
     "/BonusLevelIDDatas/BonusLevelIDData[2]: Info: \"1x\" is not a decimal number"},
    {"NewToolOrderNamesMissingTool", 97, E,
     [](Assets& a) { a.tables["ToolIDData_New"] = R"(<ToolIDDatas><ToolIDData ID="1" Info="4"/></ToolIDDatas>)"; },
     "Resources/Config/ToolIDData_New.xml: /ToolIDDatas/ToolIDData[1]: Info: no row with ID 4 in ToolData"},
    {"ChineseTitleExtra", 94, E,
     [](Assets& a) { a.tables["LevelData_zh"] = R"(<LevelDatas><LevelData ID="1" Info="一"/><LevelData ID="2" Info="二"/></LevelDatas>)"; },
     "Resources/Config/LevelData_zh.xml: /LevelDatas/LevelData[2]: ID"},
    {"SkinIdPast32Bits", 95, E,
     [](Assets& a) {
         // 2147483648 is 2 to the power 31, one more than a signed 32-bit integer holds. The row
         // must be refused as out of range and not wrap to a negative ID.
         a.tables["SkinData"] = R"(<SkinDatas><SkinData ID="0" PrefabName="0" SkinType="1"/><SkinData ID="1" PrefabName="0" SkinType="0"/>)"
                                R"(<SkinData ID="2147483648" PrefabName="0" SkinType="0"/></SkinDatas>)";
     },
     "/SkinDatas/SkinData[3]: ID: \"2147483648\" is out of range"},
    {"RopeInATemplateTooLong", 56, E,
     [](Assets& a) {
         // No rest length is given, so the length comes from the distance between the rope at the
         // crane's origin and the hook 5000 below it. Templates get the same length check as
         // scenes.
         a.templates["Prefab/Crane"] = R"({"root": {"name": "Crane", "children": [{"name": "Hook", "position": [0, -5000, 0]},
            {"name": "Rope", "components": [{"type": "SimRope", "attachedTo": "/Crane/Hook"}]}]}})";
     },
     "Resources/Prefab/Crane.json: /Crane/Rope: SimRope: the rope is 5000 units long"},
    {"SkinIdGap", 95, E,
     [](Assets& a) {
         a.tables["SkinData"] = R"(<SkinDatas><SkinData ID="0" PrefabName="0" SkinType="1"/><SkinData ID="2" PrefabName="0" SkinType="0"/></SkinDatas>)";
     },
     "Resources/Config/SkinData.xml: /: ID: skin IDs must run 0 ... 1"},
    {"HouseStyleGap", 96, E,
     [](Assets& a) {
         a.tables["HouseData"] = R"(<HouseDatas><HouseData ID="0" KindsName="S" DefaultSelectID="0" ID_Small="0" UnlockType="1"/>)"
                                 R"(<HouseData ID="0" KindsName="S" DefaultSelectID="0" ID_Small="2" UnlockType="2"/></HouseDatas>)";
     },
     "/HouseDatas/HouseData[1]: ID_Small"},
    {"SkinLookWithoutTemplates", 98, E,
     [](Assets& a) {
         // Skin 1 asks for look 3. Five of its templates are supplied with two children each, and
         // CZG_360_3 with one, so all the files exist and the child count is the fault.
         a.tables["SkinData"] = R"(<SkinDatas><SkinData ID="0" PrefabName="0" SkinType="1"/><SkinData ID="1" PrefabName="3" SkinType="0"/></SkinDatas>)";
         for (const char* name : {"GZT_3", "CZG_3_R", "CZG_3_Y", "CZG_3_B", "Button_3"})
             a.templates[std::string("Prefab/") + name] = R"({"root": {"name": "L", "children": [{"name": "a"}, {"name": "b"}]}})";
         a.templates["Prefab/CZG_360_3"] = R"({"root": {"name": "L", "children": [{"name": "a"}]}})";
     },
     "template Prefab/CZG_360_3 has 1 children"},
    {"TemplateDoesNotBuild", 0, E, [](Assets& a) { a.templates["Prefab/Broken"] = R"({"root": {"nmae": "x"}})"; },
     "Resources/Prefab/Broken.json"},
};

// One change may yield several findings. Each must carry the expected rule and severity, so a side
// effect under another rule fails the case, while the where fragment has to be in at least one of
// the lines.
void ExpectOnly(const Case& c, const std::vector<validate::Finding>& findings, const std::string& lines) {
    ASSERT_FALSE(findings.empty()) << c.name << ": nothing reported";
    for (const auto& f : findings) {
        EXPECT_EQ(f.rule, c.rule) << c.name << ":\n" << lines;
        EXPECT_EQ(f.severity, c.severity) << c.name << ":\n" << lines;
    }
    EXPECT_NE(lines.find(c.where), std::string::npos) << c.name << ": expected a line with \"" << c.where << "\":\n" << lines;
}

// Each case is a test of its own, named after the case (one runs alone with
// --gtest_filter='*/BrokenLevel.IsReportedUnderItsRuleOnly/MisspeltTag').
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
// The result becomes part of the test's name, so case names must be unique within their table and
// consist of letters, digits or underscores.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

class BrokenLevel : public Validate, public ::testing::WithParamInterface<Case> {};

TEST_P(BrokenLevel, IsReportedUnderItsRuleOnly) {
    const Case& c = GetParam();
    Assets a;
    c.breakIt(a);
    auto findings = Check(a);
    ExpectOnly(c, findings, Lines(findings));
}

INSTANTIATE_TEST_SUITE_P(Scene, BrokenLevel, ::testing::ValuesIn(kBrokenLevels), CaseName);
INSTANTIATE_TEST_SUITE_P(TableOrTemplate, BrokenLevel, ::testing::ValuesIn(kBrokenContent), CaseName);

TEST_F(Validate, ExitCodes) {
    Write(Assets{});
    auto clean = test::RunHoist("validate --assets " + assets.string());
    EXPECT_EQ(clean.exitCode, 0) << clean.out;
    EXPECT_EQ(clean.out.find("\nV"), std::string::npos) << clean.out;

    Assets warned;
    // A load lying level has a tilt of 0, below the 8 that rule 35 asks for. That is a warning, so
    // the text is printed and the exit code stays 0.
    Object(warned.scene, "/Car")["rotation"] = {0, 0, 0};
    Write(warned);
    auto warnings = test::RunHoist("validate --assets " + assets.string());
    EXPECT_EQ(warnings.exitCode, 0) << warnings.out;
    EXPECT_NE(warnings.out.find("V35 W Scenes/Scene_1.json: /Car: rotation: "), std::string::npos) << warnings.out;

    Assets broken;
    // Starts from a new Assets, so the tilt warning of the step before is gone from the folder.
    // One error is enough for exit code 1.
    Manager(broken.scene).erase("car_rigi");
    Write(broken);
    auto errors = test::RunHoist("validate --assets " + assets.string());
    EXPECT_EQ(errors.exitCode, 1) << errors.out;
    EXPECT_NE(errors.out.find("V23 E Scenes/Scene_1.json: /Level: GameManager.car_rigi: not set"), std::string::npos)
        << errors.out;

    // Exit code 2 stands for a call that could not be carried out, here an unknown option, an
    // option without its value and a folder that does not exist, and keeps these apart from a
    // content error's 1.
    EXPECT_EQ(test::RunHoist("validate --frobnicate").exitCode, 2);
    EXPECT_EQ(test::RunHoist("validate --assets").exitCode, 2);
    EXPECT_EQ(test::RunHoist("validate --assets " + (assets / "nowhere").string()).exitCode, 2);
}

// [SECTION] Broken copies of the shipped crane levels

struct ShippedCase {
    const char* name;
    const char* scene;
    int rule;
    // Gets the scene alone, since these cases leave tables and templates as shipped. No severity
    // is stored: the test expects an error for all of them.
    std::function<void(Json&)> breakIt;
    const char* where;
};


/// Takes the sleeve the boom's first section slides in off a crane's turret.
void RemoveSleeve(Json& scene, const std::string& turret) {
    // The turret's path is a parameter because Scene_29 has a second crane, /CraneB. Without the
    // sleeve Arm_1 has no part to slide in, which is rule 57.
    Json& parts = Object(scene, turret)["children"];
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i]["name"] == "Sleeve") parts.erase(i);
}

// These are full shipped levels, so a row changes as little as it can: the test also fails on a
// finding under a different rule.
const ShippedCase kBrokenShipped[] = {
    {"MagnetLevelWithoutTruckMarker", "Scene_8", 44, [](Json& s) { Manager(s).erase("tarPos_2"); }, "GameManager.tarPos_2"},
    {"MagnetNeverShownAgain", "Scene_8", 52, [](Json& s) { Component(s, "/Response", "SuccessResponse").erase("trans_beActive_step1"); },
     "/Magnet/Field: active"},
    {"CraneWithoutItsLastSection", "Scene_8", 40, [](Json& s) { Component(s, "/Crane", "DiaoCarControl").erase("trans_stage_3"); },
     "DiaoCarControl.trans_stage_3"},
    {"SecondPassWithoutItsDropMarker", "Scene_9", 49, [](Json& s) { Component(s, "/SecondPass", "StepExpand").erase("tar_2"); },
     "StepExpand.tar_2"},
    {"ClampWithoutJaws", "Scene_9", 50, [](Json& s) { RemoveComponent(s, "/Clamp", "JiaZiControl"); }, "/Clamp: JiaZiControl"},
    {"CharacterWithoutTrigger", "Scene_9", 45,
     [](Json& s) { Component(s, "/People/Player_0", "CapsuleCollider")["isTrigger"] = false; }, "/People/Player_0: Collider"},
    {"ExplosiveWithoutItsEffect", "Scene_10", 54, [](Json& s) { Object(s, "/Beach/Rock/Tnt")["children"] = Json::array(); },
     "/Beach/Rock/Tnt: children"},
    {"WaterLevelWithoutTheLoadCheck", "Scene_10", 48, [](Json& s) { RemoveComponent(s, "/Kuang", "HelpCheckIsInGround"); },
     "GameManager.isNeedCheckInWater"},
    {"WalkOutWithoutFinalStand", "Scene_10", 46, [](Json& s) { Object(s, "/Out")["children"].erase(1); }, "/Out: children"},
    {"PlaneWithoutItsRunwayMarker", "Scene_6", 51, [](Json& s) { Manager(s).erase("tarPos_2"); }, "GameManager.tarPos_2"},
    {"BystanderWithoutItsRagdoll", "Scene_5", 55, [](Json& s) { Component(s, "/Guest", "PuppetHelp").erase("pu"); },
     "/Guest: PuppetHelp.pu: not set"},
    {"RagdollHeadHangingFromNothing", "Scene_5", 55,
     [](Json& s) { Component(s, "/Guest/Look/Hips/Chest/Head", "RagdollJoint").erase("connectedBody"); },
     "/Guest/Look/Hips/Chest/Head: RagdollJoint.connectedBody: not set"},
    {"WindyPlaneJudgedOnlyWhileSteered", "Scene_19", 58, [](Json& s) { Manager(s).erase("isNeedJudgeTargetAlways"); },
     "GameManager.isNeedJudgeTargetAlways: must be set: /Crane/Turret/Arm_1/Arm_2/Arm_3/Tip/Hook swings the load"},
    {"WindBlowingStraightUp", "Scene_19", 58, [](Json& s) { Component(s, "/Wind", "Wind")["direction"] = {0, 1, 0}; },
     "/Wind: Wind.direction"},
    {"WindsockOfNoLength", "Scene_19", 58,
     [](Json& s) { Component(s, "/World/Windsock/Pivot", "WindSway")["length"] = 0; }, "/World/Windsock/Pivot: WindSway.length"},
    {"DriftingMarkerJudgedOnlyWhileSteered", "Scene_20", 58, [](Json& s) { Manager(s).erase("isNeedJudgeTargetAlways"); },
     "GameManager.isNeedJudgeTargetAlways: must be set: the animator on /Barge moves the marker /Barge/Tar_1"},
    {"RagdollArmHeldByTheClamp", "Scene_5", 55,
     [](Json& s) { Component(s, "/Guest/Look/Hips/Chest/Arm_L", "RagdollJoint")["connectedBody"] = "/Clamp"; },
     "/Clamp is not a part of the ragdoll /Guest"},
    {"BoomWithoutItsSleeve", "Scene_3", 57, [](Json& s) { RemoveSleeve(s, "/Crane/Turret"); },
     "/Crane/Turret/Arm_1: DiaoCarControl.trans_stage_1: its mesh /Crane/Turret/Arm_1/Look slides in no part of the turret"},
    {"BoomTipSectionComesOutOfTheBoom", "Scene_8", 57,
     [](Json& s) {
         // The section is moved and resized so that it ends short of the one it slides in. The
         // overlap in the message is then negative: -0.2 means a gap of 0.2 units.
         Json& look = Object(s, "/Crane/Turret/Arm_1/Arm_2/Arm_3/Look");
         look["position"] = {0, 0, -1.9};
         look["scale"] = {0.3, 0.3, 3.0};
     },
     "/Crane/Turret/Arm_1/Arm_2/Arm_3: DiaoCarControl.trans_stage_3: its mesh /Crane/Turret/Arm_1/Arm_2/Arm_3/Look "
     "overlaps /Crane/Turret/Arm_1/Arm_2/Look by only -0.2 units"},
    {"BoomSectionWiderThanTheOneItSlidesIn", "Scene_10", 57,
     [](Json& s) { Object(s, "/Crane/Turret/Arm_1/Arm_2/Look")["scale"][0] = 0.6; },
     "/Crane/Turret/Arm_1/Arm_2/Look is not inside /Crane/Turret/Arm_1/Look across the slide"},
    {"SecondCraneBoomWithoutItsSleeve", "Scene_29", 57, [](Json& s) { RemoveSleeve(s, "/CraneB/Turret"); },
     "/CraneB/Turret/Arm_1: DiaoCarControl.trans_stage_1: its mesh /CraneB/Turret/Arm_1/Look slides in no part of the turret"},
    {"SecondCraneNamedByNoSecondPass", "Scene_29", 59,
     [](Json& s) {
         // All three fields go together. With one left in, the second pass would be half
         // described, and the fault would no longer be just that nothing names CraneB.
         Json& expand = Component(s, "/SecondPass", "StepExpand");
         for (const char* field : {"crane_new", "load_new", "rope_new"}) expand.erase(field);
     },
     "/CraneB: DiaoCarControl.isSecondPassCrane: no StepExpand.crane_new names this crane"},
    {"SecondCraneLoadFreeBeforeItsPass", "Scene_29", 59,
     [](Json& s) { Component(s, "/FrameB", "Rigidbody")["isKinematic"] = false; },
     "/FrameB: Rigidbody.isKinematic: the second crane's load hangs still until its pass"},
    {"SecondCraneRopeHangsTheFirstLoad", "Scene_29", 59,
     [](Json& s) { Component(s, "/RopeB", "SimRope")["attachedTo"] = "/FrameA"; },
     "/RopeB: SimRope.attachedTo: the second crane's rope must hang load_new (/FrameB)"},
    {"SecondCraneCarriesTheFirstLoad", "Scene_29", 59,
     [](Json& s) { Component(s, "/SecondPass", "StepExpand")["load_new"] = "/FrameA"; },
     "StepExpand.load_new: is the first crane's load"},
};

// The rope test level turned into a crane level lacks its crane layout (and, reported under
// their own rules, the crane, markers and character of a crane level).
TEST_F(Validate, CraneLevelWithoutCraneLayout) {
    Assets a;
    Manager(a.scene)["levelType"] = "KuangZi";
    const std::string lines = Lines(Check(a));
    EXPECT_NE(lines.find("V27 E Scenes/Scene_1.json: /OptionFloor/Desk/L360: active: inactive in a KuangZi level"),
              std::string::npos)
        << lines;
}

// A copy of the shipped content in the scratch folder, with one scene changed.
class BrokenShippedLevel : public Validate, public ::testing::WithParamInterface<ShippedCase> {
protected:
    // The cases write into this copy, never into the source tree. overwrite_existing lets the copy
    // succeed for files that are already there.
    void CopyShipped() {
        std::filesystem::copy(shipped, assets,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    const std::filesystem::path shipped = std::filesystem::path(HOIST_SOURCE_DIR) / "assets";
};

void PrintTo(const ShippedCase& c, std::ostream* os) { *os << c.name; }

// The cases below depend on this: ExpectOnly looks at every finding, so a fault already present in
// the shipped content would make them fail whatever they change.
TEST_F(BrokenShippedLevel, ShippedContentHasNoFindings) {
    CopyShipped();
    auto clean = validate::ValidateAssets(assets);
    EXPECT_TRUE(clean.empty()) << Lines(clean);
}

TEST_P(BrokenShippedLevel, IsReportedUnderItsRule) {
    const ShippedCase& c = GetParam();
    CopyShipped();
    // The scene is read from the shipped folder and written to the copy, over the file of the same
    // name, so the rest of the content stays as shipped.
    std::ifstream in(shipped / "Scenes" / (std::string(c.scene) + ".json"));
    Json scene = Json::parse(in);
    c.breakIt(scene);
    test::WriteFile(assets / "Scenes" / (std::string(c.scene) + ".json"), scene.dump(1));
    auto findings = validate::ValidateAssets(assets);
    // Wraps the row in a Case to reuse the same check. The function slot stays empty, since the
    // change has been made and ExpectOnly never calls it.
    ExpectOnly({c.name, c.rule, validate::Severity::Error, {}, c.where}, findings, Lines(findings));
}

INSTANTIATE_TEST_SUITE_P(Crane, BrokenShippedLevel, ::testing::ValuesIn(kBrokenShipped),
                         [](const ::testing::TestParamInfo<ShippedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hoist
