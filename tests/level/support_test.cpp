// Nothing in a level floats, and its characters stay on their feet and out of the bars.
//
// Held up: every level is loaded and left alone for two seconds (its menu), and every replay
// is played to its end and four seconds on (the level settled after its win or loss); then
// every shown mesh of the level must be held up, by one of:
//   - the ground: its bounds reach down to y = 0, the floor every level is built on;
//   - touch: its bounds come within 5 cm of a mesh that is held (it stands on it, leans on it
//     or hangs under it);
//   - the physics: it moves with a dynamic body at rest (something under it holds it);
//   - a rope from a held object (the rope's hang point) or a fixed joint to a held body;
//   - the list of exceptions below: effects that end, and what hangs from out of the picture.
// What a running animator moves (a cheering bystander, a circling shark) is let off: the
// animation lifts it off the ground and puts it back. A character (PlayerControl) is judged by
// its feet, its own origin: they stand on the ground or on a held mesh, or it rides the load.
// Not judged: the control desk (drawn by its own camera) and what a camera carries, and the
// marks of the level's guides (the goal, the height marker, the crane markers): the
// see-through or SuckerPos meshes under them, which mark places in the air or on the ground.
// A mesh held by none of these is reported with the file, its path and its bounds.
// "Near" and "touch" allow 8 cm: the characters' bodies stand 6 cm above their feet.
//
// On their feet: on every frame of every replay, until the level is lost, every character
// stands within 35 degrees of upright (of the load's upright while it rides the load); one the
// level drops as a body may fall over only on the way to losing the level. While
// the level moves them (the put-down sequences), characters do not pass through the bars of
// the load (its solid parts 40 cm tall or more, higher than their knees: the posts of a frame)
// by more than 2 cm.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "level/crane_control.h"
#include "level/game_manager.h"
#include "level/option_floor.h"
#include "level/rope_rig.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/physics/rope.h"
#include "platform/render/render.h"
#include "platform/render/render_mesh.h"
#include "props/player_control.h"
#include "tests/support/level_replays.h"

namespace hoist::test {
namespace {

constexpr float kTouch = 0.08f;       // units: bounds this near touch
constexpr float kGround = 0.08f;      // units above y = 0 that still reach the ground
constexpr float kAtRest = 0.1f;       // units per second: a dynamic body this slow is at rest
constexpr float kUpright = 35;        // degrees a character may lean
constexpr float kThroughBars = 0.02f; // units a character may sink into a solid part of the load
constexpr float kKnee = 0.25f;        // units above its feet: a part of the load lower than this is floor
constexpr float kBar = 0.4f;          // units: a part of the load this tall is a bar, lower ones plates

// What need not stand on anything, by scene ("" for every level) and the path of an object
// whose meshes (its own and its children's) are let off. An effect is not judged at all; what
// hangs from out of the picture holds what touches it.
struct Exception {
    const char* scene;
    const char* path;
    enum Kind { Effect, HeldFromAbove } kind;
    const char* why;
};
const Exception kExceptions[] = {
    {"", "/Rig/Hang/Cables", Exception::HeldFromAbove, "the rope beam's cables run up out of the picture to a crane"},
};

struct Bounds {
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    void Add(Vec3 p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    bool Near(const Bounds& o, float gap) const {
        return lo.x <= o.hi.x + gap && o.lo.x <= hi.x + gap && lo.y <= o.hi.y + gap && o.lo.y <= hi.y + gap &&
               lo.z <= o.hi.z + gap && o.lo.z <= hi.z + gap;
    }
    std::string Text() const {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "x %.2f..%.2f, y %.2f..%.2f, z %.2f..%.2f", lo.x, hi.x, lo.y, hi.y, lo.z, hi.z);
        return buffer;
    }
};

Bounds WorldBounds(const MeshRenderer& r) {
    Bounds b;
    const Vec3 lo = r.mesh->boundsMin, hi = r.mesh->boundsMax;
    for (int i = 0; i < 8; ++i) b.Add(r.transform().TransformPoint({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}));
    return b;
}

bool Under(const Transform& t, const Transform& root) {
    for (const Transform* p = &t; p; p = p->Parent())
        if (p == &root) return true;
    return false;
}

/// The nearest body above (or on) `t`, the one it moves with.
Rigidbody* BodyOf(const Transform& t) {
    for (const Transform* p = &t; p; p = p->Parent())
        if (auto* body = p->gameObject().GetComponent<Rigidbody>(); body && body->IsActiveAndEnabled()) return body;
    return nullptr;
}

/// How deep `capsule` reaches into `box` (0 when they are apart, or when the box is a plate or a
/// floor under the capsule's knee), from points along its axis.
float Sinks(const CapsuleCollider& capsule, const BoxCollider& box) {
    const Transform& ct = capsule.transform();
    const Vec3 s = ct.LossyScale();
    const float radius = capsule.radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    const Vec3 axis = capsule.direction == CapsuleDirection::X   ? Vec3{1, 0, 0}
                      : capsule.direction == CapsuleDirection::Y ? Vec3{0, 1, 0}
                                                                 : Vec3{0, 0, 1};
    const float half = std::max(0.0f, capsule.height * 0.5f - capsule.radius);
    const Vec3 a = ct.TransformPoint(capsule.center - axis * half), b = ct.TransformPoint(capsule.center + axis * half);
    const Transform& bt = box.transform();
    const Vec3 lo = box.center - box.size * 0.5f, hi = box.center + box.size * 0.5f;
    float top = -1e30f;
    for (int i = 0; i < 8; ++i) top = std::max(top, bt.TransformPoint({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}).y);
    if (box.size.y * std::fabs(bt.LossyScale().y) < kBar || top < std::min(a.y, b.y) - radius + kKnee) return 0;
    float deepest = 0;
    for (int i = 0; i <= 8; ++i) {
        const Vec3 p = a + (b - a) * (static_cast<float>(i) / 8);
        const Vec3 local = bt.InverseTransformPoint(p);
        const Vec3 nearest{std::clamp(local.x, lo.x, hi.x), std::clamp(local.y, lo.y, hi.y), std::clamp(local.z, lo.z, hi.z)};
        deepest = std::max(deepest, radius - Vec3::Distance(bt.TransformPoint(nearest), p));
    }
    return deepest;
}

class HeldUp : public LevelReplayTest {
protected:
    struct Piece {
        const Transform* object;  // the mesh's, or a character's
        Bounds bounds;            // the mesh's bounds, or the point it is judged by
        bool held = false;
        bool point = false;       // judged by a point (feet, pivot): holds nothing up itself
    };

    /// The exceptions of `scene` whose object is there.
    std::vector<std::pair<const Exception*, Transform*>> Exceptions(const std::string& scene) {
        std::vector<std::pair<const Exception*, Transform*>> out;
        for (const Exception& e : kExceptions)
            if (e.scene == std::string() || e.scene == scene)
                if (GameObject* o = engine->FindByPath(e.path)) out.emplace_back(&e, &o->transform());
        return out;
    }

    /// Lines naming every shown mesh of the level that nothing holds up, `when` saying at what
    /// moment.
    std::vector<std::string> Floating(const std::string& scene, const std::string& when) {
        const auto exceptions = Exceptions(scene);
        GameManager* gm = GameManager::Instance();
        std::vector<const Transform*> guides;
        if (gm)
            for (const Ref<Transform>* guide : {&gm->moveTarPosTrans, &gm->trans_xiPan_pos, &gm->tarPos_1, &gm->tarPos_2})
                if (*guide) guides.push_back(guide->get());
        if (StepExpand* expand = StepExpand::Instance())
            for (const Ref<Transform>* guide : {&expand->tar_1, &expand->tar_2})
                if (*guide) guides.push_back(guide->get());
        const Transform* load = gm && gm->car_rigi ? &gm->car_rigi->transform() : nullptr;
        auto atRest = [](const Transform& t) {
            Rigidbody* body = BodyOf(t);
            return body && !body->isKinematic && body->useGravity && body->Velocity().Length() < kAtRest;
        };
        std::vector<Piece> pieces;
        for (const auto& root : engine->ActiveScene().Roots()) {
            for (PlayerControl* character : root->GetComponentsInChildren<PlayerControl>()) {
                if (!character->IsActiveAndEnabled()) continue;
                // Standing, by its feet; let go as a body (it may lie), by its meshes.
                const auto* body = character->gameObject().GetComponent<Rigidbody>();
                Piece p{&character->transform(), {}, false, true};
                p.bounds.Add(character->transform().Position());
                if (body && !body->isKinematic)
                    for (const MeshRenderer* r : character->gameObject().GetComponentsInChildren<MeshRenderer>())
                        if (r->mesh) {
                            const Bounds b = WorldBounds(*r);
                            p.bounds.Add(b.lo), p.bounds.Add(b.hi);
                        }
                p.held = p.bounds.lo.y <= kGround || atRest(character->transform());
                pieces.push_back(p);
            }

            for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>()) {
                if (!r->IsActiveAndEnabled() || !r->mesh) continue;
                bool skip = false, above = false;
                const bool mark = r->gameObject().GetComponent<SuckerPos>() ||
                                  (!r->SharedMaterials().empty() && r->SharedMaterials()[0] && r->SharedMaterials()[0]->transparent);
                for (const Transform* t = &r->transform(); t && !skip; t = t->Parent()) {
                    const Animator* animator = t->gameObject().GetComponent<Animator>();
                    skip = t->gameObject().GetComponent<OptionFloor>() || t->gameObject().GetComponent<Camera>() ||
                           t->gameObject().GetComponent<PlayerControl>() || (animator && animator->IsActiveAndEnabled()) ||
                           (mark && std::find(guides.begin(), guides.end(), t) != guides.end());
                }
                for (const auto& [e, t] : exceptions)
                    if (Under(r->transform(), *t)) (e->kind == Exception::Effect ? skip : above) = true;
                if (skip) continue;
                Piece p{&r->transform(), WorldBounds(*r)};
                p.held = above || p.bounds.lo.y <= kGround || atRest(r->transform());
                pieces.push_back(p);
            }
        }
        // Ropes and joints: what they hold, by the object whose meshes hang on them.
        struct Link {
            const Transform* from;  // held up by this ...
            const Transform* to;    // ... this is held
        };
        std::vector<Link> links;
        for (const auto& root : engine->ActiveScene().Roots()) {
            for (SimRope* rope : root->GetComponentsInChildren<SimRope>())
                if (rope->IsActiveAndEnabled() && rope->attachedTo)
                    links.push_back({rope->hangPoint ? rope->hangPoint.get() : &rope->transform(), rope->attachedTo.get()});
            for (FixedJoint* joint : root->GetComponentsInChildren<FixedJoint>())
                if (joint->IsHolding() && joint->connectedBody) {
                    links.push_back({&joint->connectedBody->transform(), &joint->transform()});
                    links.push_back({&joint->transform(), &joint->connectedBody->transform()});
                }
        }
        auto heldAt = [&](const Transform& t) {
            const Vec3 p = t.Position();
            Bounds point;
            point.Add(p);
            for (const Piece& q : pieces)
                if (q.held && !q.point && (Under(*q.object, t) || q.bounds.Near(point, kTouch))) return true;
            return false;
        };
        for (bool grew = true; grew;) {
            grew = false;
            for (Piece& p : pieces) {
                if (p.held) continue;
                for (const Piece& q : pieces)
                    if (q.held && !q.point && p.bounds.Near(q.bounds, kTouch)) {
                        p.held = grew = true;
                        break;
                    }
                if (!p.held && p.point && load && Under(*p.object, *load) && heldAt(*load)) p.held = grew = true;
                if (p.held) continue;
                for (const Link& link : links)
                    if (Under(*p.object, *link.to) && heldAt(*link.from)) {
                        p.held = grew = true;
                        break;
                    }
            }
        }
        // One line per group of touching meshes left floating.
        std::vector<std::string> out;
        std::vector<bool> told(pieces.size(), false);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].held || told[i]) continue;
            std::vector<std::size_t> group{i};
            told[i] = true;
            for (std::size_t g = 0; g < group.size(); ++g)
                for (std::size_t j = 0; j < pieces.size(); ++j)
                    if (!pieces[j].held && !told[j] && pieces[group[g]].bounds.Near(pieces[j].bounds, kTouch))
                        told[j] = true, group.push_back(j);
            std::string line = "Scenes/" + scene + ".json: " + pieces[i].object->gameObject().Path();
            if (group.size() > 1) line += " (and " + std::to_string(group.size() - 1) + " mesh(es) touching it)";
            line += pieces[i].point ? "'s feet stand on nothing " : " stands on nothing and hangs from nothing ";
            line += when + " (" + pieces[i].bounds.Text() + ")";
            out.push_back(line);
        }
        return out;
    }
};

class HeldUpAtTheMenu : public HeldUp, public ::testing::WithParamInterface<std::string> {};

TEST_P(HeldUpAtTheMenu, EveryMeshStandsOrHangsOnSomething) {
    MakeEngine();
    if (GetParam().rfind("Bonus_", 0) == 0) engine->prefs().SetInt(StringManager::BonusState, 1);
    LoadNow(GetParam());
    Seconds(2);
    for (const std::string& line : Floating(GetParam(), "at the level's menu")) ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, HeldUpAtTheMenu, ::testing::ValuesIn(LevelScenes()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

class HeldUpAfterTheReplay : public HeldUp, public ::testing::WithParamInterface<LevelReplay> {};

TEST_P(HeldUpAfterTheReplay, EveryMeshStandsOrHangsOnSomethingAndTheCharactersStandUpright) {
    const LevelReplay& replay = GetParam();
    std::vector<std::string> errors;
    const InputScript* script = StartReplay(replay, errors);
    ASSERT_TRUE(script) << ::testing::PrintToString(errors);
    const std::string file = "Scenes/" + replay.scene + ".json: ";
    std::set<std::string> fallen, through;  // characters reported already
    std::vector<std::string> droppedAndFallen;   // reports that stand unless the level is lost
    const long long last = script->LastFrame() + 240;
    for (long long f = 0; f < last && errors.empty(); ++f) {
        engine->Step(1.0f / 60.0f);
        GameManager* gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        if (gm->GameState() == GameManager::StateType::Failed) continue;  // a lost level may knock them down
        for (const auto& root : engine->ActiveScene().Roots())
            for (PlayerControl* character : root->GetComponentsInChildren<PlayerControl>()) {
                const std::string path = character->gameObject().Path();
                const Transform* load = gm->car_rigi ? &gm->car_rigi->transform() : nullptr;
                const Vec3 upright = load && Under(character->transform(), *load) ? load->Up() : Vec3::Up();
                const float lean =
                    std::acos(std::clamp(Vec3::Dot(character->transform().Up(), upright), -1.0f, 1.0f)) * 57.29578f;
                if (lean > kUpright && fallen.insert(path).second) {
                    const std::string line = file + path + " lies " + std::to_string(int(lean)) +
                                             " degrees off upright at frame " + std::to_string(engine->time().frameCount) +
                                             " of " + replay.file.filename().string() + " (" + EnumName(gm->GameState()) + ")";
                    const auto* body = character->gameObject().GetComponent<Rigidbody>();
                    if (body && !body->isKinematic)
                        droppedAndFallen.push_back(line);
                    else
                        ADD_FAILURE() << line;
                }
                const auto* capsule = character->gameObject().GetComponent<CapsuleCollider>();
                const GameManager::StateType state = gm->GameState();
                const bool moved = state == GameManager::StateType::PutDown ||
                                   state == GameManager::StateType::JustCompetePutDown_1 ||
                                   state == GameManager::StateType::JustCompetePutDown;
                if (!capsule || !gm->car_rigi || !moved) continue;
                for (BoxCollider* bar : gm->car_rigi->gameObject().GetComponentsInChildren<BoxCollider>()) {
                    if (!bar->IsActiveAndEnabled() || bar->isTrigger) continue;
                    const float depth = Sinks(*capsule, *bar);
                    if (depth > kThroughBars && through.insert(path + bar->gameObject().Path()).second)
                        ADD_FAILURE() << file << path << " passes " << depth << " units into " << bar->gameObject().Path()
                                      << " at frame " << engine->time().frameCount << " of "
                                      << replay.file.filename().string() << " ("
                                      << EnumName(gm->GameState()) << ")";
                }
            }
    }
    ASSERT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    if (GameManager::Instance()->GameState() != GameManager::StateType::Failed)
        for (const std::string& line : droppedAndFallen) ADD_FAILURE() << line;
    for (const std::string& line : Floating(replay.scene, "once " + replay.file.filename().string() + " has played"))
        ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(EveryReplay, HeldUpAfterTheReplay, ::testing::ValuesIn(LevelReplays()), LevelReplayName);

}  // namespace
}  // namespace hoist::test
