#include "platform/core/curve.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"

namespace hoist {

Curve::Curve(std::vector<Keyframe> keys) {
    // A NaN time would break the ordering that sort and the segment search rely on.
    int dropped = 0;
    for (const Keyframe& k : keys) {
        if (std::isfinite(k.time) && std::isfinite(k.value))
            keys_.push_back(k);
        else
            ++dropped;
    }
    if (dropped > 0)
        log::Warning("curve: dropped " + std::to_string(dropped) +
                     " key(s) with a non-finite time or value; give every key numeric time and value");
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::Constant(float v) { return Curve({{0.0f, v}}); }

float Curve::Evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    if (std::isnan(t) || t < keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;

    // First key strictly after t; the one before it is at or before t. With equal times this
    // picks the later of the pair, so a jump takes the new value from its time on, and the
    // segment length below is never 0.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float time, const Keyframe& k) { return time < k.time; });
    const Keyframe& k1 = *hi;
    const Keyframe& k0 = *(hi - 1);

    float dt = k1.time - k0.time;
    float s = (t - k0.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    // Tangents are slopes per time unit, so they scale with the segment length.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace hoist
