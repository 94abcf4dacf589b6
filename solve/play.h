#pragma once
// One play of a level, headless and in-process, by a player who decides what to do next from
// what the level shows: the start button, the tools and target points seen through the main
// camera, the levers' knobs and the put-down button seen through the desk's camera, the
// progress bar and the crane markers. The play is written down as the input script a player's
// hand would make (presses, moves, releases, a click on the start button), so it plays again
// exactly with `hoist --headless --input`.
//
//   Setup setup{assets, "Scene_3"};
//   SampledPlayer player(seed);
//   PlayResult play = Play(setup, player);
//   if (play.outcome == Outcome::Won) WriteScript(file, setup, play.events, play.frames);
//   PlayResult again = Replay(setup, play.events);   // the same script, played blind
//
// Where things are comes from the level itself: the level controller's tools and target
// points, the desk's levers (each pressed on its knob, the part farthest up the lever) and its
// put-down button, all projected through the camera that shows them at the frame of the press.
// A play ends as soon as the level's outcome is decided, or once nothing more can happen.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/device.h"
#include "platform/core/math.h"

namespace hoist {
class Engine;
}

namespace hoist::solve {

/// How every play of one search starts: the same as `hoist --headless --scene S --seed N
/// --screen WxH --lang L` on a fresh profile.
struct Setup {
    std::filesystem::path assets;
    std::string scene;
    std::uint64_t seed = 1;
    int screenWidth = 1080, screenHeight = 1920;
    Language language = Language::English;
    /// A play is cut here whatever happens (frames of 1/60 s).
    int maxFrames = 100 * 60;
    /// Frames the level may take to decide once the player has stopped (a load swinging level,
    /// a put-down sequence running to its end).
    int settleFrames = 8 * 60;
};

/// A lever hold as the player means it.
struct Hold {
    int lever = 0;           ///< index into the desk's levers
    Vec2 tilt;               ///< -1..1; x sideways (a crane lever's turn), y back and forth (rope length, reach)
    int maxFrames = 60;      ///< let go after this many frames at the latest
    bool untilPeak = false;  ///< let go once the progress bar fell kPeakDrop below its best in this hold
    bool untilLit = false;   ///< crane: let go once the current step's marker lights up
    int reaction = 0;        ///< frames from such a cue to letting go
    float probeDrop = 0;     ///< above 0: let go at once when the bar fell this far below its best in this hold
};

/// Progress below the best of the hold at which a watching player sees the bar fall.
inline constexpr float kPeakDrop = 0.04f;
/// Frames a hold lasts at least before a player lets go on a cue.
inline constexpr int kMinHoldFrames = 12;

/// What the player does next in the lever phase.
struct Move {
    enum class Kind { Hold, PutDown, Stop };
    Kind kind = Kind::Stop;
    Hold hold;
    int pause = 0;  ///< frames to wait before it
};

/// What the player sees when deciding the next move.
struct Sight {
    bool crane = false;      ///< a two-axis lever and a put-down button (crane steps)
    int levers = 0;
    int putDowns = 0;        ///< put-downs made so far
    int holdsSincePutDown = 0;
    int holds = 0;
    float progress = 0;      ///< the progress bar (may be below 0)
    float lastHoldPeak = -1e9f;  ///< the highest the bar stood during the last hold
    bool lit = false;        ///< crane: the current step's marker is lit
    std::int64_t frame = 0;
};

class Player {
public:
    virtual ~Player() = default;
    /// The target point tool `tool` goes onto: one of `free` (indices into the level's points).
    virtual int PointFor(int tool, const std::vector<int>& free) = 0;
    virtual Move Next(const Sight& sight) = 0;
};

/// One line of an input script: {"frame": F, "down": [x, y]} and the like.
struct ScriptEvent {
    std::int64_t frame = 0;
    nlohmann::ordered_json line;
};

/// One thing the play did, with the script events it took.
struct Action {
    enum class Kind { Start, Attach, Hold, PutDown };
    Kind kind = Kind::Start;
    int tool = -1, point = -1;  ///< Attach
    Hold hold;                  ///< Hold: as meant (its lever and tilt)
    int frames = 0;             ///< Hold, PutDown: frames from the press to the release
    float barAtPress = 0;       ///< Hold: the progress bar when it began
    float barPeak = 0;          ///< Hold: the highest it stood while held
    std::size_t first = 0;      ///< index of its first event
    std::size_t last = 0;       ///< index of its last event (the release)
};

enum class Outcome { Won, Lost, Undecided };

struct PlayResult {
    Outcome outcome = Outcome::Undecided;
    std::int64_t frames = 0;        ///< frames played
    std::vector<ScriptEvent> events;
    std::vector<Action> actions;
    float bestProgress = -1e9f;     ///< highest progress the bar showed
    float lastProgress = 0;
    float restProgress = -1e9f;     ///< mean progress after the player stopped (the load settling)
    /// The last hold, frame by frame from its press: the progress bar and the crane marker as
    /// they were when the hold had lasted that many frames (what letting go then would leave).
    std::vector<float> holdProgress;
    std::vector<bool> holdLit;
    bool nothingMore = false;       ///< ended because nothing more could happen
    bool lit = false;               ///< crane: the current step's marker was lit at the end
    std::string note;               ///< why the player could not go on, if so
    std::string error;              ///< the scene does not load, a script event was refused
};

/// Plays the level with `player` deciding.
PlayResult Play(const Setup& setup, Player& player);

/// Plays `events` blind (no decisions), until the outcome is decided or `settleFrames` after the
/// last event. The events keep their frames.
PlayResult Replay(const Setup& setup, const std::vector<ScriptEvent>& events);

/// The level's kind as its controller names it ("XiPan", "KuangZi", ...) and its tools and levers,
/// from a freshly loaded scene; empty kind when the scene has no level controller.
struct LevelFacts {
    std::string kind;
    int tools = 0;
    int points = 0;
    int levers = 0;
    bool crane = false;  ///< steered with a two-axis lever (crane kinds and the second half of a Plane level)
    std::vector<int> wrongPoints;  ///< target points on loose parts of the load
    std::vector<Vec3> toolPositions, pointPositions;  ///< where the tools and target points are at the start
    std::string error;
};
LevelFacts ReadLevelFacts(const Setup& setup);

/// The script text: a recording header (scene, seed, language, screen), "# expect: Success" when
/// `won`, one line per event and the closing line with the frame count, so `hoist --headless
/// --input FILE` plays it with nothing else given.
std::string ScriptText(const Setup& setup, const std::vector<ScriptEvent>& events, std::int64_t frames, bool won);

}  // namespace hoist::solve
