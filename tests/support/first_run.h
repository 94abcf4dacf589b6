#pragma once
// Scene_1's winning replay as a script that starts `offset` frames into the run, then the result
// panel's take-the-coins button once it has come in: a whole won level, ending on level 2.

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace hoist::test {

/// Frames from the start of Scene_1 until the result panel's buttons take clicks after the win.
constexpr int kWinClickFrame = 1057;

inline std::string WinningScript(const std::filesystem::path& dir, int offset) {
    std::ifstream replay(HOIST_SOURCE_DIR "/tests/replays/Scene_1/win.jsonl");
    const std::filesystem::path file = dir / "first_run.jsonl";
    std::ofstream script(file);
    for (std::string line; std::getline(replay, line);) {
        if (line.empty() || line[0] == '#') continue;
        nlohmann::json event = nlohmann::json::parse(line);
        event["frame"] = event["frame"].get<int>() + offset;
        script << event.dump() << "\n";
    }
    script << R"({"frame": )" << kWinClickFrame + offset
           << R"(, "click": "/UIRoot/OverPanel/Success/MultiCoin/NoVideoBtn"})" << "\n";
    return file.string();
}

}  // namespace hoist::test
