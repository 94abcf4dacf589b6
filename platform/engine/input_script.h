#pragma once
// Headless input: a JSON-lines file of timed events, one per line, by frame number.
//
//   {"frame": 10, "down": [540, 700]}     pointer pressed at pixel (x, y), y up
//   {"frame": 11, "move": [560, 720]}
//   {"frame": 30, "up": [560, 720]}
//   {"frame": 40, "touches": 2}           force a touch count (-1: back to the pointer's own)
//   {"frame": 50, "back": true}           the back key
//
// Other subsystems add kinds of their own (a click on a panel button by object path,
// a platform message, a bound method call) with RegisterKind. Blank lines and lines
// starting with '#' are skipped.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace hoist {

class Engine;

class InputScript {
public:
    /// Checks the payload (returns an error text, empty if fine) at load time.
    using Validate = std::function<std::string(const nlohmann::json& payload)>;
    /// Carries the event out at its frame (returns an error text, empty if fine).
    using Apply = std::function<std::string(Engine&, const nlohmann::json& event)>;

    /// Adds an event kind; the key of its payload in each line is the kind's name.
    static void RegisterKind(std::string kind, Validate validate, Apply apply);

    /// Parses a script. Errors name the file, the line number and what is wrong.
    static std::optional<InputScript> Parse(std::string_view text, const std::string& fileName,
                                            std::vector<std::string>& errors);
    /// Caps on what Load reads: one line, and the whole script.
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;
    static constexpr std::size_t kMaxFileBytes = 8 * 1024 * 1024;
    static std::optional<InputScript> Load(const std::string& file, std::vector<std::string>& errors);
    /// The text of a script file, read line by line within the caps above; nullopt with the
    /// reason in `errors` for a folder, an unreadable file or one past a cap.
    static std::optional<std::string> ReadText(const std::string& file, std::vector<std::string>& errors);

    /// Carries out this frame's events in file order; errors are returned (one line each).
    std::vector<std::string> ApplyFrame(Engine& engine, std::int64_t frame) const;
    /// The last frame that has an event (0 for an empty script).
    std::int64_t LastFrame() const;

private:
    struct Event {
        std::int64_t frame;
        std::string kind;
        nlohmann::json json;
        int line;
    };
    std::string file_;
    std::vector<Event> events_;
};

}  // namespace hoist
