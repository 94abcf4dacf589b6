#pragma once
// Live reload for the window build: the files the running scene is built from are watched,
// and a change rebuilds the scene at the start of the next frame.
//
//   SceneReloader reloader(engine);
//   each frame, before Step:
//     if (reloader.Changed(secondsNow) || f5Pressed) reloader.Reload();
//
// Watched: the active scene's file and every template, animation file and sprite under
// Resources (.json and .png). The modification times are looked at once a second at most. A
// reload first builds the files in a scratch engine; only when they build does it drop the
// loaded templates and animation files and ask for the scene again, which restarts the level
// (kept objects such as the profile stay as they are). Otherwise the running scene is left
// alone and the error lines are logged and kept for showing.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hoist {

class Engine;

class SceneReloader {
public:
    explicit SceneReloader(Engine& engine);

    /// True when a watched file changed, appeared or went since the last look; looks only when
    /// a second has passed since then (`nowSeconds`: any steadily rising clock). A scene load
    /// of the game's own (the next level) is not a change: the watch follows it quietly.
    bool Changed(double nowSeconds);
    /// Reads the active scene's files again. True when they build and the scene is asked for
    /// anew; false (errors logged, Errors() set) when they do not and the running scene stays.
    bool Reload();
    /// The error lines of the last reload that failed; empty after one that worked.
    const std::vector<std::string>& Errors() const { return errors_; }
    /// What changed at the last look that saw a change ("Scenes/Scene_1.json", ...).
    const std::vector<std::string>& ChangedFiles() const { return changed_; }

private:
    using Snapshot = std::map<std::string, std::filesystem::file_time_type>;
    Snapshot Look() const;

    Engine& engine_;
    std::string scene_;      // the active scene when the snapshot was taken
    Snapshot snapshot_;
    double lastLook_ = -1e9;
    std::vector<std::string> errors_;
    std::vector<std::string> changed_;
};

}  // namespace hoist
