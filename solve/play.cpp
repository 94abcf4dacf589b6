/*
 * Plays a level without a window by turning a Player's choices into pointer events, and keeps
 * those events as a script. Play loads the scene into a new Engine and hooks a Driver to
 * beforeFrame; before each step the Driver observes the level, advances one task (start click,
 * tool drag, lever hold or put-down) and feeds the resulting lines through InputScript. The same
 * lines go to PlayResult::events, which Replay can feed again by frame number without a Player and
 * ScriptText can write out as text. ReadLevelFacts loads the scene without stepping it and reads
 * its lists.
 */
#include "solve/play.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>

#include "level/game_manager.h"
#include "level/input_manager.h"
#include "level/option_floor.h"
#include "platform/engine/engine.h"
#include "platform/engine/input_script.h"
#include "platform/engine/reflect.h"
#include "platform/render/render.h"
#include "platform/ui/ui_service.h"
#include "platform/ui/ui_widgets.h"
#include "ui/main_panel.h"

namespace hoist::solve {
namespace {

using StateType = GameManager::StateType;

// The step is fixed, so frame counts stand for game time (60 frames are one second) and a replay
// meets its events at the same moments as the play did.
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kClickSettle = 10;      // frames the start button stays clickable before the click
constexpr int kDragSteps = 20;        // frames a tool takes from its hook to its point
constexpr int kDragSettle = 3;        // frames the tool rests over its point before the release
constexpr int kRampFrames = 6;        // frames a lever takes to reach its tilt
constexpr int kButtonFrames = 6;      // frames the put-down button is held down
constexpr int kStuckFrames = 20 * 60; // the level waiting this long for nothing: the player is stuck
constexpr int kPressTries = 3;        // presses that miss their object before the player gives up
constexpr int kStillFrames = 3;       // frames the main camera rests before tools are dragged

Vec2 Rounded(Vec2 p) { return {std::round(p.x), std::round(p.y)}; }

// The casts cut off fractions, which is harmless only because Emit passes points it has already
// rounded and clamped: 411.6 arrives here as 412, not as 411.
nlohmann::ordered_json PointerLine(std::int64_t frame, const char* kind, Vec2 p) {
    nlohmann::ordered_json line;
    line["frame"] = frame;
    line[kind] = {static_cast<long long>(p.x), static_cast<long long>(p.y)};
    return line;
}

bool Near(Vec3 a, Vec3 b, float eps = 1e-5f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

/// The part of a lever a hand takes: the child farthest up the lever (its knob), else the lever.
Vec3 KnobOf(const Transform& lever) {
    const Transform* knob = nullptr;
    for (int i = 0; i < lever.ChildCount(); ++i) {
        const Transform* child = lever.GetChild(i);
        // Height is compared in the lever's own space, so a tilted lever still yields the same
        // knob. Between equally high children the first one stays.
        if (!knob || child->LocalPosition().y > knob->LocalPosition().y) knob = child;
    }
    return knob ? knob->Position() : lever.Position();
}

/// The button that starts the level as the main panel shows it: the bonus level's accept
/// button when it is out, else the button of the start area.
std::string StartButtonPath(Engine& engine) {
    MainPanel* panel = engine.FindObjectOfType<MainPanel>();
    if (!panel) return {};
    if (panel->btn_receiveAwardBtn && panel->btn_receiveAwardBtn->gameObject().ActiveInHierarchy())
        return panel->btn_receiveAwardBtn->gameObject().Path();
    // The first button under the start area is taken. An empty path means there is nothing to
    // click yet, and StepStart answers it by waiting.
    if (panel->trans_dragCheck && panel->trans_dragCheck->gameObject().ActiveInHierarchy())
        for (Button* button : panel->trans_dragCheck->gameObject().GetComponentsInChildren<Button>())
            return button->gameObject().Path();
    return {};
}

// The maps go from point to tool, so finding a tool means scanning their values, while PointTaken
// can look its key up. A tool on a wrong point counts as attached too.
bool ToolAttached(const GameManager& gm, int tool) {
    for (const auto* dic : {&gm.rightSuckPosIndex_SuckDic, &gm.wrongSuckPosIndex_SuckDic, &gm.wrongSuckPosIndex_SuckDic_other})
        for (const auto& [point, t] : *dic)
            if (t == tool) return true;
    return false;
}

bool PointTaken(const GameManager& gm, int point) {
    for (const auto* dic : {&gm.rightSuckPosIndex_SuckDic, &gm.wrongSuckPosIndex_SuckDic, &gm.wrongSuckPosIndex_SuckDic_other})
        if (dic->count(point)) return true;
    return false;
}

// True means a hold uses both components of its tilt, and that Done need not wait for the settle
// time once the player stops. A missing input manager counts as one axis.
bool TwoAxis(const InputManager* input) { return input && (input->isKuangziJiaZi || input->isPlane); }

// Engine options of a play: exactly those of `hoist --headless` on a fresh profile.
EngineOptions OptionsOf(const Setup& setup) {
    EngineOptions o;
    o.assetsDir = setup.assets;
    o.inMemoryPrefs = true;
    o.seed = setup.seed;
    o.screenWidth = setup.screenWidth;
    o.screenHeight = setup.screenHeight;
    o.language = setup.language;
    o.headless = true;
    return o;
}

// Loads the scene as the runner does; an error text when it cannot.
std::string LoadScene(Engine& engine, const Setup& setup) {
    // An empty text means the scene is loaded. Of several scene errors only the first is reported.
    if (!engine.ProjectError().empty()) return engine.ProjectError();
    auto index = engine.BuildIndexOf(setup.scene);
    if (!index) return "unknown scene '" + setup.scene + "' (not in the build list)";
    if (!engine.LoadSceneNow(*index)) {
        std::string text = "scene '" + setup.scene + "' has errors";
        if (!engine.SceneErrors().empty()) text += ": " + engine.SceneErrors()[0];
        return text;
    }
    return {};
}

Outcome OutcomeNow() {
    GameManager* gm = GameManager::Instance();
    // A level without a controller stays undecided, so the callers' loops end by their other
    // conditions.
    if (!gm || !gm->IsOutcomeDecided()) return Outcome::Undecided;
    return gm->IsSuccessDecided() ? Outcome::Won : Outcome::Lost;
}

// Feeds script lines to the game through the input script's own kinds, as `--input` does.
std::string Feed(Engine& engine, std::int64_t frame, const std::vector<nlohmann::ordered_json>& lines) {
    if (lines.empty()) return {};
    std::string text;
    // The lines are written to text and parsed again, so a line the script format refuses shows up
    // as an error during the play and not first when the saved script is run.
    for (const auto& line : lines) text += line.dump() + "\n";
    std::vector<std::string> errors;
    auto script = InputScript::Parse(text, "solve", errors);
    if (!script) return errors.empty() ? "a script line was refused" : errors[0];
    errors = script->ApplyFrame(engine, frame);
    return errors.empty() ? std::string() : errors[0];
}

/// Watches the level through the frames of one play and acts for the player.
class Driver {
public:
    Driver(Engine& engine, Player& player, PlayResult& out) : engine_(engine), player_(player), out_(out) {
        // The handler keeps the latest bar value for the decisions made before the next frame. The
        // peak is raised here and not once per frame, so a high value between two frames counts as
        // well. The lambda holds this, which is why the Driver cannot be copied and must remove
        // the token when it dies.
        progressToken_ = GameManager::CalProcessHandleEvent.Add([this](float p) {
            progress_ = p;
            out_.lastProgress = p;
            out_.bestProgress = std::max(out_.bestProgress, p);
            if (task_ == Task::Hold) holdPeak_ = std::max(holdPeak_, p);
        });
    }
    ~Driver() { GameManager::CalProcessHandleEvent.Remove(progressToken_); }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    void BeforeFrame(std::int64_t frame) {
        frame_ = frame;
        // Observe has to come first: Act decides by the camera, desk and waiting values it
        // refreshes.
        Observe();
        if (Idle()) {
            // Once the player has stopped, the bar's mean over the idle frames is kept: readings
            // of 0.4, 0.5 and 0.6 give 0.5.
            restSum_ += progress_;
            ++restCount_;
            out_.restProgress = static_cast<float>(restSum_ / restCount_);
        } else {
            Act();
        }
        // The first error is kept, and Done ends the play on it. Lines are recorded after feeding,
        // so during Act the current frame's lines are still in lines_ and not yet in out_.events;
        // the actions' indexes depend on that.
        if (std::string error = Feed(engine_, frame_, lines_); !error.empty() && out_.error.empty()) out_.error = error;
        for (auto& line : lines_) out_.events.push_back({frame_, std::move(line)});
        lines_.clear();
    }

    /// The player stopped (or is stuck) and the level has had its time to decide.
    bool Done() const {
        if (!out_.error.empty()) return true;
        if (!Idle()) return false;
        GameManager* gm = GameManager::Instance();
        if (gm && gm->GameState() == StateType::OptionFloor && TwoAxis(InputManager::Instance())) {
            out_.nothingMore = true;  // a crane judged only while steered: nothing more happens
            return true;
        }
        // With the stop at frame 500 and 120 settle frames, the play is done once frame_ reaches
        // 620.
        return frame_ - idleSince_ >= settleFrames_;
    }
    void SetSettle(int frames) { settleFrames_ = frames; }

    /// The play is over at `frame`: a hold or a put-down still pressed is let go on the next
    /// frame, so the script ends with the finger up and every action has its release.
    void Finish(std::int64_t frame) {
        if (task_ != Task::Hold && task_ != Task::PutDown) return;
        if (stage_ != Stage::Move && stage_ != Stage::Settle) return;
        frame_ = frame + 1;
        Action a;
        a.kind = task_ == Task::Hold ? Action::Kind::Hold : Action::Kind::PutDown;
        a.hold = hold_;
        // A press at frame 300 in a play that ends at 340 is released at 341 and counts 41 frames.
        a.frames = static_cast<int>(frame_ - pressFrame_);
        a.first = FirstEventSince(pressFrame_);
        Emit("up", pointer_);
        for (auto& line : lines_) out_.events.push_back({frame_, std::move(line)});
        lines_.clear();
        // The release has already moved into the events here, so the last index is size - 1
        // without adding lines_.size() as StepHold does.
        a.last = out_.events.size() - 1;
        out_.actions.push_back(a);
        task_ = Task::None;
    }

private:
    enum class Task { None, Start, Drag, Hold, PutDown };
    enum class Stage { Press, Check, Move, Settle, Verify };

    // Neither the flag nor the note is ever cleared by the Driver, so an idle player stays idle to
    // the end of the play.
    bool Idle() const { return stopped_ || !out_.note.empty(); }
    void Stop() {
        if (!stopped_) idleSince_ = frame_;
        stopped_ = true;
    }
    void Stuck(const std::string& why) {
        // Only the first reason counts; a later one must not replace it or restart the settle
        // time.
        if (out_.note.empty()) {
            out_.note = why;
            idleSince_ = frame_;
        }
    }
    void Emit(const char* kind, Vec2 p) {
        // The point is held to the screen's pixels: at a width of 720, x = 730.4 becomes 730 and
        // then 719. The line is only queued here and reaches the game at the end of BeforeFrame,
        // so its effect can be checked in the next frame at the earliest. That is why each task
        // has a Check stage after its Press.
        p = Rounded(p);
        p.x = std::clamp(p.x, 0.0f, static_cast<float>(engine_.device().screenWidth - 1));
        p.y = std::clamp(p.y, 0.0f, static_cast<float>(engine_.device().screenHeight - 1));
        lines_.push_back(PointerLine(frame_, kind, p));
        pointer_ = p;
    }
    Vec2 Screen(const Camera* camera, Vec3 world) const {
        Vec3 s = camera->WorldToScreenPoint(world);
        return {s.x, s.y};
    }

    void Observe() {
        if (Camera* cam = Camera::Main()) {
            const Vec3 p = cam->transform().Position(), e = cam->transform().EulerAngles();
            // Counts consecutive frames without movement; one frame beyond the tolerance in
            // position or angle sets it back to zero.
            cameraStill_ = Near(p, cameraPos_) && Near(e, cameraEuler_, 1e-3f) ? cameraStill_ + 1 : 0;
            cameraPos_ = p;
            cameraEuler_ = e;
        }
        if (OptionFloor* floor = OptionFloor::Instance(); floor && floor->Desk()) {
            const Vec3 p = floor->Desk()->LocalPosition();
            // The desk must be at its local origin and also have been there one frame earlier, so
            // merely passing through does not count. The huge starting value of deskPos_ keeps the
            // first observation from passing.
            deskReady_ = Near(p, Vec3::Zero(), 1e-3f) && Near(p, deskPos_, 1e-5f);
            deskPos_ = p;
        }
        GameManager* gm = GameManager::Instance();
        const StateType state = gm ? gm->GameState() : StateType::None;
        if (state != lastState_) {
            // A state's camera move may start a frame late: stillness counts from the new state on.
            lastState_ = state;
            // The stuck limit therefore runs anew for each state instead of over the whole level.
            waitingSince_ = frame_;
            cameraStill_ = 0;
        }
    }

    void Act() {
        GameManager* gm = GameManager::Instance();
        if (!gm) return Stuck("the scene has no level controller");
        // A running task goes on whatever the state is. This matters for the put-down, whose press
        // itself takes the level out of OptionFloor before the button is released.
        switch (task_) {
            case Task::Start: return StepStart();
            case Task::Drag: return StepDrag(*gm);
            case Task::Hold: return StepHold(*gm);
            case Task::PutDown: return StepPutDown(*gm);
            case Task::None: break;
        }
        const StateType state = gm->GameState();
        if (state == StateType::BeforeStart && !started_) {
            task_ = Task::Start;
            clickable_ = 0;
            return StepStart();
        }
        if (state == StateType::Game && cameraStill_ >= kStillFrames) {
            // False means every tool is attached. The level should then move on by itself, and the
            // stuck test below covers the case that it does not.
            if (BeginDrag(*gm)) return;
        } else if (state == StateType::OptionFloor && deskReady_) {
            // A move already chosen waits out its pause here; the player is not asked again until
            // it has been carried out.
            if (pendingMove_) {
                if (frame_ >= pendingAt_) BeginMove(*gm);
                return;
            }
            AskPlayer(*gm);
            return;
        }
        if (frame_ - waitingSince_ > kStuckFrames) Stuck("the level waited for " + std::to_string(kStuckFrames / 60) +
                                                        " s in state " + EnumName(state) + " and nothing came");
    }

    // [Start] The start button, clicked once it has stayed clickable for a moment.
    void StepStart() {
        const std::string path = StartButtonPath(engine_);
        // CheckClickable answers with an empty text when the button can be clicked. Anything else
        // restarts the count, so the ten frames have to be consecutive.
        if (path.empty() || !engine_.Service<UiService>().CheckClickable(path).empty()) {
            clickable_ = 0;
            if (frame_ - waitingSince_ > kStuckFrames) Stuck("no start button became clickable");
            return;
        }
        if (++clickable_ < kClickSettle) return;
        nlohmann::ordered_json line;
        line["frame"] = frame_;
        line["click"] = path;
        Action a;
        a.kind = Action::Kind::Start;
        // The index is taken before the line is queued: events already recorded plus lines waiting
        // ahead of it. The click is a single line, so first and last are equal.
        a.first = a.last = out_.events.size() + lines_.size();
        out_.actions.push_back(a);
        lines_.push_back(std::move(line));
        started_ = true;
        task_ = Task::None;
    }

    // [Drag] A tool from where it hangs onto its target point.
    bool BeginDrag(GameManager& gm) {
        int tool = -1;
        // Tools are taken in list order, skipping empty entries and those already on a point.
        for (int i = 0; i < static_cast<int>(gm.suckerTransList.size()); ++i)
            if (gm.suckerTransList[i] && !ToolAttached(gm, i)) {
                tool = i;
                break;
            }
        if (tool < 0) return false;
        std::vector<int> free;
        for (int j = 0; j < static_cast<int>(gm.suckerPosTransList.size()); ++j)
            if (gm.suckerPosTransList[j] && gm.suckerPosTransList[j]->gameObject().ActiveInHierarchy() && !PointTaken(gm, j))
                free.push_back(j);
        if (free.empty()) {
            Stuck("no free target point for tool " + std::to_string(tool));
            return true;
        }
        int point = player_.PointFor(tool, free);
        // An answer that is not among the free points is replaced by the first free one, so
        // dragPoint_ is a valid index into suckerPosTransList.
        if (std::find(free.begin(), free.end(), point) == free.end()) point = free.front();
        task_ = Task::Drag;
        stage_ = Stage::Press;
        dragTool_ = tool;
        dragPoint_ = point;
        pressTries_ = 0;
        rerouted_ = false;
        // The press goes out in this same frame instead of one frame later.
        StepDrag(gm);
        return true;
    }

    void StepDrag(GameManager& gm) {
        InputManager* input = InputManager::Instance();
        Camera* cam = Camera::Main();
        Transform* tool = gm.suckerTransList[dragTool_].get();
        Transform* point = gm.suckerPosTransList[dragPoint_].get();
        if (!input || !cam || !tool || !point) return Stuck("the attaching phase has no input, camera, tool or point");
        // The finger has to stop short of the point by this offset. With offset_optimize (0, 120)
        // the offset is (0, 121), and a point at (400, 900) on the screen is approached with the
        // finger at (400, 779).
        const Vec2 aimOffset{input->offset_optimize.x, input->offset_optimize.y + 1};
        switch (stage_) {
            case Stage::Press:
                dragFrom_ = Screen(cam, tool->Position());
                Emit("down", dragFrom_);
                pressFrame_ = frame_;
                stage_ = Stage::Check;
                return;
            case Stage::Check:
                // The press was fed at the end of the previous frame, so the game has had a step
                // to pick something up. If it is not the tool meant, the finger is lifted and the
                // press repeated; the third miss gives up.
                if (input->moveTargetTrans.get() != tool) {
                    Emit("up", pointer_);
                    if (++pressTries_ >= kPressTries)
                        return Stuck("tool " + std::to_string(dragTool_) + " cannot be picked up where it shows");
                    stage_ = Stage::Press;
                    return;
                }
                // The target is projected only now that the tool is held, and the first move
                // follows in this same frame through the fallthrough.
                dragTo_ = Screen(cam, point->Position()) - aimOffset;
                dragStep_ = 1;
                stage_ = Stage::Move;
                [[fallthrough]];
            case Stage::Move: {
                // A normal drag moves 1/20 of the way per frame and the second approach 1/10. The
                // last step has a factor of exactly 1, so the finger ends on dragTo_.
                const int steps = rerouted_ ? kDragSteps / 2 : kDragSteps;
                Emit("move", dragFrom_ + (dragTo_ - dragFrom_) * (static_cast<float>(dragStep_) / steps));
                if (++dragStep_ > steps) {
                    stage_ = Stage::Settle;
                    settle_ = 0;
                }
                return;
            }
            case Stage::Settle: {
                if (++settle_ < kDragSettle) return;
                Transform* lit = input->currentSuckerPosTrans.get();
                // The check is made once. After the second approach the finger is released
                // whatever is lit, and Verify finds out where the tool went.
                if (lit != point && !rerouted_) {
                    // Another point lit on the way (or none): away from the points and back.
                    rerouted_ = true;
                    // The new start lies aimOffset.y + 40 pixels lower in y than the target: for a
                    // target y of 779 and an offset of 121 that is 618.
                    dragFrom_ = dragTo_ + Vec2{0, -aimOffset.y - 40};
                    Emit("move", dragFrom_);
                    dragStep_ = 1;
                    stage_ = Stage::Move;
                    return;
                }
                Emit("up", pointer_);
                stage_ = Stage::Verify;
                return;
            }
            case Stage::Verify: {
                Action a;
                a.kind = Action::Kind::Attach;
                a.tool = dragTool_;
                a.point = -1;
                // The maps are read one frame after the release. The point stored is the one the
                // tool really sits on, which may differ from dragPoint_.
                for (const auto* dic : {&gm.rightSuckPosIndex_SuckDic, &gm.wrongSuckPosIndex_SuckDic,
                                        &gm.wrongSuckPosIndex_SuckDic_other})
                    for (const auto& [p, t] : *dic)
                        if (t == dragTool_) a.point = p;
                if (a.point < 0) {
                    if (++pressTries_ >= kPressTries)
                        return Stuck("tool " + std::to_string(dragTool_) + " does not stay on point " +
                                     std::to_string(dragPoint_));
                    task_ = Task::None;  // dropped: the next frames take it again
                    return;
                }
                a.first = FirstEventSince(pressFrame_);
                a.last = out_.events.size() - 1;
                out_.actions.push_back(a);
                task_ = Task::None;
                return;
            }
            default:
                return;
        }
    }

    std::size_t FirstEventSince(std::int64_t frame) const {
        // Events are in frame order, so walking back from the end can stop at the first older one.
        // With events at frames 100, 130, 131 and 132, a press at 130 gives index 1.
        std::size_t i = out_.events.size();
        while (i > 0 && out_.events[i - 1].frame >= frame) --i;
        return i;
    }

    // [Levers] What the player does next, and doing it.
    void AskPlayer(GameManager& gm) {
        OptionFloor* floor = OptionFloor::Instance();
        Sight s;
        s.crane = TwoAxis(InputManager::Instance());
        // Without a floor the player is told of no levers instead of the play failing here.
        s.levers = floor ? static_cast<int>(floor->optionSelectTransList.size()) : 0;
        s.putDowns = putDowns_;
        s.holdsSincePutDown = holdsSincePutDown_;
        s.holds = holds_;
        s.progress = progress_;
        s.lastHoldPeak = holdPeak_;
        s.lit = gm.isCurrProgressSuccess;
        s.frame = frame_;
        Move m = player_.Next(s);
        if (m.kind == Move::Kind::Stop) return Stop();
        pendingMove_ = m;
        // A pause of 30 asked for at frame 400 starts the move at 430. A negative pause counts as
        // 0, and the move then starts in this very frame.
        pendingAt_ = frame_ + std::max(0, m.pause);
        if (frame_ >= pendingAt_) BeginMove(gm);
    }

    void BeginMove(GameManager& gm) {
        // The move is copied out before the reset empties the optional. Callers must make sure
        // that one is pending.
        Move m = *pendingMove_;
        pendingMove_.reset();
        if (m.kind == Move::Kind::PutDown) {
            task_ = Task::PutDown;
            stage_ = Stage::Press;
            return StepPutDown(gm);
        }
        task_ = Task::Hold;
        stage_ = Stage::Press;
        hold_ = m.hold;
        StepHold(gm);
    }

    void StepHold(GameManager& gm) {
        InputManager* input = InputManager::Instance();
        OptionFloor* floor = OptionFloor::Instance();
        Camera* cam = floor ? floor->OptionCamera() : nullptr;
        if (!input || !cam) return Stuck("the lever phase has no input or desk camera");
        // The index comes from the Player and is not trusted: one outside the list, or an empty
        // slot, ends the play with a note instead of reaching the dereference below.
        if (hold_.lever < 0 || hold_.lever >= static_cast<int>(floor->optionSelectTransList.size()) ||
            !floor->optionSelectTransList[hold_.lever])
            return Stuck("lever " + std::to_string(hold_.lever) + " is not on the desk");
        Transform* lever = floor->optionSelectTransList[hold_.lever].get();
        switch (stage_) {
            case Stage::Press:
                holdFrom_ = Screen(cam, KnobOf(*lever));
                Emit("down", holdFrom_);
                pressFrame_ = frame_;
                // With such a low start the first bar value reported during the hold becomes its
                // peak, and until one arrives no drop below the peak can be seen.
                holdPeak_ = -1e9f;
                cueFrame_ = -1;
                // Entry 0 is the bar at the press and each later frame adds one, so entry i tells
                // what a release i frames after the press would leave.
                out_.holdProgress.assign(1, progress_);
                out_.holdLit.assign(1, gm.isCurrProgressSuccess);
                stage_ = Stage::Check;
                return;
            case Stage::Check: {
                Record(gm);
                // A press that took nothing, or another lever, is not counted as a hold; the
                // player is asked again. Misses of levers and of the put-down button share one
                // counter, which a successful press of either clears.
                if (input->currentOptionSelectTrans.get() != lever) {
                    Emit("up", pointer_);
                    task_ = Task::None;
                    if (++missedPresses_ >= kPressTries) Stuck("lever " + std::to_string(hold_.lever) + " cannot be taken where it shows");
                    return;
                }
                missedPresses_ = 0;
                // Degrees of lever per pixel of the finger's travel: the pixels for the tilt meant.
                const float k = input->screenOffsetToAnglePara, m = input->maxRotateAngle;
                if (k == 0) return Stuck("the levers do not follow the finger (screenOffsetToAnglePara 0)");
                // Tilt is a share of the largest angle, and positive tilt moves the finger towards
                // negative coordinates. With m = 30 and k = 0.1, a tilt of 0.5 gives -150 pixels.
                // Full tilt gets 5 percent extra, -315 instead of -300, so that rounding to whole
                // pixels cannot leave it short of the limit.
                auto pixels = [&](float t) { return -t * m / k * (std::fabs(t) >= 0.999f ? 1.05f : 1.0f); };
                // A one-axis lever ignores tilt.x, so the finger moves straight along y.
                holdTravel_ = {TwoAxis(input) ? pixels(hold_.tilt.x) : 0.0f, pixels(hold_.tilt.y)};
                dragStep_ = 1;
                stage_ = Stage::Move;
                [[fallthrough]];
            }
            case Stage::Move:
                // On the first step Check has already recorded this frame; a second entry would
                // shift the index away from the frames held.
                if (dragStep_ > 1) Record(gm);
                Emit("move", holdFrom_ + holdTravel_ * (static_cast<float>(dragStep_) / kRampFrames));
                if (++dragStep_ > kRampFrames) stage_ = Stage::Settle;
                return;
            case Stage::Settle: {
                Record(gm);
                const std::int64_t held = frame_ - pressFrame_;
                // The cue is latched: once the bar has dropped from its peak or lit up, a later
                // change does not withdraw it.
                if (cueFrame_ < 0) {
                    if (hold_.untilPeak && held >= kMinHoldFrames && progress_ < holdPeak_ - kPeakDrop) cueFrame_ = frame_;
                    if (hold_.untilLit && gm.isCurrProgressSuccess) cueFrame_ = frame_;
                }
                // The release follows the cue by the reaction time: a cue at frame 350 with a
                // reaction of 12 lets go at 362. A probe's drop below has no such delay.
                const bool cueDue = cueFrame_ >= 0 && frame_ >= cueFrame_ + hold_.reaction;
                const bool passed = hold_.probeDrop > 0 && held >= kMinHoldFrames && progress_ < holdPeak_ - hold_.probeDrop;
                // This test is first reached seven frames after the press (one for the check,
                // which makes the first move, five more moves, then this stage), so a smaller
                // maxFrames still gives a hold of 7.
                if (held < hold_.maxFrames && !cueDue && !passed) return;
                Emit("up", pointer_);
                Action a;
                a.kind = Action::Kind::Hold;
                a.hold = hold_;
                a.frames = static_cast<int>(held);
                a.barAtPress = out_.holdProgress.front();
                a.barPeak = holdPeak_;
                a.first = FirstEventSince(pressFrame_);
                // The release is still queued in lines_, so it is counted in: 40 recorded events
                // and one queued line give index 40.
                a.last = out_.events.size() + lines_.size() - 1;
                out_.actions.push_back(a);
                ++holds_;
                ++holdsSincePutDown_;
                task_ = Task::None;
                return;
            }
            default:
                return;
        }
    }

    // What letting go now would leave: one entry per frame held.
    void Record(const GameManager& gm) {
        out_.holdProgress.push_back(progress_);
        out_.holdLit.push_back(gm.isCurrProgressSuccess);
    }

    void StepPutDown(GameManager& gm) {
        OptionFloor* floor = OptionFloor::Instance();
        Camera* cam = floor ? floor->OptionCamera() : nullptr;
        // A null floor leaves cam null as well, so the first test also guards the access to
        // buttonTrans.
        if (!cam || !floor->buttonTrans) return Stuck("the desk has no put-down button");
        switch (stage_) {
            case Stage::Press:
                Emit("down", Screen(cam, floor->buttonTrans->Position()));
                pressFrame_ = frame_;
                stage_ = Stage::Check;
                return;
            case Stage::Check:
                // Leaving OptionFloor is the sign that the button took the press; if the level is
                // still in that state, the press missed and is let go.
                if (gm.GameState() == StateType::OptionFloor) {
                    Emit("up", pointer_);
                    task_ = Task::None;
                    if (++missedPresses_ >= kPressTries) Stuck("the put-down button cannot be pressed where it shows");
                    return;
                }
                missedPresses_ = 0;
                stage_ = Stage::Settle;
                return;
            case Stage::Settle: {
                // Pressed at frame 500, the button is released at 506.
                if (frame_ - pressFrame_ < kButtonFrames) return;
                Emit("up", pointer_);
                Action a;
                a.kind = Action::Kind::PutDown;
                a.frames = static_cast<int>(frame_ - pressFrame_);
                a.first = FirstEventSince(pressFrame_);
                a.last = out_.events.size() + lines_.size() - 1;
                out_.actions.push_back(a);
                ++putDowns_;
                // The count starts again for the next round, while holds_ runs on over the whole
                // play.
                holdsSincePutDown_ = 0;
                task_ = Task::None;
                return;
            }
            default:
                return;
        }
    }

    Engine& engine_;
    Player& player_;
    PlayResult& out_;
    std::uint64_t progressToken_ = 0;
    std::vector<nlohmann::ordered_json> lines_;
    std::int64_t frame_ = 0;
    int settleFrames_ = 0;

    // What the level shows
    float progress_ = 0;
    int cameraStill_ = 0;
    Vec3 cameraPos_, cameraEuler_;
    bool deskReady_ = false;
    Vec3 deskPos_{1e9f, 1e9f, 1e9f};
    StateType lastState_ = StateType::None;
    std::int64_t waitingSince_ = 0;

    // What the player is doing
    Task task_ = Task::None;
    Stage stage_ = Stage::Press;
    bool started_ = false, stopped_ = false;
    std::int64_t idleSince_ = 0;
    int clickable_ = 0;
    Vec2 pointer_;
    std::int64_t pressFrame_ = 0;
    int pressTries_ = 0, missedPresses_ = 0;
    int dragTool_ = -1, dragPoint_ = -1, dragStep_ = 0, settle_ = 0;
    bool rerouted_ = false;
    Vec2 dragFrom_, dragTo_;
    std::optional<Move> pendingMove_;
    std::int64_t pendingAt_ = 0;
    Hold hold_;
    Vec2 holdFrom_, holdTravel_;
    float holdPeak_ = -1e9f;
    std::int64_t cueFrame_ = -1;
    double restSum_ = 0;
    int restCount_ = 0;
    int holds_ = 0, holdsSincePutDown_ = 0, putDowns_ = 0;
};

}  // namespace

PlayResult Play(const Setup& setup, Player& player) {
    PlayResult out;
    Engine engine(OptionsOf(setup));
    if (std::string error = LoadScene(engine, setup); !error.empty()) {
        out.error = error;
        return out;
    }
    // The Driver writes into out throughout the play and is destroyed before the engine, being
    // declared after it.
    Driver driver(engine, player, out);
    driver.SetSettle(setup.settleFrames);
    engine.beforeFrame = [&driver](Engine& e) { driver.BeforeFrame(e.time().frameCount); };
    while (engine.time().frameCount < setup.maxFrames) {
        engine.Step(kFrameSeconds);
        out.frames = engine.time().frameCount;
        // A decided outcome ends the play even in the middle of a hold; Finish below then adds the
        // missing release.
        if ((out.outcome = OutcomeNow()) != Outcome::Undecided || driver.Done()) break;
    }
    // The hook refers to the local driver, which dies before the engine, so it is taken off first.
    engine.beforeFrame = nullptr;
    driver.Finish(engine.time().frameCount);
    if (GameManager* gm = GameManager::Instance()) out.lit = gm->isCurrProgressSuccess;
    return out;
}

PlayResult Replay(const Setup& setup, const std::vector<ScriptEvent>& events) {
    PlayResult out;
    out.events = events;
    Engine engine(OptionsOf(setup));
    if (std::string error = LoadScene(engine, setup); !error.empty()) {
        out.error = error;
        return out;
    }
    // Lines of one frame keep their order, since a multimap holds equal keys in order of
    // insertion. The pointers lead into the caller's events, which must stay unchanged until the
    // replay returns.
    std::multimap<std::int64_t, const nlohmann::ordered_json*> byFrame;
    std::int64_t last = 0;
    for (const auto& e : events) {
        byFrame.emplace(e.frame, &e.line);
        last = std::max(last, e.frame);
    }
    // The subscription comes after the early return above, so the single Remove at the end matches
    // it on every path that got here.
    auto token = GameManager::CalProcessHandleEvent.Add([&out](float p) {
        out.lastProgress = p;
        out.bestProgress = std::max(out.bestProgress, p);
    });
    engine.beforeFrame = [&](Engine& e) {
        std::vector<nlohmann::ordered_json> lines;
        for (auto [it, end] = byFrame.equal_range(e.time().frameCount); it != end; ++it) lines.push_back(*it->second);
        if (std::string error = Feed(e, e.time().frameCount, lines); !error.empty() && out.error.empty()) out.error = error;
    };
    while (engine.time().frameCount < setup.maxFrames) {
        engine.Step(kFrameSeconds);
        const std::int64_t frame = engine.time().frameCount;
        out.frames = frame;
        if ((out.outcome = OutcomeNow()) != Outcome::Undecided || !out.error.empty()) break;
        // While script lines are still to come, only a decided outcome, an error or maxFrames ends
        // the replay.
        if (frame <= last) continue;
        GameManager* gm = GameManager::Instance();
        // The finger must be up as well: a crane whose lever is still held could yet be judged.
        if (gm && gm->GameState() == StateType::OptionFloor && TwoAxis(InputManager::Instance()) &&
            !engine.input().Pointer()) {
            out.nothingMore = true;
            break;
        }
        // Counted from the last script line: with that at frame 900 and 120 settle frames, the
        // replay ends at 1020.
        if (frame - last >= setup.settleFrames) break;
    }
    engine.beforeFrame = nullptr;
    GameManager::CalProcessHandleEvent.Remove(token);
    return out;
}

LevelFacts ReadLevelFacts(const Setup& setup) {
    LevelFacts facts;
    Engine engine(OptionsOf(setup));
    if (std::string error = LoadScene(engine, setup); !error.empty()) {
        facts.error = error;
        return facts;
    }
    // No step is taken, so the lists are read as loading the scene leaves them.
    GameManager* gm = GameManager::Instance();
    if (!gm) {
        facts.error = "scene '" + setup.scene + "' has no level controller (GameManager)";
        return facts;
    }
    using Tool = GameManager::ToolType;
    facts.kind = EnumName(gm->levelType);
    facts.tools = static_cast<int>(gm->suckerTransList.size());
    facts.points = static_cast<int>(gm->suckerPosTransList.size());
    if (OptionFloor* floor = OptionFloor::Instance()) facts.levers = static_cast<int>(floor->optionSelectTransList.size());
    // An empty slot becomes a zero vector instead of being left out, so positions keep the same
    // indexes as the tools and points the Driver uses.
    for (const auto& tool : gm->suckerTransList) facts.toolPositions.push_back(tool ? tool->Position() : Vec3{});
    for (const auto& point : gm->suckerPosTransList) facts.pointPositions.push_back(point ? point->Position() : Vec3{});
    facts.wrongPoints = gm->wrong_index_list;
    // The second list is appended to the first: {1, 3} and {4} give {1, 3, 4}. A point in both
    // would appear twice.
    facts.wrongPoints.insert(facts.wrongPoints.end(), gm->wrong_index_list_other.begin(), gm->wrong_index_list_other.end());
    facts.crane = gm->levelType == Tool::KuangZi || gm->levelType == Tool::JiaZi || gm->levelType == Tool::Plane;
    return facts;
}

std::string ScriptText(const Setup& setup, const std::vector<ScriptEvent>& events, std::int64_t frames, bool won) {
    std::ostringstream text;
    // The expectation is written only for a won play; any other script makes no claim about its
    // result.
    if (won) text << "# expect: Success\n";
    nlohmann::ordered_json header;
    header["scene"] = setup.scene;
    header["seed"] = setup.seed;
    // Any language other than Chinese is written as "en".
    header["lang"] = setup.language == Language::Chinese ? "zh" : "en";
    header["screen"] = {setup.screenWidth, setup.screenHeight};
    text << "# record: " << header.dump() << "\n";
    for (const auto& e : events) text << e.line.dump() << "\n";
    // The frame count closes the script, for example as # end: {"frames":1020}, because the play
    // may run on well after its last event.
    text << "# end: " << nlohmann::json{{"frames", frames}}.dump() << "\n";
    return text.str();
}

}  // namespace hoist::solve
