#pragma once
// The players the search plays with.
//
// SampledPlayer is a player who knows what the level asks but not how long anything takes: the
// tools go onto target points picked at random; then a lever is taken one way and let go a
// reaction time after the progress bar stops rising (or, on a crane, after the marker lights
// up). A way that only made the bar fall is tried the other way round next; one that made it
// rise gives way to another lever (a crane: the other axis); the first way is picked at random. A
// crane load whose marker is lit is put down, and one that will not light up is put down anyway
// after a few tries. Every choice and every reaction time comes from the player's own random
// numbers, so a seed is a player.
//
// ScriptedPlayer plays given target points and moves in order, then stops: a play found once,
// played again with one more move, or a move of its own (the one-sided and idle plays).

#include <cstdint>
#include <map>
#include <vector>

#include "solve/play.h"

namespace hoist::solve {

/// Small, portable random numbers (splitmix64): the same sequence on every machine.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    /// A whole number from `lo` to `hi`, both included.
    int Between(int lo, int hi);
    /// True with probability `p`.
    bool Chance(double p);

private:
    std::uint64_t state_;
};

class SampledPlayer final : public Player {
public:
    explicit SampledPlayer(std::uint64_t seed) : dice_(seed) {}
    int PointFor(int tool, const std::vector<int>& free) override;
    Move Next(const Sight& sight) override;

    static constexpr int kRopeHolds = 16;       ///< holds before a rope-level player gives up
    static constexpr int kCraneTries = 6;       ///< holds before a crane load is put down anyway
    static constexpr int kCraneHolds = 20;      ///< holds before a crane player gives up

private:
    /// The next way after a hold that made the bar rise (`helped`) or fall.
    void Follow(bool helped, const Sight& sight, Hold& h);

    Dice dice_;
    // The last hold and the bar when it began, to judge it by.
    bool hadHold_ = false;
    int lastPutDowns_ = 0;
    Hold last_;
    float barBefore_ = 0;
};

class ScriptedPlayer final : public Player {
public:
    /// `points[tool]`: the target point of each tool (a tool left out takes the first free one).
    ScriptedPlayer(std::map<int, int> points, std::vector<Move> moves)
        : points_(std::move(points)), moves_(std::move(moves)) {}
    int PointFor(int tool, const std::vector<int>& free) override;
    Move Next(const Sight& sight) override;

private:
    std::map<int, int> points_;
    std::vector<Move> moves_;
    std::size_t next_ = 0;
};

}  // namespace hoist::solve
