// The live reload's watch and rebuild, headless: which changes it sees and when it looks, a
// changed template in the rebuilt scene, a broken one that leaves the running scene alone,
// and a scene the game moves on to by itself.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/host/scene_reload.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

// Exercises the scene reloader on files written by the test: Changed tells whether a watched file
// was altered, and Reload builds the scene anew from disk. Changed is handed the time in seconds,
// so the tests choose when a look is due instead of waiting. A successful Reload takes effect when
// the next frame starts, and a failed one leaves the running scene and fills Errors. Touch moves
// modification times forward, so a rewrite is noticed however fast the test runs.
class SceneReloadTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Scene("Level", R"({"objects": [{"template": "Prefab/Thing"}, {"name": "Plain"}]})");
        Scene("Other", R"({"objects": [{"name": "Elsewhere"}]})");
        Thing("0", "");
        Start(R"({"scenes": ["Level", "Other"]})");
        ASSERT_TRUE(engine->LoadSceneNow(0));
        // Made after the scene has loaded, so the files as they are now count as unchanged.
        reloader = std::make_unique<SceneReloader>(*engine);
    }
    // The template, written with a modification time clearly after the last one.
    void Thing(const std::string& x, const std::string& extraKey) {
        // Both arguments are spliced in as raw JSON. The extra key follows the position array, so
        // it has to bring its own leading comma.
        Template("Prefab/Thing", R"({"root": {"name": "Thing", "position": [)" + x + R"(, 0, 0])" + extraKey + "}}");
        Touch(assets / "Resources/Prefab/Thing.json");
    }
    void Touch(const fs::path& file) {
        // The offset grows by two seconds per call, so two writes within one tick of the file
        // clock still get different times.
        stamp += std::chrono::seconds(2);
        fs::last_write_time(file, fs::file_time_type::clock::now() + stamp);
    }
    float ThingX() {
        GameObject* thing = engine->FindByPath("/Thing");
        // The value -999 means that the object is missing; no test places it there.
        return thing ? thing->transform().Position().x : -999;
    }

    std::unique_ptr<SceneReloader> reloader;
    std::chrono::seconds stamp{0};
};

TEST_F(SceneReloadTest, AChangedTemplateIsSeenAtTheNextLookAndBuiltIntoTheSceneAtTheNextFrame) {
    EXPECT_FALSE(reloader->Changed(100)) << "nothing changed yet";
    Thing("2", "");
    // The last look was at 100, so this one is skipped. The change is not lost: the look at 101
    // finds it.
    EXPECT_FALSE(reloader->Changed(100.5)) << "looks once a second at most";
    ASSERT_TRUE(reloader->Changed(101));
    EXPECT_EQ(reloader->ChangedFiles(), std::vector<std::string>{"Resources/Prefab/Thing.json"});
    EXPECT_FALSE(reloader->Changed(102)) << "a change is reported once";
    ASSERT_TRUE(reloader->Reload()) << testing::PrintToString(reloader->Errors());
    EXPECT_FLOAT_EQ(ThingX(), 0) << "the running scene stays until the next frame starts";
    Frames(1);
    EXPECT_FLOAT_EQ(ThingX(), 2);
    EXPECT_TRUE(logs.Contains(LogLevel::Info, "reloading Scenes/Level.json"));
}

TEST_F(SceneReloadTest, ABrokenFileLeavesTheRunningSceneAndSaysWhyUntilAFixBuilds) {
    Frames(2);
    // The template's unknown key is what makes the build fail.
    Thing("3", R"(, "colour": 1)");
    ASSERT_TRUE(reloader->Changed(100));
    EXPECT_FALSE(reloader->Reload());
    ASSERT_FALSE(reloader->Errors().empty());
    EXPECT_NE(reloader->Errors()[0].find("Prefab/Thing"), std::string::npos) << reloader->Errors()[0];
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "does not build; the running scene stays"));
    // These frames show that the failed reload left nothing waiting to replace the scene.
    Frames(2);
    EXPECT_FLOAT_EQ(ThingX(), 0);
    EXPECT_NE(engine->FindByPath("/Plain"), nullptr);

    Thing("4", "");
    ASSERT_TRUE(reloader->Changed(101));
    EXPECT_TRUE(reloader->Reload());
    // A build that succeeds clears the errors of the failed one.
    EXPECT_TRUE(reloader->Errors().empty());
    Frames(1);
    EXPECT_FLOAT_EQ(ThingX(), 4);
}

TEST_F(SceneReloadTest, SpritesAndTheSceneFileAreWatchedAndTheGamesOwnSceneLoadIsNoChange) {
    // The content need not be a real image, because the watch reports the file without the test
    // ever drawing it. A file that newly appears counts as a change.
    test::WriteFile(assets / "Resources/UI/dot.png", "not really a picture");
    Touch(assets / "Resources/UI/dot.png");
    ASSERT_TRUE(reloader->Changed(100));
    EXPECT_EQ(reloader->ChangedFiles(), std::vector<std::string>{"Resources/UI/dot.png"});
    Touch(assets / "Scenes/Level.json");
    // A removed file is reported as well, in the same look as the touched scene file.
    fs::remove(assets / "Resources/UI/dot.png");
    ASSERT_TRUE(reloader->Changed(101));
    EXPECT_EQ(reloader->ChangedFiles(), (std::vector<std::string>{"Scenes/Level.json", "Resources/UI/dot.png"}));

    // The switch happens during the next frame, after which the watch is on the files of the new
    // scene.
    engine->LoadScene("Other");
    Frames(1);
    EXPECT_FALSE(reloader->Changed(102)) << "the watch follows the game to its next scene";
    Touch(assets / "Scenes/Level.json");
    EXPECT_FALSE(reloader->Changed(103)) << "the scene left behind is no longer watched";
    Touch(assets / "Scenes/Other.json");
    EXPECT_TRUE(reloader->Changed(104));
}

}  // namespace
}  // namespace hoist
