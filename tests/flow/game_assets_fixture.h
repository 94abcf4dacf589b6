#pragma once
// GameAssetsTest: an engine test on the game's own resources (tables, templates, sprites, sounds,
// copied from the source tree) with scene files of the test's choosing, or the game's own.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/host/publisher_sdk.h"
#include "profile/global_date.h"
#include "tests/profile/profile_fixture.h"

namespace hoist::test {

class GameAssetsTest : public DataTablesTest {
protected:
    void SetUp() override {
        DataTablesTest::SetUp();
        PublisherSdk::UseStandIn();
        namespace fs = std::filesystem;
        // Copied, not linked: resources never follow a link out of the assets folder.
        fs::copy(fs::path(HOIST_SOURCE_DIR) / "assets/Resources", assets / "Resources",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    /// The game's own scene file, as it stands in the source tree.
    static nlohmann::json GameScene(const std::string& name) {
        std::ifstream in(std::filesystem::path(HOIST_SOURCE_DIR) / "assets/Scenes" / (name + ".json"));
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str());
    }
    /// Writes the game's own scene file into the scratch scenes.
    void UseGameScene(const std::string& name) { Scene(name, GameScene(name).dump()); }
    /// Starts the engine on a build list (index 0 boot, 1 loading, ...) with the game's layers.
    Engine& StartGame(const std::string& scenesJsonList) {
        return Start(R"({"scenes": )" + scenesJsonList +
                     R"(, "layers": {"8": "Sucker", "9": "SuckerPos", "10": "Bg", "11": "OptionFloor"}})");
    }
    /// The first component of type T on the object at `path` (a test failure when missing).
    template <class T>
    T* At(const std::string& path) {
        GameObject* o = engine->FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        T* c = o ? o->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path;
        return c;
    }
    SdkStandInState& Sdk() { return SdkStandIn::State(*engine); }
};

}  // namespace hoist::test
