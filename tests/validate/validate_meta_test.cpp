// `hoist validate` on the screens around the levels: the shipped boot, home, skin, claw-machine
// and building scenes and the kept UI root pass; a broken copy of each is reported under the
// rule it breaks.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include <unistd.h>

#include "validate/validate.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Source of the copies these tests work on. HOIST_SOURCE_DIR must be defined as a string literal
// by the build. The tests change copies of this folder, not the folder itself.
const fs::path kGameAssets = fs::path(HOIST_SOURCE_DIR) / "assets";

// A file that is missing or can't be opened reads as empty input, on which parse throws, so a
// wrong file name in a case fails its test instead of yielding an empty document.
Json Read(const fs::path& file) {
    std::ifstream in(file);
    return Json::parse(in);
}
// The temporary stream is closed at the end of the statement, so the whole text is on disk before
// a later ValidateAssets reads the folder.
void Write(const fs::path& file, const Json& doc) { std::ofstream(file) << doc.dump(1); }

/// The object named by `path` ("/Claw/GrabPoint") among a scene's "objects" or under a
/// template's "root"; throws when there is none, so a case that no longer fits its file fails.
Json& Object(Json& doc, const std::string& path) {
    Json* list = doc.contains("objects") ? &doc["objects"] : nullptr;
    Json* found = nullptr;
    std::size_t from = 1;
    if (!list) {
        // A template has a single root, so the first part of the path stands for it and is skipped
        // without comparing names. For "/GameServices/GameBridge" the next slash is at 13 and the
        // search starts at 14, with "GameBridge"; a path of one part returns the root itself.
        found = &doc["root"];
        from = path.find('/', 1);
        from = from == std::string::npos ? path.size() : from + 1;
        list = found->contains("children") ? &(*found)["children"] : nullptr;
    }
    while (from < path.size()) {
        std::size_t cut = path.find('/', from);
        const std::string name = path.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
        found = nullptr;
        // Without children there is nothing to search and `found` stays null, which leads to the
        // throw below. Among siblings of one name the last one wins, as the loop does not stop at
        // a match.
        if (list)
            for (Json& o : *list)
                if (o.value("name", "") == name) found = &o;
        if (!found) throw std::runtime_error("no object " + path);
        list = found->contains("children") ? &(*found)["children"] : nullptr;
        from = cut == std::string::npos ? path.size() : cut + 1;
    }
    return *found;
}
/// The first component of `type` on the object at `path`.
Json& Component(Json& doc, const std::string& path, const std::string& type) {
    // On an object without "components" this lookup adds a null entry, which iterates zero times,
    // so the throw below is reached. The returned reference points into `doc`, so a case edits the
    // document in place.
    for (Json& c : Object(doc, path)["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no " + type + " on " + path);
}

// Gives each test a full copy of the shipped assets, because ValidateAssets takes a whole folder
// and a case changes one file in it.
class ValidateMetaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folders.
        // Tests within one process share the name, one after the other.
        dir = fs::temp_directory_path() / ("hoist_validate_meta_" + std::to_string(::getpid()));
        // Clears what an aborted run with the same process id may have left; a folder that does
        // not exist is no error here.
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(kGameAssets, dir, fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(ValidateMetaTest, TheShippedScreensPass) {
    // Looks at rules 4 to 15 and 60 to 80 and ignores the rest: rule 35 meets the outer limits but
    // neither inner one. Severity is not considered, so a warning in these ranges fails the test
    // too.
    for (const validate::Finding& f : validate::ValidateAssets(dir))
        EXPECT_FALSE(f.rule >= 4 && f.rule <= 80 && (f.rule <= 15 || f.rule >= 60)) << validate::Format(f);
}

struct Case {
    const char* name;
    const char* file;  // relative to the assets folder
    std::function<void(Json&)> breakIt;
    // The number that the finding must carry; the severity below defaults to Error, so just the
    // yaw range case has to name one.
    int rule;
    validate::Severity severity = validate::Severity::Error;
};
const Case kBrokenCopies[] = {
    {"an analytics hook that is not set", "Resources/Prefab/common/GameServices.json",
     [](Json& d) { Component(d, "/GameServices/GameBridge", "GameBridge").erase("sDK_Event"); }, 4},
    {"eleven effect clips", "Resources/Prefab/common/GameServices.json",
     [](Json& d) { Component(d, "/GameServices/AudioManager", "AudioManager")["commonAudioClipList"].erase(0); }, 5},
    {"the UI root without the building's panel", "Resources/Prefab/common/UIRoot.json",
     [](Json& d) {
         Json& kids = d["root"]["children"];
         for (auto it = kids.begin(); it != kids.end(); ++it)
             if (it->value("name", "") == "BuildPanel") {
                 // Erasing from the array invalidates `it`, so the loop has to stop right here.
                 kids.erase(it);
                 break;
             }
     },
     15},
    {"two panels of one name", "Resources/Prefab/common/UIRoot.json",
     [](Json& d) {
         for (Json& kid : d["root"]["children"])
             if (kid.value("name", "") == "SetPanel") kid["name"] = "OverPanel";
     },
     7},
    {"a skin popup that does not know the menu", "Resources/Prefab/common/UIRoot.json",
     [](Json& d) {
         for (Json& kid : d["root"]["children"])
             if (kid.value("name", "") == "UnlockSkinPanel") kid.erase("set");
     },
     14},
    {"a HomeManager child not named after its KindsName", "Scenes/Game_1.json",
     [](Json& d) { Object(d, "/HomeManager/Sofa")["name"] = "Couch"; }, 62},
    {"a house object with a style too few", "Scenes/Game_1.json",
     [](Json& d) { Object(d, "/HomeManager/Lamp")["children"].erase(2); }, 62},
    {"a home without its fly-in pose", "Scenes/Game_1.json",
     [](Json& d) { Component(d, "/HomeManager", "HomeManager").erase("trans_pos_1"); }, 60},
    {"a home yaw range through 0", "Scenes/Game_1.json",
     [](Json& d) {
         // The range from 350 over 0 to 20 makes y_min larger than y_max.
         Json& home = Component(d, "/HomeManager", "HomeManager");
         home["y_min"] = 350;
         home["y_max"] = 20;
     },
     61, validate::Severity::Warning},
    {"a buy button price text without its button", "Scenes/Game_2.json",
     [](Json& d) { Component(d, "/SkinCanvas/SkinPanel", "SkinPanel").erase("text_unlockNum"); }, 66},
    {"a claw head with three fingers", "Scenes/Game_wwj.json",
     [](Json& d) { Object(d, "/Claw")["children"].erase(0); }, 72},
    {"two common ball templates", "Scenes/Game_wwj.json",
     [](Json& d) { Component(d, "/WWJManager", "WWJManager")["commonBallList"].erase(2); }, 73},
    {"the carriage's corners swapped", "Scenes/Game_wwj.json",
     [](Json& d) {
         // Both fields stay set and only trade values, so this case tests where the corners lie,
         // not whether they are there.
         Json& claw = Component(d, "/WWJManager", "WWJManager");
         std::swap(claw["trans_point_start"], claw["trans_point_start_another"]);
     },
     71},
    {"a BuildManager without camera_in_trans", "Scenes/Game_3.json",
     [](Json& d) { Component(d, "/BuildManager", "BuildManager").erase("camera_in_trans"); }, 80},
    {"a building without prices", "Scenes/Game_3.json",
     [](Json& d) { Component(d, "/BuildManager", "BuildManager")["unlockConditionList"] = Json::array(); }, 80},
    {"a part shown before it is built", "Scenes/Game_3.json",
     [](Json& d) { Object(d, "/House/In/Sofa")["active"] = true; }, 80},
};

// GoogleTest finds this overload through the namespace of Case and prints the name instead of the
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

/// The case's words as a test name: "a claw head with three fingers" -> AClawHeadWithThreeFingers.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    bool wordStart = true;
    for (const char* p = info.param.name; *p; ++p) {
        // GoogleTest takes only letters, digits and underscores in a parameter name. Other
        // characters are dropped and start a new word, except the apostrophe: "fly-in pose" gives
        // FlyInPose, "building's panel" gives BuildingsPanel.
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
            wordStart = false;
        } else if (*p != '\'') {
            wordStart = true;
        }
    }
    return name;
}

// Each broken copy is a test of its own, named after its case (one runs alone with
// --gtest_filter='*/BrokenScreen.IsReportedUnderItsRule/AClawHeadWithThreeFingers').
class BrokenScreen : public ValidateMetaTest, public ::testing::WithParamInterface<Case> {};

TEST_P(BrokenScreen, IsReportedUnderItsRule) {
    const Case& c = GetParam();
    const fs::path file = dir / c.file;
    Json broken = Read(file);
    // A path that no longer exists in the file throws and ends the test here, before an unchanged
    // copy is checked.
    ASSERT_NO_THROW(c.breakIt(broken));
    Write(file, broken);
    bool reported = false;
    for (const validate::Finding& f : validate::ValidateAssets(dir)) {
        // Rule and severity must match in the same finding. The next check fails on errors of
        // other rules but lets their warnings pass.
        if (f.rule == c.rule && f.severity == c.severity) reported = true;
        EXPECT_TRUE(f.rule == c.rule || f.severity == validate::Severity::Warning) << "another rule: " << validate::Format(f);
    }
    EXPECT_TRUE(reported) << "V" << c.rule << " not reported";
}

INSTANTIATE_TEST_SUITE_P(Screens, BrokenScreen, ::testing::ValuesIn(kBrokenCopies), CaseName);

}  // namespace
}  // namespace hoist
