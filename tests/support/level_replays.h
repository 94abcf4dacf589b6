#pragma once
// The levels of the build list and their replays (tests/replays/<level>/*.jsonl), for suites
// that play every replay in-process and watch the level as it goes.
//
//   class MyCheck : public LevelReplayTest, public ::testing::WithParamInterface<LevelReplay> {};
//   TEST_P(MyCheck, Holds) {
//       std::vector<std::string> errors;
//       const InputScript* script = StartReplay(GetParam(), errors);
//       ASSERT_TRUE(script) << ::testing::PrintToString(errors);
//       for (long long f = 0; f < script->LastFrame() + 60 && errors.empty(); ++f) engine->Step(1.0f / 60.0f);
//   }
//   INSTANTIATE_TEST_SUITE_P(EveryReplay, MyCheck, ::testing::ValuesIn(LevelReplays()), LevelReplayName);

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/input_record.h"
#include "platform/engine/input_script.h"
#include "profile/game_data.h"
#include "tests/support/game_scene_fixture.h"

namespace hoist::test {

struct LevelReplay {
    std::string scene;
    std::filesystem::path file;
};
inline void PrintTo(const LevelReplay& r, std::ostream* os) { *os << r.file.string(); }

/// The level scenes ("Scene_N", "Bonus_N") of the build list, in its order.
inline std::vector<std::string> LevelScenes() {
    std::ifstream in(std::filesystem::path(HOIST_SOURCE_DIR) / "assets/project.json");
    nlohmann::json project = nlohmann::json::parse(in, nullptr, false);
    std::vector<std::string> out;
    if (!project.is_object()) return out;
    for (const auto& s : project["scenes"]) {
        std::string name = s.get<std::string>();
        if (name.rfind("Scene_", 0) == 0 || name.rfind("Bonus_", 0) == 0) out.push_back(name);
    }
    return out;
}

/// Every replay of every level, or only those whose first line names `expect` ("Success").
inline std::vector<LevelReplay> LevelReplays(const char* expect = nullptr) {
    std::vector<LevelReplay> out;
    for (const std::string& scene : LevelScenes()) {
        std::filesystem::path dir = std::filesystem::path(HOIST_SOURCE_DIR) / "tests/replays" / scene;
        if (!std::filesystem::exists(dir)) continue;
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".jsonl") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& f : files) {
            std::ifstream in(f);
            std::string first;
            std::getline(in, first);
            if (!expect || first == std::string("# expect: ") + expect) out.push_back({scene, f});
        }
    }
    return out;
}

/// "Scene_1_win": the test name of a replay.
inline std::string LevelReplayName(const ::testing::TestParamInfo<LevelReplay>& info) {
    std::string name = info.param.scene + "_" + info.param.file.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class LevelReplayTest : public GameSceneTest {
protected:
    /// The engine started as a replay is played: on the screen its recording names (else the
    /// replays' 1080 x 1920), a bonus level as the result panel leaves it, its level loaded and
    /// its script fed to every frame (errors go to `errors`). The script, or null when it
    /// cannot be read.
    const InputScript* StartReplay(const LevelReplay& replay, std::vector<std::string>& errors) {
        options.screenWidth = 1080;
        options.screenHeight = 1920;
        std::string headerError;
        if (auto header = ReadRecordingHeader(replay.file, headerError)) {
            options.screenWidth = header->screenWidth;
            options.screenHeight = header->screenHeight;
        }
        if (!headerError.empty()) {
            errors.push_back(headerError);
            return nullptr;
        }
        MakeEngine(options);
        if (replay.scene.rfind("Bonus_", 0) == 0) engine->prefs().SetInt(StringManager::BonusState, 1);
        LoadNow(replay.scene);
        script_ = InputScript::Load(replay.file.string(), errors);
        if (!script_) return nullptr;
        engine->beforeFrame = [this, &errors](Engine& e) {
            for (auto& err : script_->ApplyFrame(e, e.time().frameCount)) errors.push_back(err);
        };
        return &*script_;
    }

    EngineOptions options;  ///< what StartReplay made the engine with

private:
    std::optional<InputScript> script_;
};

}  // namespace hoist::test
