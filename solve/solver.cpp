#include "solve/solver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>

#include "solve/players.h"

namespace hoist::solve {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kFocusDepth = 24;        // moves of the focused search's play at most
constexpr int kFocusSettle = 40;       // frames a focused candidate is watched after its last move
constexpr int kFocusPause = 20;        // frames between the focused player's moves
constexpr int kFocusRopeStart = 128;      // first step of the rope lengths' pattern search (frames of lever)
constexpr int kFocusRest = 120;           // frames a focused rope plan is watched settling
constexpr int kFocusChunk = 45;           // frames of one focused rope hold at most
constexpr int kFocusCraneHold = 15 * 60;  // frames a focused probe holds the crane lever at most
constexpr float kProbeDrop = 0.3f;        // ... or until the bar fell this far below its best
constexpr int kCheckFrames = 30 * 60;  // a one-sided hold lasts this long at most
constexpr int kCheckSettle = 20 * 60;  // frames an idle or one-sided play is watched after it

std::uint64_t PlayerSeed(std::uint64_t seed, int n) {
    Dice dice(seed * 0x100000001B3ull + static_cast<std::uint64_t>(n));
    return dice.Next();
}

void ReadAbout(const Setup& setup, SolveResult& r) {
    std::ifstream in(setup.assets / "Scenes" / (setup.scene + ".json"), std::ios::binary);
    auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc.contains("about") || !doc["about"].is_object()) return;
    const auto& about = doc["about"];
    if (about.contains("place") && about["place"].is_string()) r.place = about["place"].get<std::string>();
    if (about.contains("twist") && about["twist"].is_string()) r.twist = about["twist"].get<std::string>();
}

/// The target point of each tool in a play.
std::map<int, int> PointsOf(const PlayResult& play) {
    std::map<int, int> points;
    for (const Action& a : play.actions)
        if (a.kind == Action::Kind::Attach) points[a.tool] = a.point;
    return points;
}

int MovesOf(const PlayResult& play) {
    return static_cast<int>(std::count_if(play.actions.begin(), play.actions.end(), [](const Action& a) {
        return a.kind == Action::Kind::Hold || a.kind == Action::Kind::PutDown;
    }));
}

int PutDownsOf(const PlayResult& play) {
    return static_cast<int>(std::count_if(play.actions.begin(), play.actions.end(),
                                          [](const Action& a) { return a.kind == Action::Kind::PutDown; }));
}

/// Every way of putting `tools` tools onto distinct points of `points`, in a fixed order.
std::vector<std::map<int, int>> Assignments(int tools, int points) {
    std::vector<std::map<int, int>> out;
    std::map<int, int> current;
    std::vector<bool> used(static_cast<std::size_t>(std::max(points, 0)), false);
    auto place = [&](auto&& self, int tool) -> void {
        if (out.size() >= 5000) return;
        if (tool == tools) {
            out.push_back(current);
            return;
        }
        for (int p = 0; p < points; ++p) {
            if (used[p]) continue;
            used[p] = true;
            current[tool] = p;
            self(self, tool + 1);
            used[p] = false;
        }
        current.erase(tool);
    };
    if (tools <= points) place(place, 0);
    return out;
}

/// The ways a crane lever goes: the four along its axes (turn, reach) first, then the diagonals.
std::vector<Vec2> CraneWays() { return {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}; }
constexpr std::size_t kCraneAxisWays = 4;

/// A hold of `lever` at `tilt` for `frames` frames, after the focused player's pause.
Move HoldMove(int lever, Vec2 tilt, int frames) {
    Move m;
    m.kind = Move::Kind::Hold;
    m.pause = kFocusPause;
    m.hold.lever = lever;
    m.hold.tilt = tilt;
    m.hold.maxFrames = frames;
    return m;
}

Move PutDownMove() {
    Move m;
    m.kind = Move::Kind::PutDown;
    m.pause = kFocusPause;
    return m;
}

class Search {
public:
    Search(const SolveOptions& o, SolveResult& r) : o_(o), r_(r) {}

    PlayResult Run(const Setup& setup, Player& player, const char* what) {
        ++r_.plays;
        PlayResult play = Play(setup, player);
        if (!play.error.empty() && r_.error.empty()) r_.error = play.error;
        Trace(what, play);
        return play;
    }
    PlayResult RunBlind(const std::vector<ScriptEvent>& events, const char* what) {
        ++r_.plays;
        PlayResult play = Replay(o_.setup, events);
        Trace(what, play);
        return play;
    }
    void Trace(const char* what, const PlayResult& play) const {
        if (!o_.trace) return;
        static constexpr const char* kOutcomes[] = {"won", "lost", "undecided"};
        std::string moves;
        for (const Action& a : play.actions) {
            if (a.kind == Action::Kind::Attach) moves += " t" + std::to_string(a.tool) + ">p" + std::to_string(a.point);
            if (a.kind == Action::Kind::PutDown) moves += " down";
            if (a.kind == Action::Kind::Hold)
                moves += " L" + std::to_string(a.hold.lever) + "(" + Num(a.hold.tilt.x) + "," + Num(a.hold.tilt.y) + ")x" +
                         std::to_string(a.frames) + "[" + Num(a.barAtPress) + ">" + Num(a.barPeak) + "]";
        }
        o_.trace(std::string(what) + " #" + std::to_string(r_.plays) + ": " + kOutcomes[static_cast<int>(play.outcome)] +
                 " at " + std::to_string(play.frames) + ", bar best " + Num(play.bestProgress) + " last " +
                 Num(play.lastProgress) + (play.lit ? ", lit" : "") + (play.note.empty() ? "" : ", " + play.note) +
                 (play.error.empty() ? "" : ", error: " + play.error) + ";" + moves);
    }
    static std::string Num(float v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
        return text;
    }

    void Sample() {
        for (int t = 0; t < o_.tries && r_.error.empty() && !(o_.firstWin && HasWins()); ++t) {
            SampledPlayer player(PlayerSeed(o_.setup.seed, t));
            PlayResult play = Run(o_.setup, player, "sampled");
            ++r_.tries;
            if (play.outcome == Outcome::Won) ++r_.wins;
            Keep(std::move(play));
        }
    }

    // A player without reaction time, one move after another from the best play so far.
    void Focus() {
        std::vector<std::map<int, int>> ways = Assignments(r_.facts.tools, r_.facts.points);
        if (ways.empty()) ways.push_back({});
        // Points on the load itself before points on its loose parts, then each tool onto a point
        // near it (ropes that do not cross), then the target points the sampled plays brought
        // furthest.
        const auto& wrong = r_.facts.wrongPoints;
        auto wrongs = [&](const std::map<int, int>& points) {
            return std::count_if(points.begin(), points.end(), [&](const auto& tp) {
                return std::find(wrong.begin(), wrong.end(), tp.second) != wrong.end();
            });
        };
        auto seen = [&](const std::map<int, int>& points) {
            auto it = progressByPoints_.find(points);
            return it == progressByPoints_.end() ? -1e9f : it->second;
        };
        auto reach = [&](const std::map<int, int>& points) {
            float sum = 0;
            for (const auto& [tool, point] : points) {
                const auto t = static_cast<std::size_t>(tool), p = static_cast<std::size_t>(point);
                if (t < r_.facts.toolPositions.size() && p < r_.facts.pointPositions.size())
                    sum += (r_.facts.toolPositions[t] - r_.facts.pointPositions[p]).SqrLength();
            }
            return sum;
        };
        std::stable_sort(ways.begin(), ways.end(), [&](const auto& a, const auto& b) {
            const auto wa = wrongs(a), wb = wrongs(b);
            if (wa != wb) return wa < wb;
            const float ra = reach(a), rb = reach(b);
            if (std::fabs(ra - rb) > 1e-3f) return ra < rb;
            return seen(a) > seen(b);
        });
        Setup setup = o_.setup;
        setup.settleFrames = kFocusSettle;
        for (const auto& points : ways) {
            if (FocusOn(setup, points)) return;
            if (budget_ >= o_.focusPlays || !r_.error.empty()) return;
        }
    }

    /// The plays of the focused search: one hold probed to its end, or a move played to its rest.
    PlayResult FocusPlay(const Setup& setup, const std::map<int, int>& points, std::vector<Move> moves) {
        ++budget_;
        ScriptedPlayer player(points, std::move(moves));
        return Run(setup, player, "focus");
    }

    bool FocusOn(const Setup& setup, const std::map<int, int>& points) {
        return r_.facts.crane ? FocusCrane(setup, points) : FocusRopes(setup, points);
    }

    // Rope levels: how far each rope is let out or pulled in (frames of full lever, signed) is
    // what decides where the load comes to hang; the order only has to keep it safe on the way.
    // A pattern search over those lengths, each played as the player eases a load: every lever
    // in turn, a short hold at a time.
    bool FocusRopes(Setup setup, const std::map<int, int>& points) {
        // Judged by where the bar settles once the player has let go.
        setup.settleFrames = kFocusRest;
        const int n = r_.facts.levers;
        if (n <= 0) return false;
        std::vector<int> plan(static_cast<std::size_t>(n), 0);
        float value = -1e9f;
        std::vector<std::vector<int>> directions;
        for (int i = 0; i < n; ++i)
            for (int sign : {-1, 1}) {
                std::vector<int> d(static_cast<std::size_t>(n), 0);
                d[static_cast<std::size_t>(i)] = sign;
                directions.push_back(d);
            }
        if (n > 1)
            for (int sign : {-1, 1}) directions.push_back(std::vector<int>(static_cast<std::size_t>(n), sign));
        for (int step = kFocusRopeStart; step >= 2;) {
            bool improved = false;
            for (const auto& d : directions) {
                if (budget_ >= o_.focusPlays || !r_.error.empty()) return false;
                std::vector<int> tried = plan;
                for (int i = 0; i < n; ++i) tried[static_cast<std::size_t>(i)] += d[static_cast<std::size_t>(i)] * step;
                PlayResult play = FocusPlay(setup, points, RopeMoves(tried));
                if (play.outcome == Outcome::Won) return Found(std::move(play));
                if (play.outcome == Outcome::Lost || play.restProgress <= value + 1e-4f) continue;
                plan = std::move(tried);
                value = play.restProgress;
                improved = true;
                break;
            }
            if (!improved) step /= 2;
        }
        return false;
    }

    /// A plan of rope lengths as holds: rounds of every lever in turn, the rope that changes most
    /// first, no hold above kFocusChunk.
    static std::vector<Move> RopeMoves(const std::vector<int>& plan) {
        int longest = 0;
        for (int f : plan) longest = std::max(longest, std::abs(f));
        const int rounds = std::max(1, (longest + kFocusChunk - 1) / kFocusChunk);
        std::vector<std::size_t> order(plan.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return std::abs(plan[a]) > std::abs(plan[b]); });
        std::vector<Move> moves;
        for (int r = 0; r < rounds; ++r)
            for (std::size_t i : order) {
                const int f = plan[i];
                const int chunk = static_cast<int>(std::lround(static_cast<double>(f) * (r + 1) / rounds) -
                                                   std::lround(static_cast<double>(f) * r / rounds));
                if (std::abs(chunk) >= 2)
                    moves.push_back(HoldMove(static_cast<int>(i), {0, chunk < 0 ? -1.0f : 1.0f}, std::abs(chunk)));
            }
        return moves;
    }

    // Crane steps: from where the last move left the load, every way of the lever is probed and
    // the one that ends nearest the marker kept; a lit marker is put down.
    bool FocusCrane(const Setup& setup, const std::map<int, int>& points) {
        std::vector<Move> moves;
        float score = -1e9f;
        bool putDownTried = false;
        for (int depth = 0; depth < kFocusDepth; ++depth) {
            // Each way of the lever, held until the bar has clearly passed its best; where
            // letting go would have left the load nearest the marker is that way's length.
            std::optional<std::pair<Move, float>> best;
            for (const Move& probe : Probes()) {
                if (budget_ >= o_.focusPlays || !r_.error.empty()) return false;
                std::vector<Move> tried = moves;
                tried.push_back(probe);
                PlayResult play = FocusPlay(setup, points, tried);
                if (play.outcome == Outcome::Won) return Found(std::move(play));
                if (MovesOf(play) < static_cast<int>(tried.size())) continue;  // never got to hold it
                // A hold that lost the level is good only well before the loss.
                const int end = static_cast<int>(play.holdProgress.size()) - 1 - (play.outcome == Outcome::Lost ? 12 : 0);
                for (int k = kMinHoldFrames; k < end; ++k) {
                    // The release takes a frame to reach the crane: both frames must be good.
                    const float value = std::min(Value(play, k), Value(play, k + 1));
                    if (best && value <= best->second) continue;
                    Move fixed = probe;
                    fixed.hold.maxFrames = k;
                    fixed.hold.probeDrop = 0;
                    best = {fixed, value};
                }
                if (best && best->second >= 1e6f) break;  // over the marker: good enough
            }
            if (!best) return false;
            if (best->second >= 1e6f) {
                // Over the marker: let go there, put it down, and on to the next step.
                moves.push_back(best->first);
                moves.push_back(PutDownMove());
                score = -1e9f;
                putDownTried = false;
                continue;
            }
            if (best->second > score + 1e-3f) {
                moves.push_back(best->first);
                score = best->second;
                continue;
            }
            // Nothing brings the load nearer: it is put down where it hangs (once).
            if (putDownTried) return false;
            putDownTried = true;
            moves.push_back(PutDownMove());
            score = -1e9f;
        }
        return false;
    }

    /// The focused player's measure of letting go after `k` frames of the last hold.
    static float Value(const PlayResult& play, int k) {
        const float progress = play.holdProgress[static_cast<std::size_t>(k)];
        return play.holdLit[static_cast<std::size_t>(k)] ? 1e6f + progress : progress;
    }

    bool Found(PlayResult play) {
        Keep(std::move(play));
        return true;
    }

    /// The crane lever's ways along its axes, held to the end (the focused search's probes).
    static std::vector<Move> Probes() {
        std::vector<Move> out;
        const std::vector<Vec2> ways = CraneWays();
        for (std::size_t i = 0; i < kCraneAxisWays; ++i) {
            out.push_back(HoldMove(0, ways[i], kFocusCraneHold));
            out.back().hold.probeDrop = kProbeDrop;
        }
        return out;
    }

    /// The best win played blind from its script: the fewest moves, then the fewest frames.
    void PickBest() {
        std::sort(wins_.begin(), wins_.end(), [](const PlayResult& a, const PlayResult& b) {
            const int ma = MovesOf(a), mb = MovesOf(b);
            return ma != mb ? ma < mb : a.frames < b.frames;
        });
        for (const PlayResult& win : wins_) {
            PlayResult blind = RunBlind(win.events, "blind");
            if (blind.outcome != Outcome::Won) continue;
            blind.actions = win.actions;
            r_.best = std::move(blind);
            return;
        }
        if (!wins_.empty() && r_.error.empty())
            r_.error = "the wins found did not win again when played from their scripts";
    }

    /// Frames the event at `from` and every later one may move by `delta` and still win.
    bool WinsShifted(const std::vector<ScriptEvent>& events, std::size_t from, int delta) {
        std::vector<ScriptEvent> shifted = events;
        for (std::size_t i = from; i < shifted.size(); ++i) {
            shifted[i].frame += delta;
            shifted[i].line["frame"] = shifted[i].frame;
        }
        return RunBlind(shifted, "margin").outcome == Outcome::Won;
    }

    /// The largest shift in `direction` (+1 or -1) up to `cap` frames that still wins.
    int Reach(const std::vector<ScriptEvent>& events, std::size_t from, int direction, int cap) {
        int good = 0, bad = -1;
        for (int d = 1; d <= cap; d = std::min(cap, d * 2)) {
            if (!WinsShifted(events, from, direction * d)) {
                bad = d;
                break;
            }
            good = d;
            if (d == cap) break;
        }
        if (bad < 0) return good;
        while (bad - good > 1) {
            const int mid = (good + bad) / 2;
            (WinsShifted(events, from, direction * mid) ? good : bad) = mid;
        }
        return good;
    }

    void Margins() {
        const PlayResult& best = *r_.best;
        const auto& events = best.events;
        for (std::size_t i = 0; i < best.actions.size(); ++i) {
            const Action& a = best.actions[i];
            if (a.kind != Action::Kind::Hold && a.kind != Action::Kind::PutDown) continue;
            // A hold changes its length: its release and all after it move. A put-down changes its moment.
            const std::size_t from = a.kind == Action::Kind::Hold ? a.last : a.first;
            if (from >= events.size() || from == 0) continue;
            const int room = static_cast<int>(events[from].frame - events[from - 1].frame) - 1;
            Margin m;
            m.action = i;
            m.less = Reach(events, from, -1, std::min(kMarginCap, std::max(0, room)));
            m.more = Reach(events, from, +1, kMarginCap);
            r_.margins.push_back(m);
            r_.margin = std::min(r_.margin.value_or(kMarginCap), std::min(m.less, m.more));
        }
    }

    void Checks() {
        const PlayResult& best = *r_.best;
        const std::map<int, int> points = PointsOf(best);
        Setup setup = o_.setup;
        setup.settleFrames = kCheckSettle;
        const int steps = std::max(1, PutDownsOf(best));
        auto wins = [&](std::vector<Move> moves) {
            ScriptedPlayer player(points, std::move(moves));
            return Run(setup, player, "check").outcome == Outcome::Won;
        };
        auto hold = [](Vec2 tilt, int lever, int frames, bool untilLit) {
            Move m = HoldMove(lever, tilt, frames);
            m.hold.untilLit = untilLit;
            return m;
        };
        const Move putDown = PutDownMove();
        r_.checked = true;
        if (r_.facts.crane) {
            std::vector<Move> idle(static_cast<std::size_t>(steps) * 2, putDown);
            r_.idleWins = wins(idle);
            for (Vec2 way : CraneWays()) {
                std::vector<Move> moves;
                for (int s = 0; s < steps * 2; ++s) {
                    moves.push_back(hold(way, 0, kCheckFrames, true));
                    moves.push_back(putDown);
                }
                if (wins(moves)) r_.oneSided.push_back("crane lever " + WayName(way));
            }
            return;
        }
        r_.idleWins = wins({hold({0, 0}, 0, 10, false)});
        for (int lever = 0; lever < r_.facts.levers; ++lever)
            for (float way : {-1.0f, 1.0f})
                if (wins({hold({0, way}, lever, kCheckFrames, false)}))
                    r_.oneSided.push_back("lever " + std::to_string(lever) + (way < 0 ? " shorten" : " lengthen"));
    }

    static std::string WayName(Vec2 way) {
        std::string name;
        if (way.x > 0) name = "turn right";
        if (way.x < 0) name = "turn left";
        if (way.y != 0) name += std::string(name.empty() ? "" : " and ") + (way.y > 0 ? "reach out" : "pull in");
        return name;
    }

    bool HasWins() const { return !wins_.empty(); }

private:
    void Keep(PlayResult play) {
        if (play.outcome == Outcome::Won) {
            wins_.push_back(std::move(play));
            return;
        }
        auto points = PointsOf(play);
        auto it = progressByPoints_.find(points);
        if (it == progressByPoints_.end() || play.bestProgress > it->second) progressByPoints_[points] = play.bestProgress;
    }

    const SolveOptions& o_;
    SolveResult& r_;
    std::vector<PlayResult> wins_;
    std::map<std::map<int, int>, float> progressByPoints_;
    int budget_ = 0;
};

}  // namespace

SolveResult Solve(const SolveOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    SolveResult r;
    r.facts = ReadLevelFacts(options.setup);
    if (!r.facts.error.empty()) {
        r.error = r.facts.error;
        return r;
    }
    ReadAbout(options.setup, r);
    Search search(options, r);
    search.Sample();
    if (r.error.empty() && !(options.firstWin && search.HasWins())) search.Focus();
    if (r.error.empty()) search.PickBest();
    if (r.best && options.margins) search.Margins();
    if (r.best && options.checks) search.Checks();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return r;
}

Json ResultJson(const SolveOptions& options, const SolveResult& r) {
    Json j;
    j["scene"] = options.setup.scene;
    if (!r.error.empty()) {
        j["error"] = r.error;
        return j;
    }
    j["kind"] = r.facts.kind;
    j["place"] = r.place;
    j["twist"] = r.twist;
    j["won"] = r.best.has_value();
    j["tries"] = r.tries;
    j["wins"] = r.wins;
    j["share"] = r.tries > 0 ? std::round(1000.0 * r.wins / r.tries) / 1000.0 : 0.0;
    j["seed"] = options.setup.seed;
    j["plays"] = r.plays;
    if (!r.best) return j;
    const PlayResult& best = *r.best;
    j["frames"] = best.frames;
    j["margin"] = r.margin ? Json(*r.margin) : Json();
    if (r.checked) {
        j["idleWins"] = r.idleWins;
        j["oneSided"] = r.oneSided;
    }
    Json actions = Json::array();
    for (std::size_t i = 0; i < best.actions.size(); ++i) {
        const Action& a = best.actions[i];
        Json x;
        x["frame"] = best.events[a.first].frame;
        switch (a.kind) {
            case Action::Kind::Start: x["do"] = "start"; break;
            case Action::Kind::Attach:
                x["do"] = "attach";
                x["tool"] = a.tool;
                x["point"] = a.point;
                break;
            case Action::Kind::Hold:
                x["do"] = "hold";
                x["lever"] = a.hold.lever;
                x["tilt"] = {a.hold.tilt.x, a.hold.tilt.y};
                x["frames"] = a.frames;
                break;
            case Action::Kind::PutDown: x["do"] = "put-down"; break;
        }
        for (const Margin& m : r.margins)
            if (m.action == i) {
                x[a.kind == Action::Kind::Hold ? "shorter" : "earlier"] = m.less;
                x[a.kind == Action::Kind::Hold ? "longer" : "later"] = m.more;
            }
        actions.push_back(std::move(x));
    }
    j["actions"] = std::move(actions);
    Json script = Json::array();
    for (const ScriptEvent& e : best.events) script.push_back(e.line);
    j["script"] = std::move(script);
    return j;
}

}  // namespace hoist::solve
