// Hostile content files: each one is played and validated in a child process, and each must be
// answered by an error line naming the file and a clean exit code, never by a crash.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/engine_fixture.h"
#include "tests/support/run_hoist.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

// A scene object nested `depth` levels deep through "children".
std::string DeepScene(int depth) {
    // The opening and closing halves grow side by side and are joined around an innermost "{}", so
    // the brackets balance at any depth. Depth 1 gives {"objects": [{"name": "N", "children":
    // [{}]}]}.
    std::string open, close;
    // One level's opening text is 27 characters, so 30 a level is enough to build the string
    // without growing it again.
    open.reserve(depth * 30);
    for (int i = 0; i < depth; ++i) {
        open += R"({"name": "N", "children": [)";
        close += "]}";
    }
    return R"({"objects": [)" + open + "{}" + close + "]}";
}

// The same nesting as DeepScene, but under a template's single "root" object instead of a scene's
// "objects" array.
std::string DeepTemplate(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += R"({"name": "N", "children": [)";
        close += "]}";
    }
    return R"({"root": )" + open + "{}" + close + "}";
}

// One row of the table: `write` fills a scratch assets folder with the bad file and whatever must
// surround it. `errorLine` is looked for in the output of both the game and validate, so it has to
// be text that the two have in common.
struct Hostile {
    const char* what;
    std::function<void(const fs::path& assets)> write;
    const char* errorLine;  // a piece of the error line: the file and the reason
};

// Lists the one scene that WriteAssets writes, under the name that the test passes to --scene.
const char* const kProject = R"({"scenes": ["Hostile"]})";

// Lays down the smallest assets tree that a row needs: project file, scene and a Resources folder,
// which stays empty unless the row adds to it. The texts are written unchecked, so a row can pass
// a broken project or scene.
void WriteAssets(const fs::path& assets, const std::string& project, const std::string& scene) {
    fs::create_directories(assets / "Resources");
    test::WriteFile(assets / "project.json", project);
    test::WriteFile(assets / "Scenes" / "Hostile.json", scene);
}

// The rows put the same kinds of damage into different files, as each kind of file needs its own
// error line. 1e+380 is well-formed JSON but beyond the largest double, about 1.8e308, so the
// parser reports it as out of range and not as a syntax error. The nested files are balanced, so
// only their depth is at fault.
const Hostile kHostile[] = {
    {"number overflow in a scene",
     [](const fs::path& a) { WriteAssets(a, kProject, R"({"objects": [{"name": "A", "position": [1e+380, 0, 0]}]})"); },
     "Scenes/Hostile.json: not valid JSON: [json.exception.out_of_range.406] number overflow parsing '1e+380'"},
    {"number overflow in a template",
     [](const fs::path& a) {
         // The scene is sound and only refers to the template, so the error must name the
         // template's file and not the scene that led to it.
         WriteAssets(a, kProject, R"({"objects": [{"template": "Prefab/Hostile"}]})");
         test::WriteFile(a / "Resources" / "Prefab" / "Hostile.json", R"({"root": 1e+380})");
     },
     "Resources/Prefab/Hostile.json: not valid JSON: [json.exception.out_of_range.406] number overflow"},
    {"number overflow in an animation file",
     [](const fs::path& a) {
         WriteAssets(a, kProject,
                     R"({"objects": [{"name": "A", "components": [{"type": "Animator", "controller": "Anim/Hostile"}]}]})");
         // Reached only through the Animator component in the scene above; without that reference
         // the game would have no cause to read it.
         test::WriteFile(a / "Resources" / "Anim" / "Hostile.json", R"({"clips": {"a": {"length": 1e+380}}})");
     },
     "Anim/Hostile.json: (file): not valid JSON: [json.exception.out_of_range.406] number overflow"},
    {"number overflow in project.json",
     [](const fs::path& a) { WriteAssets(a, R"({"scenes": ["Hostile"], "layers": {"8": 1e+380}})", R"({"objects": []})"); },
     "project.json: not valid JSON: [json.exception.out_of_range.406] number overflow parsing '1e+380'"},
    {"a scene nested 50,000 deep",
     [](const fs::path& a) { WriteAssets(a, kProject, DeepScene(50000)); },
     "Scenes/Hostile.json: nests deeper than 128 levels"},
    {"a template nested 50,000 deep",
     [](const fs::path& a) {
         WriteAssets(a, kProject, R"({"objects": [{"template": "Prefab/Hostile"}]})");
         test::WriteFile(a / "Resources" / "Prefab" / "Hostile.json", DeepTemplate(50000));
     },
     "Resources/Prefab/Hostile.json: nests deeper than 128 levels"},
    {"an animation file nested 50,000 deep",
     [](const fs::path& a) {
         WriteAssets(a, kProject,
                     R"({"objects": [{"name": "A", "components": [{"type": "Animator", "controller": "Anim/Hostile"}]}]})");
         // Plain arrays are enough here: 50,000 opening brackets and as many closing ones make
         // valid JSON, so the depth limit has to act before anything looks at what "clips" holds.
         test::WriteFile(a / "Resources" / "Anim" / "Hostile.json",
                         R"({"clips": )" + std::string(50000, '[') + std::string(50000, ']') + "}");
     },
     "Anim/Hostile.json: (file): nests deeper than 128 levels"},
    {"a template that uses itself",
     [](const fs::path& a) {
         WriteAssets(a, kProject, R"({"objects": [{"template": "Prefab/Hostile"}]})");
         // The template's child asks for the same template, so expanding it would never end. The
         // expected message spells out the loop, here the shortest one, from Prefab/Hostile back
         // to itself.
         test::WriteFile(a / "Resources" / "Prefab" / "Hostile.json",
                         R"({"root": {"name": "R", "children": [{"template": "Prefab/Hostile"}]}})");
     },
     "Resources/Prefab/Hostile.json: /R/GameObject: template 'Prefab/Hostile' is part of a loop of templates "
     "(Prefab/Hostile -> Prefab/Hostile)"},
};

TEST(HostileContent, EachFileIsAnErrorLineInTheGameAndInValidate) {
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.what);
        // Folders are requested anew for each row, so a template or animation file from one row
        // does not take part in the next.
        const fs::path assets = test::MakeScratchDir("assets");
        const fs::path data = test::MakeScratchDir("data");
        h.write(assets);
        auto game = test::RunHoist("--headless --scene Hostile --frames 3 --assets " + assets.string() +
                                   " --data-dir " + data.string());
        // The game answers bad content with 2, while validate below answers with 1; scripts that
        // tell the two apart depend on these codes.
        EXPECT_EQ(game.exitCode, 2) << game.out;
        EXPECT_NE(game.out.find(h.errorLine), std::string::npos) << game.out;
        // A broken project.json leaves no scene list to read. A second message about an empty list
        // would draw attention away from the real cause, so it must not appear.
        EXPECT_EQ(game.out.find("build list is empty"), std::string::npos) << game.out;

        // Validate is given no scene name, so it has to come upon the bad file by itself and
        // report it with the same text as the game.
        auto validate = test::RunHoist("validate --assets " + assets.string());
        EXPECT_EQ(validate.exitCode, 1) << validate.out;
        EXPECT_NE(validate.out.find(h.errorLine), std::string::npos) << validate.out;
    }
}

}  // namespace
}  // namespace hoist
