#include "platform/anim/tween.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"

// Sections: [SECTION] Eases, [SECTION] Players, [SECTION] Handles, [SECTION] Service,
//           [SECTION] Makers.

namespace hoist {

// [SECTION] Eases

float EaseValue(Ease ease, float t) {
    // Ends first, so every ease lands exactly on 0 and 1 whatever its formula rounds to
    // (the Back formulas give about 1e-7 at t = 0).
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 1;
    constexpr float c1 = 1.70158f;  // Back overshoot constant: peaks about 10% past the end
    constexpr float c2 = c1 * 1.525f;
    constexpr float c3 = c1 + 1;
    const float u = 1 - t;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return (1 - std::cos(kPi * t)) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - u * u;
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * u * u;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - u * u * u;
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - 4 * u * u * u;
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: return 1 - c3 * u * u * u + c1 * u * u;
        case Ease::InOutBack: {
            float s = 2 * t;
            if (t < 0.5f) return s * s * ((c2 + 1) * s - c2) / 2;
            float v = 2 * u;  // mirror image of the first half
            return 1 - v * v * ((c2 + 1) * v - c2) / 2;
        }
    }
    return t;
}

// [SECTION] Players

namespace detail {
namespace {
bool Gone(const std::shared_ptr<LifeBlock>& life) { return life && !life->object; }

// Runs a copy: the callback may replace or drop the one stored (its own tween's OnComplete).
void Fire(const std::function<void()>& callback) {
    if (!callback) return;
    std::function<void()> copy = callback;
    copy();
}
}  // namespace

/// Something the service plays each frame: a tween on its own, or a sequence.
struct Player {
    virtual ~Player() = default;
    /// Advances by `dt` seconds of its clock.
    virtual void Step(double dt) = 0;
    virtual void Kill(bool complete) = 0;
    /// Tied to some object (target or owner), so a scene unload need not kill it.
    virtual bool Anchored() const = 0;
    virtual const LifeBlock* Target() const { return nullptr; }
    virtual bool Gone() const { return detail::Gone(owner); }
    /// Drops the hooks of a dead player (only called when none of them can be running):
    /// a callback that holds its own handle would otherwise keep it alive forever.
    virtual void Release() = 0;

    bool dead = false;      // completed, killed or died: never plays again
    bool nested = false;    // played by a sequence, not by the service
    bool unscaled = false;
    std::shared_ptr<LifeBlock> owner;
};

struct TweenState : Player {
    std::shared_ptr<LifeBlock> target;
    double duration = 0, delay = 0;
    double time = 0;        // own clock, delay included
    bool started = false;   // start values read (in this loop, inside a sequence)
    bool finished = false;  // end value set (in this loop)
    Ease ease = kDefaultEase;
    std::shared_ptr<const Curve> curve;
    std::function<void()> start;
    std::function<void(float)> apply;
    std::function<void()> onStart, onComplete;

    double Span() const { return delay + duration; }
    bool Gone() const override { return detail::Gone(target) || detail::Gone(owner); }
    bool Playable() const { return !dead && !Gone(); }
    bool Anchored() const override { return target || owner; }
    const LifeBlock* Target() const override { return target.get(); }
    void Release() override {
        start = nullptr;
        apply = nullptr;
        onStart = onComplete = nullptr;
    }

    void Step(double dt) override {
        if (Gone()) {
            dead = true;
            return;
        }
        PlayTo(time + dt);
    }

    /// Plays up to `t` seconds on its own clock (delay included); sequences call this directly.
    void PlayTo(double t) {
        if (finished || dead) return;
        time = t;
        if (!started) {
            if (time < delay) return;
            if (!Begin()) return;
        }
        // Compared with the same sum as Span(), so a sequence handing over Span() always ends it.
        if (time >= delay + duration) {
            Finish(!nested);
            return;
        }
        float progress = static_cast<float>((time - delay) / duration);
        apply(curve ? curve->Evaluate(progress) : EaseValue(ease, progress));
    }

    /// Reads the start values and runs OnStart; false if that killed it or its target.
    bool Begin() {
        started = true;
        start();
        if (!Playable()) return false;
        Fire(onStart);
        return Playable();
    }

    /// Sets the end value, then OnComplete; `last` ends the tween for good.
    void Finish(bool last) {
        finished = true;
        apply(1.0f);
        if (!Playable()) {  // the setter itself killed it or destroyed the target
            dead = true;
            return;
        }
        if (last) dead = true;
        Fire(onComplete);
    }

    void Kill(bool complete) override {
        if (dead) return;
        if (complete && !finished && !Gone() && (started || Begin()) && !dead) Finish(true);
        dead = true;
    }

    /// Back to before its start, for the next loop of its sequence.
    void Rewind() {
        time = 0;
        started = finished = false;
    }
};

struct SequenceState : Player {
    struct Entry {
        double at;  // seconds from the start of the timeline
        std::shared_ptr<TweenState> tween;
    };
    std::vector<Entry> entries;  // sorted by `at`; equal times keep the order they were placed in
    double duration = 0;         // one loop
    double lastAt = 0;           // where the tween placed last starts, for Join
    double time = 0;             // into the current loop
    int loops = 1;
    int loopsDone = 0;
    bool playing = false;        // has stepped: its timeline is fixed
    std::function<void()> onComplete;

    bool Anchored() const override {
        if (owner) return true;
        for (const Entry& e : entries)
            if (e.tween->Anchored()) return true;
        return false;
    }
    // A member's target or owner died: the timeline cannot be played as built, and its
    // callbacks most likely refer to that object, so the whole sequence goes quietly.
    bool Gone() const override {
        if (detail::Gone(owner)) return true;
        for (const Entry& e : entries)
            if (!e.tween->dead && e.tween->Gone()) return true;
        return false;
    }

    void Release() override { onComplete = nullptr; }

    void Die() {
        dead = true;
        for (Entry& e : entries) e.tween->dead = true;
    }

    void Step(double dt) override {
        playing = true;
        time += dt;
        for (;;) {
            // At the end of a loop every tween is handed its whole span, so rounding in
            // `time - at` can never leave one short of its end value.
            bool loopEnds = time >= duration;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (Gone()) return Die();
                std::shared_ptr<TweenState> tween = entries[i].tween;
                if (tween->dead || tween->finished) continue;
                double local = loopEnds ? tween->Span() : time - entries[i].at;
                if (local < 0) break;  // sorted: the rest start later
                tween->PlayTo(std::min(local, tween->Span()));
                if (dead) return;  // a callback killed the sequence
            }
            if (Gone()) return Die();
            if (!loopEnds) return;
            ++loopsDone;
            if (loops >= 0 && loopsDone >= loops) {
                Die();
                Fire(onComplete);
                return;
            }
            time -= duration;
            for (Entry& e : entries) e.tween->Rewind();
            if (duration <= 0) return;  // an empty timeline loops once per frame, not forever now
        }
    }

    void Kill(bool complete) override {
        if (dead) return;
        playing = true;
        if (complete && !Gone()) {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                std::shared_ptr<TweenState> tween = entries[i].tween;
                if (!tween->dead && !tween->finished) tween->Kill(true);
                if (dead) return;  // a callback killed the sequence (and completed it, if asked)
                if (Gone()) return Die();
            }
            Die();
            Fire(onComplete);
            return;
        }
        Die();
    }
};
}  // namespace detail

// [SECTION] Handles

Tween& Tween::SetDelay(float seconds) {
    if (!state_) return *this;
    if (state_->started || state_->nested) {
        log::Warning("Tween::SetDelay came too late: the tween has started or is in a sequence; set it first");
        return *this;
    }
    state_->delay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    if (state_) {
        state_->ease = ease;
        state_->curve.reset();
    }
    return *this;
}

Tween& Tween::SetEase(const Curve& curve) {
    if (!state_) return *this;
    if (curve.Empty()) {
        log::Warning("Tween::SetEase: the curve has no keys; the tween keeps its ease");
        return *this;
    }
    state_->curve = std::make_shared<const Curve>(curve);
    return *this;
}

Tween& Tween::SetUpdate(bool unscaled) {
    if (state_) state_->unscaled = unscaled;
    return *this;
}

Tween& Tween::OnStart(std::function<void()> callback) {
    if (state_ && !state_->dead) state_->onStart = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (state_ && !state_->dead) state_->onComplete = std::move(callback);
    return *this;
}

Tween& Tween::SetOwner(const Component* owner) {
    if (state_) state_->owner = owner ? owner->Life() : nullptr;
    return *this;
}

void Tween::Kill(bool complete) {
    // Held here: OnComplete may drop the caller's handle, the last one outside the service.
    if (std::shared_ptr<detail::TweenState> s = state_) s->Kill(complete);
}

bool Tween::IsActive() const { return state_ && !state_->dead && !state_->Gone(); }

float Tween::Elapsed() const {
    if (!state_ || !state_->started) return 0;
    return static_cast<float>(std::clamp(state_->time - state_->delay, 0.0, state_->duration));
}

float Tween::Duration() const { return state_ ? static_cast<float>(state_->duration) : 0; }

bool TweenSequence::Place(float at, Tween& t, const char* what) {
    if (!state_ || !t.state_) return false;
    if (state_->playing || state_->dead) {
        log::Error(std::string("TweenSequence::") + what +
                   ": the sequence has already started playing; build it in the frame it is made");
        return false;
    }
    detail::TweenState& tween = *t.state_;
    if (tween.nested || tween.started || tween.time > 0 || tween.dead) {
        log::Error(std::string("TweenSequence::") + what +
                   ": the tween is already playing or in a sequence; add it in the frame it is made");
        return false;
    }
    tween.nested = true;
    double when = std::max(0.0f, at);
    auto& entries = state_->entries;
    auto pos = std::upper_bound(entries.begin(), entries.end(), when,
                                [](double v, const detail::SequenceState::Entry& e) { return v < e.at; });
    entries.insert(pos, {when, t.state_});
    state_->duration = std::max(state_->duration, when + tween.Span());
    state_->lastAt = when;
    return true;
}

TweenSequence& TweenSequence::Append(Tween t) {
    if (state_) Place(static_cast<float>(state_->duration), t, "Append");
    return *this;
}

TweenSequence& TweenSequence::Join(Tween t) {
    if (state_) Place(static_cast<float>(state_->lastAt), t, "Join");
    return *this;
}

TweenSequence& TweenSequence::Insert(float atSeconds, Tween t) {
    Place(atSeconds, t, "Insert");
    return *this;
}

TweenSequence& TweenSequence::AppendInterval(float seconds) {
    if (!state_) return *this;
    if (state_->playing || state_->dead) {
        log::Error("TweenSequence::AppendInterval: the sequence has already started playing; build it in the frame it is made");
        return *this;
    }
    state_->duration += std::max(0.0f, seconds);
    return *this;
}

TweenSequence& TweenSequence::SetLoops(int loops) {
    if (state_) state_->loops = loops < 0 ? -1 : std::max(1, loops);
    return *this;
}

TweenSequence& TweenSequence::SetUpdate(bool unscaled) {
    if (state_) state_->unscaled = unscaled;
    return *this;
}

TweenSequence& TweenSequence::SetOwner(const Component* owner) {
    if (state_) state_->owner = owner ? owner->Life() : nullptr;
    return *this;
}

TweenSequence& TweenSequence::OnComplete(std::function<void()> callback) {
    if (state_ && !state_->dead) state_->onComplete = std::move(callback);
    return *this;
}

void TweenSequence::Kill(bool complete) {
    if (std::shared_ptr<detail::SequenceState> s = state_) s->Kill(complete);
}

bool TweenSequence::IsActive() const { return state_ && !state_->dead && !state_->Gone(); }
float TweenSequence::Duration() const { return state_ ? static_cast<float>(state_->duration) : 0; }
int TweenSequence::CompletedLoops() const { return state_ ? state_->loopsDone : 0; }

// [SECTION] Service

TweenService::TweenService(Engine& engine) : engine_(engine) {}
TweenService::~TweenService() {
    for (const auto& player : players_) player->Release();
}

void TweenService::Add(std::shared_ptr<detail::Player> player) { players_.push_back(std::move(player)); }

void TweenService::Frame() {
    const Time& time = engine_.time();
    // By index over the players there were at the start: callbacks may add players (they
    // first play next frame) and the vector may move, so each one is held while it plays.
    const std::size_t count = players_.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<detail::Player> player = players_[i];
        if (player->dead || player->nested) continue;
        player->Step(player->unscaled ? time.unscaledDeltaTime : time.deltaTime);
    }
    std::erase_if(players_, [](const std::shared_ptr<detail::Player>& p) {
        if (!p->dead) return false;
        p->Release();
        return true;
    });
}

void TweenService::SceneUnloading() {
    // Tied to nothing, so nothing tells us when what their setters point at is gone.
    for (const auto& player : players_)
        if (!player->dead && !player->nested && !player->Anchored()) player->Kill(false);
}

void TweenService::Kill(const Object& target, bool complete) {
    const LifeBlock* life = target.Life().get();
    const std::size_t count = players_.size();  // not the ones Kill(true) callbacks make
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<detail::Player> player = players_[i];
        if (!player->dead && player->Target() == life) player->Kill(complete);
    }
}

int TweenService::Count(const Object& target) const {
    const LifeBlock* life = target.Life().get();
    int n = 0;
    for (const auto& player : players_)
        if (!player->dead && !player->Gone() && player->Target() == life) ++n;
    return n;
}

int TweenService::ActiveCount() const {
    int n = 0;
    for (const auto& player : players_)
        if (!player->dead && !player->Gone()) ++n;
    return n;
}

Tween MakeTween(Engine& engine, const Object* target, float seconds, std::function<void()> start,
                std::function<void(float k)> apply) {
    auto state = std::make_shared<detail::TweenState>();
    state->target = target ? target->Life() : nullptr;
    state->duration = std::max(0.0f, seconds);  // NaN too
    state->start = std::move(start);
    state->apply = std::move(apply);
    engine.Service<TweenService>().Add(state);
    return Tween(state);
}

TweenSequence NewSequence(Engine& engine) {
    auto state = std::make_shared<detail::SequenceState>();
    engine.Service<TweenService>().Add(state);
    return TweenSequence(state);
}

// [SECTION] Makers

namespace {
// a at k = 0, exactly b at k = 1, and beyond both for overshooting eases.
float Mix(float a, float b, float k) { return k == 1.0f ? b : a + (b - a) * k; }
Vec2 Mix(Vec2 a, Vec2 b, float k) { return k == 1.0f ? b : a + (b - a) * k; }
Vec3 Mix(Vec3 a, Vec3 b, float k) { return k == 1.0f ? b : a + (b - a) * k; }
Color Mix(Color a, Color b, float k) { return k == 1.0f ? b : a + (b - a) * k; }

// A value read through `get` at the start and driven to `to` through `set`.
template <class V>
Tween ValueTween(Engine& engine, const Object* target, std::function<V()> get, std::function<void(V)> set, V to,
                 float seconds) {
    auto from = std::make_shared<V>();
    return MakeTween(
        engine, target, seconds, [get = std::move(get), from] { *from = get(); },
        [set = std::move(set), from, to](float k) { set(Mix(*from, to, k)); });
}

// Transform makers capture a Ref: the tween checks its target before every hook, so `->` is safe.
Tween PositionTween(Transform& t, Vec3 to, float seconds) {
    Ref<Transform> r(&t);
    return ValueTween<Vec3>(
        t.engine(), &t, [r] { return r->Position(); }, [r](Vec3 p) { r->SetPosition(p); }, to, seconds);
}

Tween LocalPositionTween(Transform& t, Vec3 to, float seconds) {
    Ref<Transform> r(&t);
    return ValueTween<Vec3>(
        t.engine(), &t, [r] { return r->LocalPosition(); }, [r](Vec3 p) { r->SetLocalPosition(p); }, to, seconds);
}

// One axis of a vector property, read fresh at every step so tweens of other axes can run too.
Tween AxisTween(Transform& t, Vec3 (Transform::*get)() const, void (Transform::*set)(Vec3), float Vec3::*axis,
                float to, float seconds) {
    Ref<Transform> r(&t);
    return ValueTween<float>(
        t.engine(), &t, [r, get, axis] { return ((*r).*get)().*axis; },
        [r, get, set, axis](float v) {
            Vec3 value = ((*r).*get)();
            value.*axis = v;
            ((*r).*set)(value);
        },
        to, seconds);
}

Tween EulerTween(Transform& t, bool local, Vec3 to, float seconds) {
    struct Way {
        Vec3 from, delta;
    };
    Ref<Transform> r(&t);
    auto way = std::make_shared<Way>();
    auto set = [r, local](Vec3 e) { local ? r->SetLocalEulerAngles(e) : r->SetEulerAngles(e); };
    return MakeTween(
        t.engine(), &t, seconds,
        [r, local, way, to] {
            way->from = local ? r->LocalEulerAngles() : r->EulerAngles();
            way->delta = {DeltaAngle(way->from.x, to.x), DeltaAngle(way->from.y, to.y), DeltaAngle(way->from.z, to.z)};
        },
        [set, way, to](float k) { set(k == 1.0f ? to : way->from + way->delta * k); });
}

Tween SlerpTween(Transform& t, bool local, Quat to, float seconds) {
    Ref<Transform> r(&t);
    auto from = std::make_shared<Quat>();
    return MakeTween(
        t.engine(), &t, seconds, [r, local, from] { *from = local ? r->LocalRotation() : r->Rotation(); },
        [r, local, from, to](float k) {
            Quat q = k == 1.0f ? to : Quat::SlerpUnclamped(*from, to, k);
            local ? r->SetLocalRotation(q) : r->SetRotation(q);
        });
}

bool CheckHooks(bool ok, const char* maker) {
    if (!ok) log::Error(std::string("tween::") + maker + " needs both a getter and a setter; no tween made");
    return ok;
}
}  // namespace

namespace tween {

Tween Move(Transform& t, Vec3 world, float seconds) { return PositionTween(t, world, seconds); }
Tween LocalMove(Transform& t, Vec3 local, float seconds) { return LocalPositionTween(t, local, seconds); }
Tween LocalMoveX(Transform& t, float x, float seconds) {
    return AxisTween(t, &Transform::LocalPosition, &Transform::SetLocalPosition, &Vec3::x, x, seconds);
}
Tween LocalMoveY(Transform& t, float y, float seconds) {
    return AxisTween(t, &Transform::LocalPosition, &Transform::SetLocalPosition, &Vec3::y, y, seconds);
}
Tween LocalMoveZ(Transform& t, float z, float seconds) {
    return AxisTween(t, &Transform::LocalPosition, &Transform::SetLocalPosition, &Vec3::z, z, seconds);
}

Tween MoveBy(Transform& t, Vec3 worldOffset, float seconds) {
    Ref<Transform> r(&t);
    auto from = std::make_shared<Vec3>();
    return MakeTween(
        t.engine(), &t, seconds, [r, from] { *from = r->Position(); },
        [r, from, worldOffset](float k) { r->SetPosition(Mix(*from, *from + worldOffset, k)); });
}

Tween LocalMoveBy(Transform& t, Vec3 localOffset, float seconds) {
    Ref<Transform> r(&t);
    auto from = std::make_shared<Vec3>();
    return MakeTween(
        t.engine(), &t, seconds, [r, from] { *from = r->LocalPosition(); },
        [r, from, localOffset](float k) { r->SetLocalPosition(Mix(*from, *from + localOffset, k)); });
}

Tween Rotate(Transform& t, Vec3 worldEuler, float seconds) { return EulerTween(t, false, worldEuler, seconds); }
Tween LocalRotate(Transform& t, Vec3 localEuler, float seconds) { return EulerTween(t, true, localEuler, seconds); }
Tween RotateTo(Transform& t, Quat world, float seconds) { return SlerpTween(t, false, world, seconds); }
Tween LocalRotateTo(Transform& t, Quat local, float seconds) { return SlerpTween(t, true, local, seconds); }

Tween RotateBy(Transform& t, Vec3 axis, float degrees, float seconds, Space space) {
    Ref<Transform> r(&t);
    auto turned = std::make_shared<float>(0.0f);  // eased progress already applied
    // Deltas instead of absolute rotations: whatever else turns the transform meanwhile
    // (another RotateBy, a drag) is kept, and the deltas still add up to `degrees`.
    return MakeTween(
        t.engine(), &t, seconds, [turned] { *turned = 0; },
        [r, turned, axis, degrees, space](float k) {
            float step = (k - *turned) * degrees;
            *turned = k;
            r->Rotate(axis, step, space);
        });
}

Tween Scale(Transform& t, float s, float seconds) { return Scale(t, Vec3{s, s, s}, seconds); }
Tween Scale(Transform& t, Vec3 s, float seconds) {
    Ref<Transform> r(&t);
    return ValueTween<Vec3>(
        t.engine(), &t, [r] { return r->LocalScale(); }, [r](Vec3 v) { r->SetLocalScale(v); }, s, seconds);
}
Tween ScaleX(Transform& t, float x, float seconds) {
    return AxisTween(t, &Transform::LocalScale, &Transform::SetLocalScale, &Vec3::x, x, seconds);
}
Tween ScaleY(Transform& t, float y, float seconds) {
    return AxisTween(t, &Transform::LocalScale, &Transform::SetLocalScale, &Vec3::y, y, seconds);
}
Tween ScaleZ(Transform& t, float z, float seconds) {
    return AxisTween(t, &Transform::LocalScale, &Transform::SetLocalScale, &Vec3::z, z, seconds);
}

Tween Float(std::function<float()> get, std::function<void(float)> set, float to, float seconds,
            const Object* target) {
    if (!CheckHooks(get && set, "Float")) return {};
    return ValueTween<float>(Engine::Get(), target, std::move(get), std::move(set), to, seconds);
}

Tween Int(std::function<int()> get, std::function<void(int)> set, int to, float seconds, const Object* target) {
    if (!CheckHooks(get && set, "Int")) return {};
    auto from = std::make_shared<int>();
    return MakeTween(
        Engine::Get(), target, seconds, [get = std::move(get), from] { *from = get(); },
        [set = std::move(set), from, to](float k) {
            set(k == 1.0f ? to : static_cast<int>(std::lround(*from + (static_cast<double>(to) - *from) * k)));
        });
}

Tween ColorTo(std::function<Color()> get, std::function<void(Color)> set, Color to, float seconds,
              const Object* target) {
    if (!CheckHooks(get && set, "ColorTo")) return {};
    return ValueTween<Color>(Engine::Get(), target, std::move(get), std::move(set), to, seconds);
}

Tween Vec2To(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float seconds, const Object* target) {
    if (!CheckHooks(get && set, "Vec2To")) return {};
    return ValueTween<Vec2>(Engine::Get(), target, std::move(get), std::move(set), to, seconds);
}

TweenSequence NewSequence() { return hoist::NewSequence(Engine::Get()); }

void Kill(const Object& target, bool complete) {
    if (Engine* engine = Engine::Current())
        if (auto* service = engine->FindService<TweenService>()) service->Kill(target, complete);
}

int Count(const Object& target) {
    Engine* engine = Engine::Current();
    auto* service = engine ? engine->FindService<TweenService>() : nullptr;
    return service ? service->Count(target) : 0;
}

}  // namespace tween
}  // namespace hoist
