/*
 * Deals out the moves of a play, either drawn from seeded random numbers or read from a fixed
 * list. The sampled player's Next gives up with a default Move, puts the load down, or builds a
 * hold, and it remembers that hold so the following call can judge it through Follow. Calls must
 * therefore come in play order. Each draw shifts the later ones, so adding or reordering draws
 * changes what a seed plays.
 */
#include "solve/players.h"

#include <algorithm>

namespace hoist::solve {

std::uint64_t Dice::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Dice::Between(int lo, int hi) {
    // An empty or single-value range uses up no random number.
    if (hi <= lo) return lo;
    const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
    return lo + static_cast<int>(Next() % span);
}

// The top 53 bits over 2^53 give a value from 0 up to but not including 1, so p = 0 never succeeds
// and p = 1 always does.
bool Dice::Chance(double p) { return static_cast<double>(Next() >> 11) / 9007199254740992.0 < p; }

int SampledPlayer::PointFor(int, const std::vector<int>& free) {
    return free[static_cast<std::size_t>(dice_.Between(0, static_cast<int>(free.size()) - 1))];
}

Move SampledPlayer::Next(const Sight& sight) {
    Move m;
    if (sight.levers <= 0) return m;
    if (sight.putDowns != lastPutDowns_) {
        lastPutDowns_ = sight.putDowns;
        hadHold_ = false;  // a new step: nothing learnt yet
    }
    if (sight.crane) {
        if (sight.holds >= kCraneHolds) return m;
        if (sight.lit || sight.holdsSincePutDown >= kCraneTries) {
            m.kind = Move::Kind::PutDown;
            m.pause = dice_.Between(6, 30);
            // The next hold starts from a random way, as the last one says nothing about a load
            // that has been put down.
            hadHold_ = false;
            return m;
        }
    } else if (sight.holds >= kRopeHolds) {
        return m;
    }
    m.kind = Move::Kind::Hold;
    m.pause = dice_.Between(6, sight.crane ? 30 : 60);
    Hold& h = m.hold;
    const float amount = dice_.Chance(0.25) ? 0.5f : 1.0f;
    if (hadHold_) {
        // The peak must beat the starting bar by more than 0.01: from 0.40, a peak of 0.405 counts
        // as no help.
        Follow(sight.lastHoldPeak > barBefore_ + 0.01f, sight, h);
        h.tilt = h.tilt * amount;
    } else if (sight.crane) {
        // Mostly along one axis (turn or reach), sometimes both at once.
        static constexpr Vec2 kWays[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        const int way = dice_.Chance(0.75) ? dice_.Between(0, 3) : dice_.Between(4, 7);
        h.tilt = kWays[way] * amount;
    } else {
        h.lever = dice_.Between(0, sight.levers - 1);
        h.tilt = {0, dice_.Chance(0.5) ? amount : -amount};
    }
    h.maxFrames = sight.crane ? dice_.Between(60, 480) : dice_.Between(30, 360);
    h.untilLit = sight.crane;
    h.untilPeak = true;
    h.reaction = dice_.Between(4, 20);
    hadHold_ = true;
    last_ = h;
    barBefore_ = sight.progress;
    return m;
}

void SampledPlayer::Follow(bool helped, const Sight& sight, Hold& h) {
    auto sign = [](float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; };
    // Only the signs are kept, since Next scales the result again; otherwise half tilts would
    // shrink to 0.25 and below.
    const Vec2 was{sign(last_.tilt.x), sign(last_.tilt.y)};
    if (!helped) {
        // The other way round.
        h.lever = last_.lever;
        h.tilt = -was;
        return;
    }
    const float way = dice_.Chance(0.5) ? 1.0f : -1.0f;
    if (sight.crane) {
        // The other axis: a turn is followed by a reach and the other way.
        h.lever = last_.lever;
        // After a diagonal such as (1, 1) neither test holds, so a turn follows.
        h.tilt = was.x != 0 && was.y == 0 ? Vec2{0, way} : was.y != 0 && was.x == 0 ? Vec2{way, 0} : Vec2{way, 0};
        return;
    }
    // Another lever, when there is one.
    h.lever = sight.levers > 1 ? (last_.lever + dice_.Between(1, sight.levers - 1)) % sight.levers : last_.lever;
    h.tilt = {0, way};
}

int ScriptedPlayer::PointFor(int tool, const std::vector<int>& free) {
    auto it = points_.find(tool);
    return it != points_.end() ? it->second : free.front();
}

Move ScriptedPlayer::Next(const Sight&) {
    // A finished list keeps returning a default Move, as the sampled player does when it gives up.
    if (next_ >= moves_.size()) return {};
    return moves_[next_++];
}

}  // namespace hoist::solve
