#pragma once
// DataTablesTest: an engine test whose content tables start empty and that writes config
// documents. ProfileTest: a boot scene with the profile on it, over a real store file that
// outlives the engine, so that a test can restart the game on what the last run wrote.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/prefs.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"
#include "tests/support/engine_fixture.h"

namespace hoist::test {

class DataTablesTest : public EngineTest {
protected:
    /// Writes Resources/Config/<name>.xml.
    void Config(const std::string& name, const std::string& xml) {
        WriteFile(assets / "Resources" / "Config" / (name + ".xml"), xml);
    }
    /// A level-side document: `root` holding one `row` element per (ID, Info) pair.
    void LevelDoc(const std::string& name, const std::string& root, const std::string& row,
                  const std::vector<std::pair<std::string, std::string>>& rows) {
        std::string xml = "<" + root + ">";
        for (const auto& [id, info] : rows) xml += "<" + row + " ID=\"" + id + "\" Info=\"" + info + "\"/>";
        Config(name, xml + "</" + root + ">");
    }
};

class ProfileTest : public DataTablesTest {
protected:
    void SetUp() override {
        DataTablesTest::SetUp();
        data = MakeScratchDir("data");
        WriteFile(assets / "project.json", R"({"scenes": ["Boot", "Loading", "Scene_1"]})");
    }

    /// An engine on the store file in `data`, with no scene loaded.
    Engine& StartOnStore() {
        engine.reset();
        EngineOptions options;
        options.assetsDir = assets;
        options.dataDir = data;
        engine = std::make_unique<Engine>(options);
        return *engine;
    }
    /// Writes into the store as an earlier run would have, before the game starts.
    void Seed(const std::function<void(Prefs&)>& write) {
        write(StartOnStore().prefs());
        engine.reset();
    }
    /// Starts (or restarts) the game: a boot scene holding GameData with `fields` (JSON members
    /// such as `"isDebugVersion": true`) and `extraObjects` (JSON objects, comma first), one frame run.
    GameData& Boot(const std::string& fields = "", const std::string& extraObjects = "") {
        std::string component = R"({"type": "GameData")" + (fields.empty() ? "" : ", " + fields) + "}";
        Scene("Boot", R"({"objects": [{"name": "GameData", "components": [)" + component + "]}" + extraObjects + "]}");
        StartOnStore();
        EXPECT_TRUE(engine->LoadSceneNow(0));
        Frames(1);
        GameData* profile = GameData::Instance();
        EXPECT_NE(profile, nullptr);
        return *profile;
    }
    Prefs& Store() { return engine->prefs(); }

    std::filesystem::path data;
};

}  // namespace hoist::test
