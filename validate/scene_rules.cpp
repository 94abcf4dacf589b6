/*
 * Checks one built scene against the level rules and appends what it finds to the caller's list.
 * CheckScene first runs the tag and rope-bound checks, which apply to any scene, then goes on only
 * if the scene has a GameManager or a level's name. It flattens the object tree into a Level, a
 * view holding the first controller, floor, camera and the layer numbers, and hands that view to
 * the check of each row of kSceneRules. The rules read the view and share no other state, so they
 * could run in any order; table order only sets the order of the findings. The scene and its
 * engine must outlive the call, since Level holds plain pointers into them.
 */
#include "validate/scene_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

#include "level/crane_control.h"
#include "level/game_manager.h"
#include "level/level_list_rules.h"
#include "level/level_triggers.h"
#include "level/option_floor.h"
#include "level/rope_rig.h"
#include "level/wind.h"
#include "validate/rule_output.h"
#include "profile/scene_names.h"
#include "props/director_control.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/physics/rope.h"
#include "platform/anim/animator.h"
#include "platform/physics/ragdoll.h"
#include "props/activation_behaviours.h"
#include "props/director_control.h"
#include "props/level_effects.h"
#include "props/player_control.h"
#include "props/puppet_help.h"
#include "props/success_response.h"

// Sections: [SECTION] What the rules see, [SECTION] Helpers, [SECTION] Project-wide rules,
//           [SECTION] Common checklist, [SECTION] Option floor, [SECTION] Rope levels,
//           [SECTION] Crane and Plane levels, [SECTION] Optional components, [SECTION] Rule table.

namespace hoist::validate {
namespace {

using ToolType = GameManager::ToolType;

// Pick rays of the level input are this long (world units).
constexpr float kRayLength = 100;

// [SECTION] What the rules see

/// A level scene with the parts most rules look at found once.
struct Level {
    // As the first member without a default it takes the single value in Level{scene}; the other
    // members keep their defaults until CheckScene fills them.
    const BuiltScene& scene;
    // These are borrowed pointers. Inactive objects are in the list too, so a rule that cares
    // about that must ask ActiveInFile itself.
    std::vector<GameObject*> objects;  // every object of the file, depth first, file order
    // Stays null in a scene that counts as a level by its name alone, and the rules still run
    // then. A rule must test it, or first test for a level kind other than Default.
    GameManager* gm = nullptr;         // the first GameManager (V20 reports extra ones)
    OptionFloor* floor = nullptr;
    Camera* mainCamera = nullptr;
    // A layer the project does not define stays at -1. Rules test for 0 or more before they use a
    // number, so a missing layer skips the layer check instead of blaming every object.
    int layerSucker = -1, layerSuckerPos = -1, layerBg = -1, layerOptionFloor = -1;

    // Without a controller the kind is Default, which makes the three tests below false. Rules
    // such as RuleCraneRope and RulePlane rely on this: once past their kind test they use gm
    // without a null test.
    ToolType Kind() const { return gm ? gm->levelType : ToolType::Default; }
    bool RopeLevel() const { return Kind() == ToolType::XiPan || Kind() == ToolType::GouZi; }
    bool CraneLayout() const {
        return Kind() == ToolType::KuangZi || Kind() == ToolType::JiaZi || Kind() == ToolType::Plane;
    }
    // Plane is in this group and in CraneLayout as well, so such a level must pass both the tool
    // and target rules and the crane desk rules.
    bool ToolsAndTargets() const { return RopeLevel() || Kind() == ToolType::Plane; }
};

// [SECTION] Helpers

void Collect(GameObject& object, std::vector<GameObject*>& out) {
    // The object goes in before its children, so a list collected from a single root starts with
    // that root. RuleMagnet counts on this when it skips entry 0.
    out.push_back(&object);
    for (int i = 0; i < object.transform().ChildCount(); ++i)
        Collect(object.transform().GetChild(i)->gameObject(), out);
}

/// Active as the file stands: its own flag and every parent's are on. (Nothing built without
/// hooks is active in the hierarchy, so the engine's own answer is always false here.)
bool ActiveInFile(const GameObject& object) {
    // The walk starts at the object itself and ends past the root. An object with its own flag on
    // still counts as inactive when a grandparent is switched off.
    for (const Transform* t = &object.transform(); t; t = t->Parent())
        if (!t->gameObject().ActiveSelf()) return false;
    return true;
}

// A null component gives "/", the same path that scene-wide findings use, so a rule can report on
// a missing part without a test of its own.
std::string PathOf(const Component* c) { return c ? c->gameObject().Path() : std::string("/"); }
std::string PathOf(const Transform* t) { return t ? t->gameObject().Path() : std::string("/"); }

/// A length or angle for a message: two decimals at most ("20", "12.5", "0.33").
std::string Num(float v) {
    // The text goes into messages only. Rules compare the unrounded float, so a distance of
    // 100.004 breaks the limit of 100 although it prints as 100.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    std::string s = buffer;
    while (s.back() == '0') s.pop_back();
    // The dot has stopped the loop above, so zeros before it survive: 100.00 shrinks to "100." and
    // then to "100", while 12.50 ends as "12.5" with no dot to remove.
    if (s.back() == '.') s.pop_back();
    return s;
}

// Together with Item this builds the path of a list entry: Field("GameManager",
// Item("suckerTransList", 2)) gives "GameManager.suckerTransList[2]". Indices count from 0.
std::string Field(const char* component, const std::string& field) { return std::string(component) + "." + field; }
std::string Item(const char* list, std::size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

/// A collider on `object` itself whose object sits on `layer`.
bool HasOwnColliderOnLayer(const GameObject& object, int layer) {
    // Both conditions concern the same object. A collider on a child does not help, even when the
    // child is on the right layer.
    return object.Layer() == layer && object.GetComponent<Collider>() != nullptr;
}

/// A collider on layer `layer` that moves with the body on `object`: on the object or on a
/// descendant without a body of its own (ray hits on those report the body's transform).
bool HasBodyColliderOnLayer(const GameObject& object, int layer) {
    // A match on the object itself ends the search; otherwise each child is asked in the same way,
    // to any depth.
    if (HasOwnColliderOnLayer(object, layer)) return true;
    for (int i = 0; i < object.transform().ChildCount(); ++i) {
        const GameObject& child = object.transform().GetChild(i)->gameObject();
        // A child with its own body is skipped with its whole subtree, because colliders below it
        // belong to that body. A tool whose only "Sucker" collider hangs under a nested Rigidbody
        // therefore fails V31.
        if (child.GetComponent<Rigidbody>()) continue;
        if (HasBodyColliderOnLayer(child, layer)) return true;
    }
    return false;
}

// Asks the scene's own engine, the one the layer numbers in Level came from, so name and number
// agree.
std::string LayerName(const Level& level, int layer) { return level.scene.engine->LayerName(layer); }

/// Size of the tilt about one axis: an Euler angle in [0, 360) folded into [0, 180].
float Fold(float degrees) { return degrees <= 180 ? degrees : 360 - degrees; }

/// The load's tilt as the balance judgement measures it (degrees).
float Tilt(const Transform& load) {
    // Rotation about y is left out, since turning on the spot does not unbalance the load. The
    // other two angles are averaged: x = 10 and z = 350 fold to 10 and 10 and give 10, while x =
    // 20 and z = 0 also give 10, so a tilt about one axis counts half.
    Vec3 e = load.EulerAngles();
    return (Fold(e.x) + Fold(e.z)) * 0.5f;
}

/// Nearest distance from `point` to a collider's solid (boxes exactly, other kinds from their
/// object's position), for reach checks.
float DistanceToCollider(const Collider& collider, Vec3 point) {
    const Transform& t = collider.transform();
    if (const auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
        // The work is done in the box's own space, where its faces line up with the axes and
        // clamping each coordinate gives the nearest point. With size 2 around the origin and a
        // point at x = 5, the clamp gives x = 1.
        Vec3 local = t.InverseTransformPoint(point);
        Vec3 half = box->size * 0.5f;
        Vec3 nearest = {std::clamp(local.x, box->center.x - half.x, box->center.x + half.x),
                        std::clamp(local.y, box->center.y - half.y, box->center.y + half.y),
                        std::clamp(local.z, box->center.z - half.z, box->center.z + half.z)};
        // The nearest point goes back to world space before measuring, so the distance is in world
        // units even if the object is scaled. A point inside the box is its own nearest point and
        // gives 0.
        return Vec3::Distance(t.TransformPoint(nearest), point);
    }
    // For other shapes this is the distance to the object's origin, which may be more or less than
    // the distance to its surface.
    return Vec3::Distance(t.Position(), point);
}

/// Whether the ray from `from` through `through` meets the box collider (slab test in the box's
/// local space, any distance along the ray).
bool RayMeetsBox(const BoxCollider& box, Vec3 from, Vec3 through) {
    const Transform& t = box.transform();
    Vec3 o = t.InverseTransformPoint(from);
    // The direction is not normalised: parameter 0 is `from` and parameter 1 is `through`. Both
    // ends are transformed as points, so the box's position, rotation and scale are already taken
    // into account.
    Vec3 d = t.InverseTransformPoint(through) - o;
    Vec3 lo = box.center - box.size * 0.5f, hi = box.center + box.size * 0.5f;
    // The range of the ray still inside the slabs seen so far. Starting at 0 drops boxes behind
    // the origin, and the huge upper end lets a box beyond `through` count.
    float tMin = 0, tMax = 1e30f;
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
    for (int a = 0; a < 3; ++a) {
        // The ray runs parallel to this pair of faces. It never crosses them, so it misses if it
        // starts outside and is not limited by this axis if it starts between them. This also
        // keeps the division below away from zero.
        if (std::fabs(ds[a]) < 1e-9f) {
            if (os[a] < los[a] || os[a] > his[a]) return false;
            continue;
        }
        // Where the ray crosses the two faces. With faces at -1 and 1, origin -5 and direction 4
        // the values are 1 and 1.5, so the ray is in this slab from 1 to 1.5.
        float t1 = (los[a] - os[a]) / ds[a], t2 = (his[a] - os[a]) / ds[a];
        // With a negative direction the far face comes out first, so the pair is put in order
        // before it narrows the range.
        if (t1 > t2) std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        // The ray leaves one slab before it enters another, so no point of it is inside all three.
        if (tMin > tMax) return false;
    }
    return true;
}

// Keeps the order of level.objects, so element 0 is the first one in the file; several rules treat
// that one as the real one and report the rest. Components on inactive objects are included. The
// scene is walked again on each call.
template <class T>
std::vector<T*> AllOf(const Level& level) {
    std::vector<T*> out;
    for (GameObject* o : level.objects)
        for (T* c : o->GetComponents<T>()) out.push_back(c);
    return out;
}

/// The findings of rule `id` in the level controller's own list checks (level_list_rules.h).
void ReportLevelLists(const Level& level, int id, RuleOut& out) {
    // Without a controller there are no lists to check, and V20 already reports that it is
    // missing. The floor may still be null when it is passed on.
    if (!level.gm) return;
    for (LevelListFinding& f : CheckLevelLists(*level.gm, level.floor, id))
        out.Report(std::move(f.path), std::move(f.field), std::move(f.message));
}

// [SECTION] Project-wide rules

// V01 (level part): the main camera is found by its tag.
void RuleMainCameraTag(const Level& level, RuleOut& out) {
    // CheckScene also leaves this null when the tagged object is switched off, directly or through
    // a parent, or carries no Camera.
    if (!level.mainCamera)
        out.Report("/", "tag", "no active object tagged \"MainCamera\" with a Camera: the level has no main camera");
}

// V03: every pick ray is 100 units long.
void RuleRayLength(const Level& level, RuleOut& out) {
    auto check = [&](const Camera* camera, const Transform* target, const std::string& what) {
        // A missing camera or an empty list entry has no distance to measure. Other rules report
        // those, such as V01 for the main camera.
        if (!camera || !target) return;
        float d = Vec3::Distance(camera->transform().Position(), target->Position());
        // Exactly 100 units still passes.
        if (d > kRayLength)
            out.Report(PathOf(target), "position",
                       what + " is " + Num(d) + " units from " + PathOf(camera) +
                           "; pick rays reach 100: move it closer");
    };
    // Tools and target points are measured to their origins, not their colliders, and in every
    // level kind where the lists are filled.
    if (level.gm && level.mainCamera) {
        for (const auto& tool : level.gm->suckerTransList) check(level.mainCamera, tool.get(), "the tool");
        for (const auto& point : level.gm->suckerPosTransList) check(level.mainCamera, point.get(), "the target point");
        if (level.layerBg >= 0)
            for (Collider* c : AllOf<Collider>(level))
                if (c->gameObject().Layer() == level.layerBg && !c->isTrigger) {
                    // Measured to the nearest part of a box, so a wide backdrop passes as long as
                    // some of it is within reach.
                    float d = DistanceToCollider(*c, level.mainCamera->transform().Position());
                    if (d > kRayLength)
                        out.Report(PathOf(c), "layer",
                                   "\"Bg\" scenery is " + Num(d) + " units from the main camera; pick rays reach 100");
                }
    }
    // The option floor has a pick camera of its own, so its levers and button are measured from
    // that one and not from the main camera.
    if (level.floor) {
        Camera* optionCamera = nullptr;
        // The floor's camera is found by position, as child 1, the same layout that V26 asks for.
        // With fewer children it stays null and the checks below do nothing.
        if (level.floor->transform().ChildCount() > 1)
            optionCamera = level.floor->transform().GetChild(1)->gameObject().GetComponent<Camera>();
        for (const auto& lever : level.floor->optionSelectTransList) check(optionCamera, lever.get(), "the lever");
        // Limited to crane layouts, because V34 wants the button of a rope level hidden or off the
        // picking layer anyway.
        if (level.CraneLayout()) check(optionCamera, level.floor->buttonTrans.get(), "the put-down button");
    }
}

// [SECTION] Common checklist

// V20: one level controller, one input, one option floor.
void RuleOneOfEach(const Level& level, RuleOut& out) {
    // The types are compared by name, so one loop covers three unrelated classes. The same name
    // serves as the field of the finding.
    for (const char* type : {"GameManager", "InputManager", "OptionFloor"}) {
        std::vector<const GameObject*> holders;
        for (const GameObject* o : level.objects)
            for (const auto& c : o->Components())
                if (c->TypeName() == type) holders.push_back(o);
        if (holders.empty())
            out.Report("/", type, std::string("a level scene needs exactly one ") + type + "; there is none");
        // Starts at 1 because the first holder is the valid one. An object carrying the component
        // twice is in the list twice, so that case is reported too.
        for (std::size_t i = 1; i < holders.size(); ++i)
            out.Report(holders[i]->Path(), type,
                       std::string("second ") + type + " (the first is on " + holders[0]->Path() +
                           "): it stays unregistered; remove it");
    }
}

// V21: the level kind.
void RuleLevelType(const Level& level, RuleOut& out) { ReportLevelLists(level, 21, out); }

// V22: camera poses.
void RuleCameraPoses(const Level& level, RuleOut& out) { ReportLevelLists(level, 22, out); }

// V23: the load.
void RuleLoad(const Level& level, RuleOut& out) {
    const GameManager* gm = level.gm;
    if (!gm) return;
    // The list checks and the test below both report as V23. The kinematic flag can be read only
    // when a load is set, hence the return between them.
    ReportLevelLists(level, 23, out);
    if (!gm->car_rigi) return;
    if (!gm->car_rigi->isKinematic)
        out.Report(PathOf(gm->car_rigi.get()), "Rigidbody.isKinematic",
                   "the load must be kinematic in the scene (it is let go 0.2 s after the option floor rises)");
}

// V24: the ropes.
void RuleRopes(const Level& level, RuleOut& out) {
    const GameManager* gm = level.gm;
    if (!gm) return;
    ReportLevelLists(level, 24, out);
    for (std::size_t i = 0; i < gm->ropeList.size(); ++i) {
        const SimRope* rope = gm->ropeList[i].get();
        // An empty entry has no object to inspect. The number in the messages is the index in
        // ropeList, counted from 0.
        if (!rope) continue;
        // The cursor must be on the rope's own object, as must the Rope component below; children
        // are not searched.
        if (!rope->gameObject().GetComponent<SimRopeCursor>())
            out.Report(PathOf(rope), "SimRopeCursor", "rope " + std::to_string(i) + " has no length cursor (\"wrong null cursor\")");
        if (!rope->gameObject().GetComponent<Rope>())
            out.Report(PathOf(rope), "Rope", "rope " + std::to_string(i) + " has no Rope component (material and blink)");
    }
}

// V25: tutorial pointers.
void RuleTutorial(const Level& level, RuleOut& out) {
    const GameManager* gm = level.gm;
    if (!gm || !gm->isNeedDirect) return;
    // A Plane level needs just this first pointer: it has tools to attach but is not a rope level,
    // so the second test does not apply to it.
    if (level.ToolsAndTargets() && !gm->direct_1)
        out.Report(PathOf(gm), "GameManager.direct_1", "isNeedDirect is on but the attaching pointer is not set");
    if (level.RopeLevel() && !gm->direct_2)
        out.Report(PathOf(gm), "GameManager.direct_2", "isNeedDirect is on but the lever pointer is not set");
    // A pointer that is set must work even where the level kind does not require it. A KuangZi
    // level may leave both empty, but one that is set still needs its DirectorControl.
    for (const GameObject* pointer : {gm->direct_1.get(), gm->direct_2.get()})
        if (pointer && !pointer->GetComponent<DirectorControl>())
            out.Report(pointer->Path(), "DirectorControl", "a guide pointer needs a DirectorControl with point1 and point2");
}

// [SECTION] Option floor

// V26: desk, camera, success effect, result mark.
void RuleFloorLayout(const Level& level, RuleOut& out) {
    const OptionFloor* floor = level.floor;
    if (!floor) return;
    const Transform& self = floor->transform();
    // The other branch takes children 0 and 1 by index, so it may run only when both exist. The
    // result mark at the end does not depend on them and is checked either way.
    if (self.ChildCount() < 2) {
        out.Report(PathOf(floor), "children", "needs child 0 (the desk) and child 1 (the option floor camera); has " +
                                                  std::to_string(self.ChildCount()));
    } else {
        const Transform* desk = self.GetChild(0);
        const Transform* camObject = self.GetChild(1);
        const Camera* camera = camObject->gameObject().GetComponent<Camera>();
        if (!camera) out.Report(PathOf(camObject), "Camera", "child 1 of the option floor must carry its camera");
        else if (level.layerOptionFloor >= 0 && !camera->cullingMask.Contains(level.layerOptionFloor))
            out.Report(PathOf(camObject), "Camera.cullingMask", "the option floor camera must draw the layer \"OptionFloor\"");
        if (camObject->ChildCount() < 1)
            out.Report(PathOf(camObject), "children", "child 0 (the success effect) is missing");
        else if (camObject->GetChild(0)->gameObject().ActiveSelf())
            out.Report(PathOf(camObject->GetChild(0)), "active", "the success effect must be inactive until it is played");
        // An unset part passes here, because V27 and V28 report it. The desk itself is accepted as
        // well as anything below it.
        auto onDesk = [&](const Ref<Transform>& part, const char* field) {
            if (part && !part->IsChildOf(desk) && part.get() != desk)
                out.Report(PathOf(part.get()), Field("OptionFloor", field), "must lie under the desk " + PathOf(desk) + " (child 0)");
        };
        onDesk(floor->transParent_180, "transParent_180");
        onDesk(floor->transParent_360, "transParent_360");
        onDesk(floor->buttonTrans, "buttonTrans");
    }
    // The two marks are told apart by their position under this object, so their order matters as
    // much as their number.
    if (!floor->trans_wrong_right)
        out.Report(PathOf(floor), "OptionFloor.trans_wrong_right", "not set: the right/wrong mark");
    else if (floor->trans_wrong_right->ChildCount() < 2)
        out.Report(PathOf(floor->trans_wrong_right.get()), "children", "needs child 0 (wrong mark) and child 1 (right mark)");
}

// V27: which layout is active; the lever layout's parts.
void RuleFloorLayouts(const Level& level, RuleOut& out) {
    const OptionFloor* floor = level.floor;
    if (!floor || !level.gm) return;
    // Skins replace a lever's parts by child position, so a lever with fewer than two children
    // leaves a skin nothing to replace.
    auto twoParts = [&](const Transform* lever, const std::string& what) {
        if (lever->ChildCount() < 2)
            out.Report(PathOf(lever), "children", what + " needs children 0 and 1 (the parts a skin replaces)");
    };
    if (!floor->transParent_180) {
        out.Report(PathOf(floor), "OptionFloor.transParent_180", "not set: the rope lever layout");
    } else if (floor->transParent_180->ChildCount() < 4) {
        // Four children are needed because the levers are taken by index 1 to 3 below. With fewer,
        // the count alone is reported and the levers are not looked into.
        out.Report(PathOf(floor->transParent_180.get()), "children",
                   "needs child 0 (stand) and children 1-3 (red, yellow, blue levers); has " +
                       std::to_string(floor->transParent_180->ChildCount()));
    } else {
        for (int i = 1; i <= 3; ++i) twoParts(floor->transParent_180->GetChild(i), "lever " + std::to_string(i));
    }
    if (!floor->transParent_360) {
        out.Report(PathOf(floor), "OptionFloor.transParent_360", "not set: the crane lever layout");
        return;
    }
    // The test works in both directions: an inactive layout in a KuangZi level and an active one
    // in a GouZi level are both reported. Parents count, so hiding the group above the layout
    // hides it too.
    bool active = ActiveInFile(floor->transParent_360->gameObject());
    if (active != level.CraneLayout())
        out.Report(PathOf(floor->transParent_360.get()), "active",
                   std::string(active ? "active" : "inactive") + " in a " + EnumName(level.Kind()) +
                       " level; it must be active exactly in KuangZi, JiaZi and Plane levels (skins test it)");
    // The layout's inside matters only where it is used; in other levels it may stay incomplete.
    if (level.CraneLayout()) {
        if (floor->transParent_360->ChildCount() < 2)
            out.Report(PathOf(floor->transParent_360.get()), "children", "needs child 0 (stand) and child 1 (two-axis lever)");
        else
            twoParts(floor->transParent_360->GetChild(1), "the two-axis lever");
    }
}

// V28: levers and button are pickable on "OptionFloor"; the button's skin parts.
void RuleFloorPicking(const Level& level, RuleOut& out) {
    const OptionFloor* floor = level.floor;
    // Without the layer in the project the whole rule is skipped, including its tests of the
    // button's reference and tag.
    if (!floor || level.layerOptionFloor < 0) return;
    for (std::size_t i = 0; i < floor->optionSelectTransList.size(); ++i) {
        const Transform* lever = floor->optionSelectTransList[i].get();
        if (!lever) {
            out.Report(PathOf(floor), Field("OptionFloor", Item("optionSelectTransList", i)), "empty entry");
            continue;
        }
        // The lever's own object is required, unlike for tools in V31, where a collider on a child
        // without its own body will do.
        if (!HasOwnColliderOnLayer(lever->gameObject(), level.layerOptionFloor))
            out.Report(PathOf(lever), "layer", "a lever needs a collider on its own object, on layer \"OptionFloor\" (now \"" +
                                                   LayerName(level, lever->gameObject().Layer()) + "\")");
    }
    const Transform* button = floor->buttonTrans.get();
    if (!button) {
        out.Report(PathOf(floor), "OptionFloor.buttonTrans", "not set: the put-down button");
        return;
    }
    if (!button->gameObject().CompareTag("Btn"))
        out.Report(PathOf(button), "tag", "the put-down button must be tagged \"Btn\" (now \"" + button->gameObject().Tag() + "\")");
    // A rope level keeps its button off the layer on purpose (V34).
    if (!level.RopeLevel() && !HasOwnColliderOnLayer(button->gameObject(), level.layerOptionFloor))
        out.Report(PathOf(button), "layer", "the put-down button needs a collider on layer \"OptionFloor\"");
    // The button itself counts as one of the two children. A button at the scene root has no
    // parent, and the finding then gets the path "/".
    if (!button->Parent() || button->Parent()->ChildCount() < 2)
        out.Report(PathOf(button->Parent()), "children", "the button's parent needs children 0 and 1 (the parts a skin replaces)");
}

// V29: one lever per rope, in rope order.
void RuleLeverPerRope(const Level& level, RuleOut& out) { ReportLevelLists(level, 29, out); }

// [SECTION] Rope levels

// V30: a tool per rope.
void RuleToolPerRope(const Level& level, RuleOut& out) { ReportLevelLists(level, 30, out); }

// V31: what a tool carries.
void RuleTools(const Level& level, RuleOut& out) {
    // Crane levels of the frame and clamp kinds have no tools to attach, so just the rope kinds
    // and Plane are checked.
    if (!level.gm || !level.ToolsAndTargets()) return;
    for (std::size_t i = 0; i < level.gm->suckerTransList.size(); ++i) {
        const Transform* tool = level.gm->suckerTransList[i].get();
        // An empty entry is reported on the controller, as there is no tool object to name, and
        // the remaining entries are still checked.
        if (!tool) {
            out.Report(PathOf(level.gm), Field("GameManager", Item("suckerTransList", i)), "empty entry");
            continue;
        }
        const GameObject& o = tool->gameObject();
        if (!o.GetComponent<Sucker>()) out.Report(o.Path(), "Sucker", "a tool needs the Sucker marker");
        if (!o.GetComponent<Rigidbody>()) out.Report(o.Path(), "Rigidbody", "a tool needs a rigid body");
        if (!o.GetComponent<SimRopeBodyAdapter>()) out.Report(o.Path(), "SimRopeBodyAdapter", "a tool needs the rope's body adapter");
        // Colliders on children count here as long as they move with the tool's body. The marker,
        // body and adapter above must be on the tool itself.
        if (level.layerSucker >= 0 && !HasBodyColliderOnLayer(o, level.layerSucker))
            out.Report(o.Path(), "layer", "a tool needs a collider on layer \"Sucker\" (the grab ray sees only that layer)");
    }
}

// V32: target points.
void RuleTargets(const Level& level, RuleOut& out) {
    const GameManager* gm = level.gm;
    if (!gm || !level.ToolsAndTargets()) return;
    // More points than tools is fine, since a level may offer wrong points as well. Fewer would
    // leave a tool with nowhere to go.
    if (gm->suckerPosTransList.size() < gm->suckerTransList.size())
        out.Report(PathOf(gm), "GameManager.suckerPosTransList",
                   std::to_string(gm->suckerPosTransList.size()) + " target points for " +
                       std::to_string(gm->suckerTransList.size()) + " tools");
    // The first point that has a parent sets the group, and later points are compared with it. If
    // that first point is the misplaced one, the findings land on the others.
    const Transform* group = nullptr;
    for (std::size_t i = 0; i < gm->suckerPosTransList.size(); ++i) {
        const Transform* point = gm->suckerPosTransList[i].get();
        if (!point) {
            out.Report(PathOf(gm), Field("GameManager", Item("suckerPosTransList", i)), "empty entry");
            continue;
        }
        if (!group) group = point->Parent();
        // A point at the scene root has no parent, so the group is still null after the line above
        // and the point is reported. The next point may then set the group.
        if (point->Parent() != group || !group)
            out.Report(PathOf(point), "parent", "target points must all be children of one target group (the first is under " +
                                                    PathOf(group) + ")");
        const GameObject& o = point->gameObject();
        if (!o.GetComponent<SuckerPos>()) out.Report(o.Path(), "SuckerPos", "a target point needs SuckerPos");
        if (!o.GetComponent<MeshRenderer>()) out.Report(o.Path(), "MeshRenderer", "a target point needs a mesh renderer (it blinks)");
        if (level.layerSuckerPos >= 0 && !HasOwnColliderOnLayer(o, level.layerSuckerPos))
            out.Report(o.Path(), "layer", "a target point needs a collider on its own object, on layer \"SuckerPos\"");
    }
}

// V33: the drag ray lands on "Bg" scenery, also around every target point.
void RuleDragArea(const Level& level, RuleOut& out) {
    // Without the layer number there is nothing to compare with, so the rule is skipped instead of
    // reporting missing scenery.
    if (!level.gm || !level.ToolsAndTargets() || level.layerBg < 0) return;
    std::vector<const Collider*> bg;
    for (Collider* c : AllOf<Collider>(level))
        if (c->gameObject().Layer() == level.layerBg && !c->isTrigger) bg.push_back(c);
    // With no scenery at all, each target point would fail for the same reason, so one finding
    // stands for them.
    if (bg.empty()) {
        out.Report("/", "layer", "no solid collider on layer \"Bg\": a dragged tool has nothing to slide over");
        return;
    }
    // Without a main camera there is no eye point for the rays; V01 reports that.
    if (!level.mainCamera) return;
    Vec3 eye = level.mainCamera->transform().Position();
    // Only boxes are traced; a level with other Bg shapes is given the benefit of the doubt.
    for (const auto& point : level.gm->suckerPosTransList) {
        if (!point) continue;
        // One hit is enough. The scenery may lie before or behind the point, since the traced ray
        // has no far end; its reach is V03's concern.
        bool covered = false;
        for (const Collider* c : bg) {
            const auto* box = dynamic_cast<const BoxCollider*>(c);
            if (!box || RayMeetsBox(*box, eye, point->Position())) covered = true;
        }
        if (!covered)
            out.Report(PathOf(point.get()), "position", "the main camera's ray through this target point meets no \"Bg\" collider");
    }
}

// V34: rope levels hide what they do not use.
void RuleRopeLevelFloor(const Level& level, RuleOut& out) {
    const OptionFloor* floor = level.floor;
    if (!floor || !level.gm || !level.RopeLevel()) return;
    // A missing layout is left to V27. Parents count here, so a layout under a switched-off group
    // is reported.
    if (floor->transParent_180 && !ActiveInFile(floor->transParent_180->gameObject()))
        out.Report(PathOf(floor->transParent_180.get()), "active", "the rope lever layout must be active in a rope level");
    // The same minimum as in V27, here so that the lever indices below are valid; V27 reports the
    // shortage.
    if (floor->transParent_180 && floor->transParent_180->ChildCount() >= 4) {
        std::size_t ropes = level.gm->ropeList.size();
        // Children 1 to 3 are the levers, so rope i belongs to child i + 1. With 2 ropes the loop
        // runs once, for i = 2, takes child 3 and names it lever 3. With 3 or more ropes it does
        // not run.
        for (std::size_t i = ropes; i < 3; ++i) {
            const Transform* lever = floor->transParent_180->GetChild(static_cast<int>(i) + 1);
            if (ActiveInFile(lever->gameObject()))
                out.Report(PathOf(lever), "active", "lever " + std::to_string(i + 1) + " has no rope (" + std::to_string(ropes) +
                                                        " ropes): hide it");
        }
    }
    // Either remedy is enough: a hidden button or one off the layer passes, because all the
    // conditions must hold for a finding.
    if (const Transform* button = floor->buttonTrans.get())
        if (ActiveInFile(button->gameObject()) && level.layerOptionFloor >= 0 &&
            HasOwnColliderOnLayer(button->gameObject(), level.layerOptionFloor))
            out.Report(PathOf(button), "active",
                       "the put-down button is pickable in a rope level (a press starts a crane put-down): hide it or move it off \"OptionFloor\"");
}

// V35: the XiPan balance judgement needs a tilted start.
void RuleStartTilt(const Level& level, RuleOut& out) {
    const GameManager* gm = level.gm;
    if (!gm || level.Kind() != ToolType::XiPan || !gm->car_rigi) return;
    // The load is kinematic until after the last tool is attached, so its scene pose is the start.
    float tilt = Tilt(gm->car_rigi->transform());
    // A tilt equal to the limit is reported too. With successParaOffset 5, a load turned 8 degrees
    // about x alone measures 4 and fails, although 8 is more than 5; Tilt averages two axes.
    if (tilt <= gm->successParaOffset)
        out.Report(PathOf(gm->car_rigi.get()), "rotation",
                   "the load starts " + Num(tilt) + " degrees from level, within successParaOffset " +
                       Num(gm->successParaOffset) + ": tilt it further");
}

// V36: start positions, one per tool.
void RuleStartPositions(const Level& level, RuleOut& out) {
    const GameManager* gm = level.gm;
    if (!gm || !gm->isNeedSetSuckerPosInit) return;
    // Too many start positions are reported as well as too few, since only equal counts pair them
    // with the tools.
    if (gm->suckerPosInitBaseTransList.size() != gm->suckerTransList.size())
        out.Report(PathOf(gm), "GameManager.suckerPosInitBaseTransList",
                   std::to_string(gm->suckerPosInitBaseTransList.size()) + " start positions for " +
                       std::to_string(gm->suckerTransList.size()) + " tools (else they are ignored)");
}

// V37: wrong target points and their loose parts.
void RuleWrongPoints(const Level& level, RuleOut& out) {
    const GameManager* gm = level.gm;
    if (!gm) return;
    const std::string where = PathOf(gm);
    // The three lists are read side by side: entry k of each describes the same wrong point. Any
    // difference in length gives this one finding, which shows all three sizes.
    if (gm->trans_wrongList.size() != gm->wrong_index_list.size() || gm->failedRopeLengthList.size() != gm->wrong_index_list.size())
        out.Report(where, "GameManager.wrong_index_list",
                   "trans_wrongList (" + std::to_string(gm->trans_wrongList.size()) + "), wrong_index_list (" +
                       std::to_string(gm->wrong_index_list.size()) + ") and failedRopeLengthList (" +
                       std::to_string(gm->failedRopeLengthList.size()) + ") must have the same length");
    // A second set of parallel lists, checked apart from the first, so both findings can appear
    // together.
    if (gm->other_trans_beDestroyed.size() != gm->wrong_index_list_other.size())
        out.Report(where, "GameManager.wrong_index_list_other",
                   "other_trans_beDestroyed (" + std::to_string(gm->other_trans_beDestroyed.size()) +
                       ") and wrong_index_list_other (" + std::to_string(gm->wrong_index_list_other.size()) +
                       ") must have the same length");
    ReportLevelLists(level, 37, out);
    // Loose parts come back under the load on revive; elsewhere they would jump there.
    const Transform* load = gm->car_rigi ? &gm->car_rigi->transform() : nullptr;
    // Empty entries are passed over, and without a load there is nothing to compare with. The
    // finding is only a warning, below the rule's usual severity.
    auto underLoad = [&](const std::vector<Ref<Transform>>& parts, const char* name) {
        for (std::size_t k = 0; k < parts.size(); ++k)
            if (load && parts[k] && !parts[k]->IsChildOf(load))
                out.Warn(PathOf(parts[k].get()), Field("GameManager", Item(name, k)), "a loose part should be a child of the load " + PathOf(load));
    };
    underLoad(gm->trans_wrongList, "trans_wrongList");
    underLoad(gm->other_trans_beDestroyed, "other_trans_beDestroyed");
}

// V38: the height marker.
void RuleHeightMarker(const Level& level, RuleOut& out) {
    std::vector<TargetXiPanPos*> markers = AllOf<TargetXiPanPos>(level);
    // Extra markers are reported, and the checks below look at the first one alone.
    for (std::size_t i = 1; i < markers.size(); ++i)
        out.Report(PathOf(markers[i]), "TargetXiPanPos", "second height marker (the first is " + PathOf(markers[0]) + ")");
    if (markers.empty()) return;
    const Transform& marker = markers[0]->transform();
    // Only child 0 is searched, at any depth. A SuckerPos on the marker itself or under its other
    // children does not count.
    if (marker.ChildCount() < 1 || marker.GetChild(0)->gameObject().GetComponentsInChildren<SuckerPos>(true).empty())
        out.Report(PathOf(&marker), "children", "the first child of the height marker must hold its SuckerPos markers");
}

// V39: the GouZi goal.
void RuleGoal(const Level& level, RuleOut& out) {
    const GameManager* gm = level.gm;
    if (!gm || level.Kind() != ToolType::GouZi) return;
    if (!gm->moveTarPosTrans) {
        out.Report(PathOf(gm), "GameManager.moveTarPosTrans", "not set: the goal point of a GouZi level");
        return;
    }
    if (!gm->car_rigi) return;
    // A straight distance between the two origins. A start exactly at the offset is reported too,
    // so the load must begin strictly farther away.
    float d = Vec3::Distance(gm->car_rigi->transform().Position(), gm->moveTarPosTrans->Position());
    if (d <= gm->moveToTarPosOffsetPara)
        out.Report(PathOf(gm->moveTarPosTrans.get()), "position",
                   "the load starts " + Num(d) + " units from the goal, within moveToTarPosOffsetPara " +
                       Num(gm->moveToTarPosOffsetPara));
}


// [SECTION] Crane and Plane levels

bool CraneTools(const Level& level) { return level.Kind() == ToolType::KuangZi || level.Kind() == ToolType::JiaZi; }

// The marker's colour may sit on the marker or anywhere below it, on inactive objects as well.
// Shared by the crane, Plane and second-pass rules, so a change here moves all of them.
bool HasMarkerLook(const Transform& marker) {
    return marker.gameObject().GetComponent<SuckerPos>() || !marker.gameObject().GetComponentsInChildren<SuckerPos>(true).empty();
}

/// The four moving parts every crane needs.
void CheckCraneParts(const DiaoCarControl& c, RuleOut& out) {
    // Each field name is paired with a pointer to its reference, so the loop can name exactly the
    // part that is unset. V40 and V59 both use this check.
    const std::pair<const char*, const Ref<Transform>*> parts[] = {
        {"rotateTrans", &c.rotateTrans}, {"trans_stage_1", &c.trans_stage_1}, {"trans_stage_2", &c.trans_stage_2}, {"trans_stage_3", &c.trans_stage_3}};
    for (const auto& [name, ref] : parts)
        if (!*ref) out.Report(PathOf(&c), Field("DiaoCarControl", name), "not set");
}

// V40: one crane truck with its moving parts (a second pass's own crane is V59's).
void RuleCraneTruck(const Level& level, RuleOut& out) {
    // True only for kinds a controller has set, so gm can be used below without a null test.
    if (!level.CraneLayout()) return;
    std::vector<DiaoCarControl*> cranes = AllOf<DiaoCarControl>(level);
    // Cranes of a second pass are taken out before counting. Otherwise a level with two passes
    // would be reported for its second truck, and a lone second-pass crane would pass as the
    // level's own.
    std::erase_if(cranes, [](const DiaoCarControl* c) { return c->isSecondPassCrane; });
    if (cranes.empty()) {
        out.Report(PathOf(level.gm), "GameManager.levelType", "a crane or Plane level needs a DiaoCarControl");
        return;
    }
    for (std::size_t i = 1; i < cranes.size(); ++i)
        out.Report(PathOf(cranes[i]), "DiaoCarControl",
                   "second crane truck (the first is " + PathOf(cranes[0]) +
                       "); a crane for a second pass has isSecondPassCrane and is StepExpand.crane_new");
    // Only the first crane's parts are checked under this rule; further ones are already reported
    // as surplus.
    CheckCraneParts(*cranes[0], out);
}

// V41: the crane's rope comes first.
void RuleCraneRope(const Level& level, RuleOut& out) {
    if (!CraneTools(level)) return;
    // The size is tested before entry 0 is read. An empty first entry is as bad as an empty list,
    // even if a later entry holds a rope.
    if (level.gm->ropeList.empty() || !level.gm->ropeList[0])
        out.Report(PathOf(level.gm), "GameManager.ropeList", "a crane level needs the rope that hangs the load first");
}

// V42: the seat the characters ride in.
void RuleSeat(const Level& level, RuleOut& out) {
    if (!CraneTools(level) && level.Kind() != ToolType::Plane) return;
    // A missing load is passed over here, since this rule concerns only the seat.
    if (level.gm->car_rigi && level.gm->car_rigi->transform().ChildCount() == 0)
        out.Report(PathOf(level.gm->car_rigi.get()), "children", "the load needs a child 0: the seat the characters ride in");
}

// V43: frame colliders the characters must not touch.
void RuleFrameTag(const Level& level, RuleOut& out) {
    if (level.Kind() != ToolType::KuangZi || !level.gm->car_rigi) return;
    const GameObject& load = level.gm->car_rigi->gameObject();
    // Triggers are exempt, as they do not block anything. Tagging the load itself "kuang"
    // satisfies the rule for all colliders below it.
    for (const Collider* c : load.GetComponentsInChildren<Collider>(true))
        if (!c->isTrigger && !c->gameObject().CompareTag("kuang") && !load.CompareTag("kuang")) {
            out.Report(PathOf(c), "tag", "a frame collider should be tagged \"kuang\"");
            // Stops at the first untagged collider, so a frame made of many bars gives one finding
            // and not one per bar.
            return;
        }
}

// V44: both crane markers.
void RuleCraneMarkers(const Level& level, RuleOut& out) {
    if (!CraneTools(level)) return;
    // Both markers go through the same two tests. An unset one is reported on the controller, and
    // one without a SuckerPos on the marker itself.
    const std::pair<const char*, const Ref<Transform>*> markers[] = {{"tarPos_1", &level.gm->tarPos_1}, {"tarPos_2", &level.gm->tarPos_2}};
    for (const auto& [name, ref] : markers) {
        if (!*ref)
            out.Report(PathOf(level.gm), Field("GameManager", name), "not set");
        else if (!HasMarkerLook(**ref))
            out.Report(PathOf(ref->get()), "SuckerPos", std::string(name) + " needs a SuckerPos for its colour");
    }
}

// V45: the carried character.
void RuleCharacter(const Level& level, RuleOut& out) {
    if (!CraneTools(level) && level.Kind() != ToolType::Plane) return;
    const PlayerControl* p = level.gm->playerControl.get();
    if (!p) {
        out.Report(PathOf(level.gm), "GameManager.playerControl", "not set: a crane or Plane level carries a character");
        return;
    }
    const GameObject& o = p->gameObject();
    // The animator may be on a child, such as the character's model. The body and the trigger
    // collider must be on the character's own object.
    if (!o.GetComponentInChildren<Animator>(true)) out.Report(o.Path(), "Animator", "the character needs an animator");
    if (!o.GetComponent<Rigidbody>()) out.Report(o.Path(), "Rigidbody", "the character needs a rigid body");
    const Collider* c = o.GetComponent<Collider>();
    if (!c || !c->isTrigger) out.Report(o.Path(), "Collider", "the character needs a trigger collider");
}

// V46: the walk-out points.
void RuleWalkOut(const Level& level, RuleOut& out) {
    // The walk-out points are optional: leaving the reference unset passes, and only a set one
    // must have both children.
    const Transform* outPoints = level.gm ? level.gm->finalPos_playerOut.get() : nullptr;
    if (outPoints && outPoints->ChildCount() < 2)
        out.Report(PathOf(outPoints), "children", "finalPos_playerOut needs child 0 (first point) and child 1 (final stand)");
}

// V47: the put-down button of crane desks.
void RuleCraneButton(const Level& level, RuleOut& out) {
    if (!level.CraneLayout() || !level.floor) return;
    const Transform* button = level.floor->buttonTrans.get();
    if (!button) {
        out.Report(PathOf(level.floor), "OptionFloor.buttonTrans", "not set: crane desks need the put-down button");
        return;
    }
    // Parents count, so a button under a switched-off group is reported even if its own flag is
    // on.
    if (!ActiveInFile(button->gameObject())) out.Report(PathOf(button), "active", "the put-down button must be active in a crane level");
    if (!button->gameObject().CompareTag("Btn")) out.Report(PathOf(button), "tag", "the put-down button must be tagged \"Btn\"");
}

// V48: the water check.
void RuleWaterCheck(const Level& level, RuleOut& out) {
    if (!level.gm || !level.gm->isNeedCheckInWater) return;
    if (!level.gm->car_rigi || !level.gm->car_rigi->gameObject().GetComponent<HelpCheckIsInGround>())
        out.Report(PathOf(level.gm), "GameManager.isNeedCheckInWater", "the load needs a HelpCheckIsInGround");
    // One trigger collider on any object tagged "Death" is enough. Solid colliders do not count,
    // and the object need not be active.
    bool zone = false;
    for (const GameObject* o : level.objects)
        if (o->CompareTag("Death"))
            for (const Collider* c : o->GetComponents<Collider>()) zone = zone || c->isTrigger;
    if (!zone) out.Report(PathOf(level.gm), "GameManager.isNeedCheckInWater", "no trigger zone tagged \"Death\" in the scene");
}

// V49: the second pass.
void RuleSecondPass(const Level& level, RuleOut& out) {
    std::vector<StepExpand*> passes = AllOf<StepExpand>(level);
    // Surplus passes are reported, and the remaining checks read the first one, as V59 does.
    for (std::size_t i = 1; i < passes.size(); ++i)
        out.Report(PathOf(passes[i]), "StepExpand", "second StepExpand (the first is " + PathOf(passes[0]) + ")");
    // A second pass is optional, so a level without one has nothing more to check.
    if (passes.empty()) return;
    const StepExpand& e = *passes[0];
    const std::pair<const char*, const Ref<Transform>*> markers[] = {{"tar_1", &e.tar_1}, {"tar_2", &e.tar_2}};
    for (const auto& [name, ref] : markers) {
        if (!*ref)
            out.Report(PathOf(&e), Field("StepExpand", name), "not set");
        else if (!HasMarkerLook(**ref))
            out.Report(PathOf(ref->get()), "SuckerPos", std::string(name) + " needs a SuckerPos for its colour");
    }
    if (!e.trans_came_hang) out.Report(PathOf(&e), "StepExpand.trans_came_hang", "not set");
    if (!e.trans_came_balance) out.Report(PathOf(&e), "StepExpand.trans_came_balance", "not set");
    if (!e.playerControl_new) out.Report(PathOf(&e), "StepExpand.playerControl_new", "not set");
}

// V59: a second crane for the second pass, with its own load and rope.
void RuleSecondCrane(const Level& level, RuleOut& out) {
    // Works on the first StepExpand, like V49. The loop below runs even when there is none, so a
    // crane marked for a second pass is reported in a level that has no such pass.
    const std::vector<StepExpand*> passes = AllOf<StepExpand>(level);
    const StepExpand* e = passes.empty() ? nullptr : passes[0];
    for (const DiaoCarControl* c : AllOf<DiaoCarControl>(level))
        if (c->isSecondPassCrane && (!e || e->crane_new.get() != c))
            out.Report(PathOf(c), "DiaoCarControl.isSecondPassCrane",
                       "no StepExpand.crane_new names this crane: nothing would ever steer it");
    // Leaving crane_new unset is normal, as the second pass can do without a crane of its own.
    // Only a load or rope set without it is reported.
    if (!e || !e->crane_new) {
        if (e && (e->load_new || e->rope_new))
            out.Report(PathOf(e), "StepExpand.crane_new", "load_new and rope_new belong to a second crane: set crane_new");
        return;
    }
    const DiaoCarControl& crane = *e->crane_new;
    if (!CraneTools(level)) {
        out.Report(PathOf(e), "StepExpand.crane_new", "a second crane belongs to a frame or clamp crane level");
        return;
    }
    // V40 counts unmarked cranes as level cranes, so an unmarked second crane would also show up
    // there as surplus. The checks go on after this finding.
    if (!crane.isSecondPassCrane)
        out.Report(PathOf(&crane), "DiaoCarControl.isSecondPassCrane",
                   "StepExpand.crane_new's crane must be marked isSecondPassCrane (else it is a second level crane)");
    CheckCraneParts(crane, out);
    const Rigidbody* load = e->load_new.get();
    if (!load) {
        out.Report(PathOf(e), "StepExpand.load_new", "not set: the second crane's load (its frame or clamp)");
    } else {
        // The two passes must not share a load, just as the rope at the end must not be one of the
        // first crane's ropes.
        if (level.gm && level.gm->car_rigi.get() == load)
            out.Report(PathOf(e), "StepExpand.load_new", "is the first crane's load; the second crane carries a load of its own");
        if (!load->isKinematic)
            out.Report(PathOf(load), "Rigidbody.isKinematic", "the second crane's load hangs still until its pass: kinematic in the file");
        if (load->transform().ChildCount() == 0)
            out.Report(PathOf(load), "children", "the second crane's load needs a child 0: the seat the characters ride in");
        if (level.Kind() == ToolType::JiaZi && !load->gameObject().GetComponent<JiaZiControl>())
            out.Report(PathOf(load), "JiaZiControl", "a JiaZi level's second load needs a JiaZiControl");
    }
    const SimRope* rope = e->rope_new.get();
    if (!rope) {
        out.Report(PathOf(e), "StepExpand.rope_new", "not set: the rope that hangs load_new from crane_new");
        return;
    }
    if (!rope->gameObject().GetComponent<SimRopeCursor>())
        out.Report(PathOf(rope), "SimRopeCursor", "the second crane's rope needs a length cursor");
    // The rope must name the load's own transform; a child of the load does not pass. Without a
    // load there is nothing to compare, and that is reported above.
    if (load && rope->attachedTo.get() != &load->transform())
        out.Report(PathOf(rope), "SimRope.attachedTo", "the second crane's rope must hang load_new (" + PathOf(load) + ")");
    if (level.gm)
        for (const auto& r : level.gm->ropeList)
            if (r.get() == rope) out.Report(PathOf(e), "StepExpand.rope_new", "is in GameManager.ropeList; the second crane's rope is its own");
}

// V50: the clamp's jaws.
void RuleClamp(const Level& level, RuleOut& out) {
    if (level.Kind() != ToolType::JiaZi || !level.gm->car_rigi) return;
    // Looked up on the load's own object, so a control on one of its children does not count.
    const JiaZiControl* clamp = level.gm->car_rigi->gameObject().GetComponent<JiaZiControl>();
    if (!clamp) {
        out.Report(PathOf(level.gm->car_rigi.get()), "JiaZiControl", "a JiaZi load needs a JiaZiControl");
        return;
    }
    if (!clamp->trans_left) out.Report(PathOf(clamp), "JiaZiControl.trans_left", "not set");
    if (!clamp->tran_right) out.Report(PathOf(clamp), "JiaZiControl.tran_right", "not set");
}

// V51: the put-down half of a Plane level.
void RulePlane(const Level& level, RuleOut& out) {
    if (level.Kind() != ToolType::Plane) return;
    // Unlike V44, this asks for the second marker alone; a Plane level's first half uses target
    // points, which V32 checks.
    const Transform* marker = level.gm->tarPos_2.get();
    if (!marker)
        out.Report(PathOf(level.gm), "GameManager.tarPos_2", "not set: the Plane level's put-down marker");
    else if (!HasMarkerLook(*marker))
        out.Report(PathOf(marker), "SuckerPos", "tarPos_2 needs a SuckerPos for its colour");
}

// [SECTION] Optional components

// V52: the magnet.
/// Something in the scene activates `t` (or one of its parents) after the start.
bool ShownLater(const Level& level, const Transform& t) {
    // Showing a parent shows what is under it, so the walk goes up from `t`. For Props/Magnet a
    // reaction that activates Props counts, but one that activates a child of the magnet does not.
    auto covers = [&t](const Transform* shown) {
        for (const Transform* p = &t; p; p = p->Parent())
            if (p == shown) return true;
        return false;
    };
    // The objects holding the reactions may be anywhere in the scene and need not be active. One
    // match is enough.
    for (const GameObject* o : level.objects) {
        for (const SuccessResponse* r : o->GetComponents<SuccessResponse>())
            for (const Transform* shown : {r->trans_beActive_succ.get(), r->trans_beActive.get(), r->trans_beActive_step1.get(),
                                           r->trans_beActive_op.get(), r->trans_beActive_fail.get()})
                if (shown && covers(shown)) return true;
        for (const BehaviorAfterActive* b : o->GetComponents<BehaviorAfterActive>())
            if (b->responseTrans && covers(b->responseTrans.get())) return true;
        if (const StepExpand* e = o->GetComponent<StepExpand>())
            if (e->trans_active && covers(e->trans_active.get())) return true;
    }
    return false;
}

void RuleMagnet(const Level& level, RuleOut& out) {
    for (const HelpMagnetFunc* magnet : AllOf<HelpMagnetFunc>(level)) {
        const GameObject& o = magnet->gameObject();
        if (!ActiveInFile(o))
            out.Report(o.Path(), "active", "the magnet must be active in the scene file (it hides itself at start)");
        // Items are matched to places under the magnet by name. Two items with the same name share
        // one entry, so both pass.
        std::set<std::string> slots;
        std::vector<GameObject*> below;
        // The cast is needed because Collect hands out non-const pointers; the objects are only
        // read here.
        Collect(const_cast<GameObject&>(o), below);
        // Entry 0 is the magnet itself and is skipped, so an item that shares the magnet's own
        // name finds no place by that.
        for (std::size_t i = 1; i < below.size(); ++i) slots.insert(below[i]->Name());
        if (!ShownLater(level, o.transform()))
            out.Report(o.Path(), "active", "nothing shows the magnet again (a SuccessResponse or BehaviorAfterActive reaction, a second pass)");
        const Transform* load = level.gm && level.gm->car_rigi ? &level.gm->car_rigi->transform() : nullptr;
        // An item counts as catchable only with the tag, a body and a box collider together. The
        // level's load is left out, even if it has all three.
        for (const GameObject* item : level.objects)
            if (item->CompareTag("Player") && item->GetComponent<Rigidbody>() && item->GetComponent<BoxCollider>() &&
                &item->transform() != load && !slots.count(item->Name()))
                out.Warn(item->Path(), "name", "no descendant of the magnet " + o.Path() + " is named \"" + item->Name() +
                                                   "\": the item would be caught but not moved");
    }
}

// V54: the explosion's effect.
void RuleExplosion(const Level& level, RuleOut& out) {
    for (const ExploreAct* blast : AllOf<ExploreAct>(level)) {
        // Unset and childless are separate findings, because the child can be counted only once
        // the reference exists.
        if (!blast->TntTrans)
            out.Report(PathOf(blast), "ExploreAct.TntTrans", "not set");
        else if (blast->TntTrans->ChildCount() < 1)
            out.Report(PathOf(blast->TntTrans.get()), "children", "the explosive needs a child 0: the blast effect it shows");
    }
}

// V53: the tilt watcher needs something to show.
void RuleTiltWatcher(const Level& level, RuleOut& out) {
    for (const HelpCheckIsFailed* watcher : AllOf<HelpCheckIsFailed>(level))
        if (!watcher->trans_isNeedActive)
            out.Report(PathOf(watcher), "HelpCheckIsFailed.trans_isNeedActive", "not set: the watch would end without failing the level");
}

// V55: a bystander's ragdoll and its joints.
void RuleRagdolls(const Level& level, RuleOut& out) {
    for (const PuppetHelp* help : AllOf<PuppetHelp>(level)) {
        // Without the ragdoll its parts cannot be looked up, so the rule goes on to the next
        // bystander.
        if (!help->pu) {
            out.Report(PathOf(help), "PuppetHelp.pu", "not set: the ragdoll it lets go at the start");
            continue;
        }
        if (help->pu->gameObject().GetComponentsInChildren<Rigidbody>(true).empty())
            out.Report(PathOf(help->pu.get()), "Ragdoll",
                       "no parts: give the ragdoll's object or its children a Rigidbody and a collider each");
    }
    // Joints are collected from the whole scene, not from the ragdolls above, so one outside any
    // ragdoll is found too.
    for (const RagdollJoint* joint : AllOf<RagdollJoint>(level)) {
        const Rigidbody* own = joint->gameObject().GetComponent<Rigidbody>();
        // This does not end the checks for the joint: the connected part and the ragdoll are still
        // tested, so one run can report several problems.
        if (!own) out.Report(PathOf(joint), "RagdollJoint", "needs a Rigidbody on its object: the part it holds");
        const Rigidbody* other = joint->connectedBody.get();
        if (!other) {
            out.Report(PathOf(joint), "RagdollJoint.connectedBody", "not set: the part it hangs from");
            continue;
        }
        // Null was ruled out above, so equality here really means a joint tied to its own body.
        if (other == own) {
            out.Report(PathOf(joint), "RagdollJoint.connectedBody", "is its own part");
            continue;
        }
        // Both parts belong to the same ragdoll, the nearest one above the joint.
        const Ragdoll* doll = joint->gameObject().GetComponentInParent<Ragdoll>();
        // Both ends are traced to their nearest ragdoll and must reach the same one. A joint
        // linking two neighbouring figures is reported on the joint, with the other part's path in
        // the message.
        if (!doll)
            out.Report(PathOf(joint), "RagdollJoint", "is not below a Ragdoll: nothing would ever let it go limp");
        else if (other->gameObject().GetComponentInParent<Ragdoll>() != doll)
            out.Report(PathOf(joint), "RagdollJoint.connectedBody",
                       PathOf(other) + " is not a part of the ragdoll " + PathOf(doll));
    }
}

// V58: wind, and loads or markers that move by themselves.
/// `t` is `above` or below it.
bool AtOrBelow(const Transform& t, const Transform& above) {
    // Starts at `t`, so an object counts as being under itself. A load that carries the WindSway
    // on its own object is covered.
    for (const Transform* p = &t; p; p = p->Parent())
        if (p == &above) return true;
    return false;
}

void RuleWindAndMovingTargets(const Level& level, RuleOut& out) {
    const std::vector<Wind*> winds = AllOf<Wind>(level);
    const std::vector<WindSway*> sways = AllOf<WindSway>(level);
    for (const Wind* wind : winds) {
        const std::string at = PathOf(wind);
        // Only a direction with exactly 0 in both x and z is caught, such as one pointing straight
        // up. Any part along the ground passes.
        if (wind->direction.x == 0 && wind->direction.z == 0)
            out.Report(at, "Wind.direction", "has no part along the ground (x or z): it would blow nowhere");
        if (wind->strength < 0 || wind->gustStrength < 0)
            out.Report(at, "Wind.strength", "strength and gustStrength are pushes, 0 or more");
        // gustSeconds is compared only with a valid period, so a bad period does not cause a
        // second finding. A gust as long as its period is allowed.
        if (wind->gustPeriod <= 0)
            out.Report(at, "Wind.gustPeriod", "must be above 0 (seconds from one gust to the next)");
        else if (wind->gustSeconds < 0 || wind->gustSeconds > wind->gustPeriod)
            out.Report(at, "Wind.gustSeconds", "must lie between 0 and gustPeriod");
        if (wind->gustDelay < 0 || wind->riseSeconds < 0)
            out.Report(at, "Wind.gustDelay", "gustDelay and riseSeconds are seconds, 0 or more");
        // Either a non-empty entry in bodies or a sway that names this wind is enough. Empty
        // entries in the list do not count.
        bool moves = false;
        for (const Ref<Rigidbody>& body : wind->bodies) moves = moves || body;
        for (const WindSway* sway : sways) moves = moves || sway->wind.get() == wind;
        if (!moves)
            out.Warn(at, "Wind.bodies", "the wind moves nothing: list the bodies it pushes, or name it in a WindSway");
    }
    for (const WindSway* sway : sways) {
        const std::string at = PathOf(sway);
        if (!sway->wind) out.Report(at, "WindSway.wind", "not set: the wind that swings it");
        if (sway->length <= 0) out.Report(at, "WindSway.length", "must be above 0 (pivot to what hangs under it)");
        if (sway->response < 0 || sway->damping < 0)
            out.Report(at, "WindSway.response", "response and damping are 0 or more");
        // Both bounds matter: 0 is refused and 85 is still accepted.
        if (sway->maxAngle <= 0 || sway->maxAngle > 85)
            out.Report(at, "WindSway.maxAngle", "must lie above 0 and at most 85 degrees");
    }
    // A crane load that moves with the lever let go, or a marker that moves under it, is judged
    // every frame: the marker's light must say where the load is now, not where the lever left it.
    if (!level.gm || !level.CraneLayout() || level.gm->isNeedJudgeTargetAlways) return;
    const Transform* load = level.gm->car_rigi ? &level.gm->car_rigi->transform() : nullptr;
    // Holds the reason the flag is needed, and empty means no reason was found. A later match
    // replaces an earlier one, so the rule gives at most one finding for this however many things
    // move.
    std::string why;
    if (load) {
        // The sway may be on the load or on any parent, since both carry the load along. A sway
        // without a wind does not swing and is left out.
        for (const WindSway* sway : sways)
            if (sway->wind && AtOrBelow(*load, sway->transform())) why = PathOf(sway) + " swings the load in the wind";
        for (const Wind* wind : winds)
            for (const Ref<Rigidbody>& body : wind->bodies)
                if (body && &body->transform() == load) why = PathOf(wind) + " pushes the load";
    }
    // Animators are looked at only when the wind gave no reason, and the second marker only when
    // the first gave none. Disabled animators do not move anything and are ignored.
    for (const Transform* marker : {level.gm->tarPos_1.get(), level.gm->tarPos_2.get()}) {
        if (!marker || !why.empty()) continue;
        for (const Transform* p = marker; p; p = p->Parent())
            if (const Animator* a = p->gameObject().GetComponent<Animator>(); a && a->Enabled())
                why = "the animator on " + PathOf(a) + " moves the marker " + PathOf(marker);
    }
    if (!why.empty())
        out.Report(PathOf(level.gm), "GameManager.isNeedJudgeTargetAlways",
                   "must be set: " + why + ", so the marker is judged with the lever let go too");
}

// [SECTION] Rule table

// V57: the boom telescopes. Each section is drawn by its largest mesh (on the section's own
// object or a child that is not the next section). At either end of its travel (its start z
// minus maxLengthChangeValue, plus minLengthChangeValue_new, along its parent's z) that mesh
// must lie within the cross-section of the part it slides in and overlap it along the slide by
// kBoomOverlap: the previous section's mesh, or for the first section a mesh of the turret
// outside the boom (a sleeve at the top of the mast).
constexpr float kBoomOverlap = 0.2f;  // units

// Starts inside out, with the low corner far above the high one, so the first point added sets
// both.
struct Span {
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    // Each edge is held at 0 or more. Without that, two negative edges of an empty span would
    // multiply into a positive volume. A flat mesh gives 0.
    float Volume() const { return std::max(0.0f, hi.x - lo.x) * std::max(0.0f, hi.y - lo.y) * std::max(0.0f, hi.z - lo.z); }
};

/// The bounds of `renderer`'s mesh in the local space of `frame`.
Span SpanIn(const MeshRenderer& renderer, const Transform& frame) {
    // The renderer must have a mesh; SectionMeshes and CheckBoom filter out those without one
    // before they call this.
    Span span;
    const Vec3 a = renderer.mesh->boundsMin, b = renderer.mesh->boundsMax;
    // The three bits of i choose low or high for x, y and z: i = 5 takes high x, low y, high z.
    // All eight corners are needed, because under a rotation any of them can become the extreme
    // one. A rotated mesh may get a span larger than its true shape.
    for (int i = 0; i < 8; ++i) {
        Vec3 p = frame.InverseTransformPoint(renderer.transform().TransformPoint({i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z}));
        span.lo = {std::min(span.lo.x, p.x), std::min(span.lo.y, p.y), std::min(span.lo.z, p.z)};
        span.hi = {std::max(span.hi.x, p.x), std::max(span.hi.y, p.y), std::max(span.hi.z, p.z)};
    }
    return span;
}

/// The meshes on `part` and its direct children, but not on `next` (the next section).
std::vector<const MeshRenderer*> SectionMeshes(const Transform& part, const Transform* next) {
    // Looks one level down and no deeper, so a mesh on a grandchild is not found. Leaving out
    // `next` keeps the following section from being taken as part of this one; for the last
    // section it is null and excludes nothing.
    std::vector<const MeshRenderer*> out;
    auto take = [&](const Transform& t) {
        if (const auto* r = t.gameObject().GetComponent<MeshRenderer>(); r && r->mesh) out.push_back(r);
    };
    take(part);
    for (int i = 0; i < part.ChildCount(); ++i)
        if (part.GetChild(i) != next) take(*part.GetChild(i));
    return out;
}

const MeshRenderer* Largest(const std::vector<const MeshRenderer*>& meshes, const Transform& frame) {
    const MeshRenderer* best = nullptr;
    // Starting below 0 lets a flat mesh with volume 0 win when there is nothing larger. The first
    // of equal meshes is kept, and an empty list gives null.
    float volume = -1;
    for (const MeshRenderer* r : meshes)
        if (float v = SpanIn(*r, frame).Volume(); v > volume) volume = v, best = r;
    return best;
}

void CheckBoom(const DiaoCarControl& c, RuleOut& out) {
    const Transform* stages[] = {c.trans_stage_1.get(), c.trans_stage_2.get(), c.trans_stage_3.get()};
    if (!c.rotateTrans || !stages[0] || !stages[1] || !stages[2]) return;  // V40
    // Slack for the cross-section test, so faces that are flush or stick out by up to 0.02 still
    // count as inside.
    const float tol = 0.02f;
    for (int k = 0; k < 3; ++k) {
        const Transform& stage = *stages[k];
        // Measurements are taken in the section's parent's space, because the section slides along
        // that space's z. A section at the scene root has no parent and falls into the finding for
        // a missing mesh.
        const Transform* frame = stage.Parent();
        const Transform* next = k < 2 ? stages[k + 1] : nullptr;
        const MeshRenderer* section = frame ? Largest(SectionMeshes(stage, next), *frame) : nullptr;
        const std::string field = "DiaoCarControl.trans_stage_" + std::to_string(k + 1);
        if (!section) {
            out.Report(PathOf(&stage), field, "a boom section needs a mesh (on it or a child) to be seen sliding");
            continue;
        }
        // What it slides in: the previous section, or the turret's own meshes outside the boom.
        std::vector<const MeshRenderer*> holders;
        // The holder is measured in the same frame as this section. If the previous section has no
        // mesh the list stays empty, and that section has had its own finding already.
        if (k > 0) {
            if (const MeshRenderer* previous = Largest(SectionMeshes(*stages[k - 1], &stage), *frame)) holders.push_back(previous);
        } else {
            // Any mesh of the turret can serve as the sleeve, so all are collected, on inactive
            // objects too. Those at or below the first section are the boom itself and cannot hold
            // it.
            for (const MeshRenderer* r : c.rotateTrans->gameObject().GetComponentsInChildren<MeshRenderer>(true)) {
                bool inBoom = false;
                for (const Transform* t = &r->transform(); t && !inBoom; t = t->Parent()) inBoom = t == stages[0];
                if (!inBoom && r->mesh) holders.push_back(r);
            }
        }
        const Span moving = SpanIn(*section, *frame);
        // The holder that keeps it best, and the shortest overlap at the two ends of the travel.
        const MeshRenderer* best = nullptr;
        // Starts so low that the first holder is taken whatever its overlap. So `best` is null
        // only when there were no holders.
        float bestOverlap = -1e30f;
        bool bestInside = false;
        for (const MeshRenderer* h : holders) {
            const Span held = SpanIn(*h, *frame);
            // Compares x and y alone, the plane across the slide. How far the section reaches
            // along z is the overlap's matter.
            const bool inside = moving.lo.x >= held.lo.x - tol && moving.hi.x <= held.hi.x + tol &&
                                moving.lo.y >= held.lo.y - tol && moving.hi.y <= held.hi.y + tol;
            // Takes the smaller overlap of the two ends. A section at z 0 to 4 in a holder at -1
            // to 3, sliding 2 down and 1 up, overlaps by 3 at -2 to 2 and by 2 at 1 to 5, so the
            // result is 2. A negative value is a gap.
            float overlap = 1e30f;
            for (float shift : {-c.maxLengthChangeValue, c.minLengthChangeValue_new})
                overlap = std::min(overlap, std::min(moving.hi.z + shift, held.hi.z) - std::max(moving.lo.z + shift, held.lo.z));
            // Being inside comes first and the overlap only breaks ties. A holder the section fits
            // in beats one with a longer overlap that it would stick out of.
            if ((inside && !bestInside) || (inside == bestInside && overlap > bestOverlap))
                best = h, bestOverlap = overlap, bestInside = inside;
        }
        const std::string what = "its mesh " + PathOf(&section->transform());
        // No holder at all is reported here for any section, and a poor fit only for the first
        // one, where the remedy is a sleeve on the turret. Later sections get the message about
        // the previous section below.
        if (!best || (!bestInside && k == 0)) {
            out.Report(PathOf(&stage), field, what + " slides in no part of the turret " + PathOf(c.rotateTrans.get()) +
                                                  ": give the turret a sleeve at the top of the mast, wider than the section, for it to slide in");
        } else if (!bestInside) {
            out.Report(PathOf(&stage), field, what + " is not inside " + PathOf(&best->transform()) +
                                                  " across the slide: a section must be thinner than the one it slides in");
        } else if (bestOverlap < kBoomOverlap) {
            out.Report(PathOf(&stage), field, what + " overlaps " + PathOf(&best->transform()) + " by only " + Num(bestOverlap) +
                                                  " units at an end of its travel (it slides " + Num(c.maxLengthChangeValue) +
                                                  " out, " + Num(c.minLengthChangeValue_new) + " in); keep " +
                                                  Num(kBoomOverlap) + " or more inside, or the boom comes apart");
        }
    }
}

// Every crane of the level, a second pass's own crane too.
void RuleBoom(const Level& level, RuleOut& out) {
    if (!level.CraneLayout()) return;
    // Cranes that lack a part are passed over by CheckBoom, because V40 and V59 report the part
    // itself.
    for (const DiaoCarControl* c : AllOf<DiaoCarControl>(level)) CheckBoom(*c, out);
}

// One row of the table: a check is a plain function without state, and its id and severity come
// from the row. To add a rule, write the function and add its row.
struct SceneRule {
    int id;
    Severity severity;
    // The sink passed in already carries the row's id and severity, so a check cannot report under
    // another rule's number.
    void (*check)(const Level&, RuleOut&);
};

// Every level rule of V20-V55, V57 and V59 is in the table (V40-V51, V54, V55, V57 and V59 were
// added after V53, in the order they were written). V01's spelling part runs on every file
// (CheckTagSpelling); V02 is a project rule and V56 (rope bounds) a rule of every file (validate.cpp).
const SceneRule kSceneRules[] = {
    {1, Severity::Error, RuleMainCameraTag},
    {3, Severity::Warning, RuleRayLength},
    {20, Severity::Error, RuleOneOfEach},
    {21, Severity::Error, RuleLevelType},
    {22, Severity::Error, RuleCameraPoses},
    {23, Severity::Error, RuleLoad},
    {24, Severity::Error, RuleRopes},
    {25, Severity::Warning, RuleTutorial},
    {26, Severity::Error, RuleFloorLayout},
    {27, Severity::Error, RuleFloorLayouts},
    {28, Severity::Error, RuleFloorPicking},
    {29, Severity::Error, RuleLeverPerRope},
    {30, Severity::Error, RuleToolPerRope},
    {31, Severity::Error, RuleTools},
    {32, Severity::Error, RuleTargets},
    {33, Severity::Warning, RuleDragArea},
    {34, Severity::Error, RuleRopeLevelFloor},
    {35, Severity::Warning, RuleStartTilt},
    {36, Severity::Error, RuleStartPositions},
    {37, Severity::Error, RuleWrongPoints},
    {38, Severity::Error, RuleHeightMarker},
    {39, Severity::Error, RuleGoal},
    {52, Severity::Error, RuleMagnet},
    {53, Severity::Warning, RuleTiltWatcher},
    {40, Severity::Error, RuleCraneTruck},
    {41, Severity::Error, RuleCraneRope},
    {42, Severity::Error, RuleSeat},
    {43, Severity::Warning, RuleFrameTag},
    {44, Severity::Error, RuleCraneMarkers},
    {45, Severity::Error, RuleCharacter},
    {46, Severity::Error, RuleWalkOut},
    {47, Severity::Error, RuleCraneButton},
    {48, Severity::Error, RuleWaterCheck},
    {49, Severity::Error, RuleSecondPass},
    {50, Severity::Error, RuleClamp},
    {51, Severity::Error, RulePlane},
    {54, Severity::Error, RuleExplosion},
    {55, Severity::Error, RuleRagdolls},
    {57, Severity::Error, RuleBoom},
    {58, Severity::Error, RuleWindAndMovingTargets},
    {59, Severity::Error, RuleSecondCrane},
};

// Tags the game code compares against ("MainCamera" is the engine's).
const char* const kGameTags[] = {"Untagged", "Player", "Death", "kuang", "Btn", "WWJ", "MainCamera"};

// Reduces a tag to what a reader would call the same word: "Main Camera" and "maincamera" both
// become "maincamera". Used for comparison only; findings show the tag as written. The casts
// matter, as isspace and tolower are undefined for negative char values.
std::string Squash(const std::string& s) {
    std::string out;
    for (char ch : s)
        if (!std::isspace(static_cast<unsigned char>(ch))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

}  // namespace

// Built from the table, so a new row appears here by itself. V56 is reported by CheckRopeBounds
// and is not in this list.
std::vector<std::pair<int, Severity>> SceneRuleIds() {
    std::vector<std::pair<int, Severity>> ids;
    for (const SceneRule& rule : kSceneRules) ids.emplace_back(rule.id, rule.severity);
    return ids;
}

bool IsLevelSceneName(const std::string& sceneName) {
    for (const std::string prefix : {SceneName::LevelPrefix, SceneName::BonusPrefix}) {
        // rfind with position 0 tests whether the name starts with the prefix. The bare prefix is
        // refused here, because the digit test below is true for an empty rest.
        if (sceneName.rfind(prefix, 0) != 0 || sceneName.size() == prefix.size()) continue;
        // The rest must be digits to the last character: the prefix followed by 12 is a level,
        // followed by 12b it is not. Only ASCII digits count, whatever the locale.
        if (std::all_of(sceneName.begin() + static_cast<long>(prefix.size()), sceneName.end(),
                        [](char ch) { return ch >= '0' && ch <= '9'; }))
            return true;
    }
    return false;
}

void CheckScene(const BuiltScene& scene, std::vector<Finding>& out) {
    // These two come before the test for a level, so menu scenes and other non-level scenes get
    // them as well.
    CheckTagSpelling(scene.file, scene.roots, out);
    CheckRopeBounds(scene.file, scene.roots, out);
    Level level{scene};
    for (GameObject* root : scene.roots) Collect(*root, level.objects);
    for (GameObject* o : level.objects) {
        // Searching stops at the first hit in file order, so V20 names the same object as the
        // first one.
        if (!level.gm) level.gm = o->GetComponent<GameManager>();
        if (!level.floor) level.floor = o->GetComponent<OptionFloor>();
        // A tagged, active object without a Camera leaves the pointer null, so the search goes on
        // to the next one with the tag.
        if (!level.mainCamera && o->CompareTag("MainCamera") && ActiveInFile(*o)) level.mainCamera = o->GetComponent<Camera>();
    }
    // Either sign is enough. A controller in a scene with another name is checked, and a scene
    // with a level's name but no controller is checked too, so that V20 can report the lack.
    if (!level.gm && !IsLevelSceneName(scene.sceneName)) return;
    // The layer numbers come from the engine the scene was built in. This must happen before the
    // rules run, since they read -1 as a missing layer.
    auto layer = [&](const char* name) { return scene.engine->LayerIndex(name).value_or(-1); };
    level.layerSucker = layer("Sucker");
    level.layerSuckerPos = layer("SuckerPos");
    level.layerBg = layer("Bg");
    level.layerOptionFloor = layer("OptionFloor");
    for (const SceneRule& rule : kSceneRules) {
        // Each rule gets a fresh sink over the same list. Findings are added at the end, so what
        // the caller already had stays in place.
        RuleOut sink(out, rule.id, rule.severity, scene.file);
        rule.check(level, sink);
    }
}

void CheckTagSpelling(const std::string& file, const std::vector<GameObject*>& roots, std::vector<Finding>& out) {
    // Shares id 1 with the main camera row of the table, so the findings of both parts appear
    // under V01.
    RuleOut sink(out, 1, Severity::Error, file);
    std::vector<GameObject*> objects;
    for (GameObject* root : roots) Collect(*root, objects);
    for (const GameObject* o : objects) {
        const std::string& tag = o->Tag();
        // A tag that matches exactly is fine, and one that matches only without case and spaces is
        // a slip: "player " is reported against "Player". A wholly different tag is left alone.
        for (const char* known : kGameTags)
            if (tag != known && Squash(tag) == Squash(known))
                sink.Report(o->Path(), "tag", "\"" + tag + "\" is not \"" + known + "\": tags compare exactly");
    }
}

void CheckRopeBounds(const std::string& file, const std::vector<GameObject*>& roots, std::vector<Finding>& out) {
    RuleOut sink(out, 56, Severity::Error, file);
    std::vector<GameObject*> objects;
    for (GameObject* root : roots) Collect(*root, objects);
    // The rope judges its own lengths: LengthProblem returns the message, or an empty text when
    // there is nothing to report. An object with several ropes has each of them asked.
    for (const GameObject* o : objects)
        for (const SimRope* rope : o->GetComponents<SimRope>())
            if (std::string problem = rope->LengthProblem(); !problem.empty()) sink.Report(o->Path(), "SimRope", problem);
}

}  // namespace hoist::validate
