#pragma once
// A value over time drawn by a designer as a list of keys: loading-bar pacing, title pop-ins,
// coin-flight eases. Between keys the value follows a cubic Hermite segment shaped by the keys'
// tangents; outside the keys it holds the first or last value.

#include <vector>

namespace hoist {

/// One key of a Curve.
struct Keyframe {
    float time;             ///< where the key sits (any unit, usually seconds or a 0..1 fraction)
    float value;            ///< curve value at `time`
    float inTangent = 0;    ///< slope arriving at the key (value per time unit)
    float outTangent = 0;   ///< slope leaving the key (value per time unit)
};

class Curve {
public:
    /// An empty curve; evaluates to 0 everywhere.
    Curve() = default;
    /// Keys in any order; they are sorted by time (keys sharing a time keep their order, which
    /// makes a jump). Keys with a non-finite time or value are dropped with a warning.
    explicit Curve(std::vector<Keyframe> keys);

    /// Straight line from (t0, v0) to (t1, v1), held flat outside; t0 == t1 gives a step at t0.
    static Curve Linear(float t0, float v0, float t1, float v1);
    /// v everywhere (a single key at time 0).
    static Curve Constant(float v);

    /// Value at t: Hermite between the keys around t using the left key's outTangent and the
    /// right key's inTangent; the first value before the first key, the last after the last key.
    /// Empty: 0. One key: its value. A NaN t gives the first value.
    float Evaluate(float t) const;

    /// The keys, sorted by time.
    const std::vector<Keyframe>& Keys() const { return keys_; }
    bool Empty() const { return keys_.empty(); }

private:
    std::vector<Keyframe> keys_;
};

}  // namespace hoist
