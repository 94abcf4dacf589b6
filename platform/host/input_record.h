#pragma once
// Recording what the player does in the window as an input script that plays back headless.
//
//   # record: {"scene": "Scene_1", "seed": 1, "lang": "en", "screen": [540, 960]}
//   {"frame": 42, "down": [270, 180]}
//   {"frame": 44, "up": [270, 180]}
//   # end: {"frames": 613}
//
// The header says how to start the run (the first scene, the random seed, the language and the
// screen size in pixels); `--input` reads it back and fills in whatever the command line leaves
// open. Events are the pointer, touch-count and back-key lines of the script format, so a press
// on a panel button is written as the press and release the pointer made there. Lines go out
// as they happen and the file is flushed at the end of every frame, so a crash loses at most the
// frame it happened in; the closing line, written when the run ends, gives its length.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/device.h"
#include "platform/engine/input.h"

namespace hoist {

/// How a recording was started, and how long it ran when it ended cleanly.
struct RecordingHeader {
    std::string scene;
    std::uint64_t seed = 1;
    Language language = Language::English;
    int screenWidth = 1080, screenHeight = 1920;
    std::optional<std::int64_t> frames;  ///< from the closing line; none after a crash
};

/// The header of an input script file: nullopt without a "# record:" line (any ordinary
/// script), or with `error` set ("file:3: record header: ...") when the line is malformed.
std::optional<RecordingHeader> ReadRecordingHeader(const std::filesystem::path& file, std::string& error);

class InputRecorder {
public:
    /// Creates (or empties) `file` and writes the header line; null with `error` set.
    static std::unique_ptr<InputRecorder> Open(const std::filesystem::path& file, const RecordingHeader& header,
                                               std::string& error);
    /// An event fed to Input for frame `frame`. Moves within a frame are merged into the last
    /// one (only the position they leave counts); every other event is kept in order.
    void Feed(std::int64_t frame, const FedInput& event);
    /// Writes what the frame left pending and flushes the file. False once a write failed
    /// (the recording stops there; the reason is in Error()).
    bool EndFrame();
    /// The closing line after `frames` frames; the file is complete.
    void Finish(std::int64_t frames);
    const std::string& Error() const { return error_; }

private:
    InputRecorder() = default;
    void WriteMove();
    void Write(const std::string& line);

    std::ofstream out_;
    std::string file_;
    std::optional<std::pair<std::int64_t, Vec2>> pendingMove_;
    std::string error_;
    bool finished_ = false;
};

}  // namespace hoist
