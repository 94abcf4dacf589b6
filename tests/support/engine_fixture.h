#pragma once
// A fresh engine per test, with an in-memory preferences store and a scratch assets
// folder that tests can write scene and template files into.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/engine/engine.h"
#include "platform/core/log.h"

namespace hoist::test {

/// The scratch folders of this build's tests: one root per user and build (told apart by the
/// user id and the game binary), so that test runs of several checkouts, or of several users,
/// on one machine never clear or block each other's.
inline std::filesystem::path ScratchRoot() {
    char tree[17];
    std::snprintf(tree, sizeof tree, "%016zx", std::hash<std::string>{}(HOIST_BINARY));
    return std::filesystem::temp_directory_path() / ("hoist-tests-" + std::to_string(::getuid())) / tree;
}

inline std::filesystem::path MakeScratchDir(const std::string& tag) {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = tag + "-" + (info ? std::string(info->test_suite_name()) + "." + info->name() : "x");
    for (char& ch : name)
        if (ch == '/') ch = '_';
    auto dir = ScratchRoot() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

/// The whole file as bytes ("" when it cannot be read).
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetStderrEnabled(false);
        assets = MakeScratchDir("assets");
        std::filesystem::create_directories(assets / "Resources");
        std::filesystem::create_directories(assets / "Scenes");
    }
    void TearDown() override {
        engine.reset();
        log::SetStderrEnabled(true);
    }

    /// Writes assets/project.json with a build list, then starts the engine.
    Engine& Start(const std::string& projectJson = R"({"scenes": ["Boot", "Loading", "Scene_1"]})") {
        WriteFile(assets / "project.json", projectJson);
        EngineOptions options;
        options.assetsDir = assets;
        options.inMemoryPrefs = true;
        engine.reset();  // one engine at a time: the old one must be gone first
        engine = std::make_unique<Engine>(options);
        return *engine;
    }
    void Scene(const std::string& name, const std::string& json) { WriteFile(assets / "Scenes" / (name + ".json"), json); }
    void Template(const std::string& path, const std::string& json) {
        WriteFile(assets / "Resources" / (path + ".json"), json);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step(1.0f / 60.0f);
    }

    LogCapture logs;
    std::filesystem::path assets;
    std::unique_ptr<Engine> engine;
};

}  // namespace hoist::test
