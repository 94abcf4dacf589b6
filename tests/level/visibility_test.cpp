// The player must see what they steer. Every level in the build list is played in-process
// through every one of its replays; at every frame of the lever phase (state OptionFloor), and
// of the attaching phase before it (state Game), on which the main camera stands still (not
// while it swings into a new view), what the player steers by and aims at is projected onto
// the screen of each phone and tablet shape:
//
//   the load, every tool (cup or hook) and every target point still shown, the goal (a hook
//   level's goal, a cup level's height marker), a countdown's board, the beam the ropes hang
//   from, the marker of the current crane step, the crane's body (the crane object without
//   its boom), the boom and the boom tip (the crane rope's hang point, with what is drawn
//   there).
//
// Each must lie on the screen, and be clear of the control desk (drawn by the option floor's
// camera) and of every panel picture or button shown at that moment: the load and the boom by
// 80 % of their bounds (they are big and swing), the others wholly (95 %: bounds are boxes).
// The guide hands point at what they cover and a first-time hint reads for a few seconds and
// goes, so neither counts as a cover. A tool the finger holds goes where the player puts it,
// so it is not judged while held.
// A failure names the scene file, the object's path, the screen shape, the frame and what
// covers it.
//
// Projections are computed headless: the device's screen size is switched for the check and
// the canvases laid out again, so no window is needed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "level/crane_control.h"
#include "level/game_manager.h"
#include "level/option_floor.h"
#include "platform/physics/rope.h"
#include "platform/render/render.h"
#include "platform/render/render_mesh.h"
#include "platform/ui/ui.h"
#include "profile/timer.h"
#include "props/director_control.h"
#include "ui/level_guide.h"
#include "tests/support/level_replays.h"

namespace hoist::test {
namespace {

namespace fs = std::filesystem;

constexpr float kLoadClear = 0.8f;  // share of the load's and the boom's bounds that must be free
constexpr float kCueClear = 0.95f;  // ... of every other cue's
constexpr float kPointSize = 0.15f; // half the side of the box drawn round a cue without a mesh (units)

struct ScreenShape {
    const char* what;
    int width, height;
};
// 9:16 to 9:21 phones and a 3:4 tablet.
constexpr ScreenShape kShapes[] = {
    {"9:16", 1080, 1920}, {"9:19.5", 1080, 2340}, {"9:21", 1080, 2520}, {"3:4", 1536, 2048}};

struct Box {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    std::string what;  // for messages
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    void Add(float x, float y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool Contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    std::string Text() const {
        std::ostringstream s;
        s << what << " [" << int(x0) << ".." << int(x1) << " x " << int(y0) << ".." << int(y1) << "]";
        return s.str();
    }
};

/// World-space corners of the bounds of every shown mesh under `root`, leaving out the
/// subtrees in `skip`. Where they are does not depend on the screen, so a frame gathers them
/// once and projects them for every shape.
std::vector<Vec3> WorldCorners(GameObject& root, const std::vector<const Transform*>& skip = {}) {
    std::vector<Vec3> out;
    for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>()) {
        if (!r->IsActiveAndEnabled() || !r->mesh) continue;
        bool skipped = false;
        for (const Transform* t = &r->transform(); t && !skipped; t = t->Parent())
            skipped = std::find(skip.begin(), skip.end(), t) != skip.end();
        if (skipped) continue;
        const Vec3 lo = r->mesh->boundsMin, hi = r->mesh->boundsMax;
        for (int i = 0; i < 8; ++i)
            out.push_back(r->transform().TransformPoint({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}));
    }
    return out;
}

/// The children's children of `t`: a hang point is drawn by its own meshes and its children's,
/// not by what is fixed further out on it (cables out of the picture, lamps).
std::vector<const Transform*> Grandchildren(const Transform& t) {
    std::vector<const Transform*> out;
    for (int i = 0; i < t.ChildCount(); ++i)
        for (int j = 0; j < t.GetChild(i)->ChildCount(); ++j) out.push_back(t.GetChild(i)->GetChild(j));
    return out;
}

/// A small box round a point, for a cue with nothing drawn of its own.
std::vector<Vec3> PointCorners(Vec3 p) {
    std::vector<Vec3> out;
    for (int i = 0; i < 8; ++i)
        out.push_back(p + Vec3{i & 1 ? kPointSize : -kPointSize, i & 2 ? kPointSize : -kPointSize,
                               i & 4 ? kPointSize : -kPointSize});
    return out;
}

/// Screen bounds of `corners` as `camera` draws them on the current screen (points behind the
/// camera are left out).
Box ProjectedBounds(const std::vector<Vec3>& corners, const Camera& camera) {
    Box box;
    for (const Vec3& corner : corners) {
        Vec3 s = camera.WorldToScreenPoint(corner);
        if (s.z > 0) box.Add(s.x, s.y);
    }
    return box;
}

/// The panel pictures drawn now (an invisible picture hides nothing), but for the guide hands,
/// which point at what they cover, and a first-time hint's box, which reads for a few seconds
/// and goes. Which they are does not depend on the screen; where they are does (PanelRects).
std::vector<Image*> ShownImages(Engine& engine) {
    std::vector<Image*> out;
    std::vector<const Transform*> hints;
    for (Scene* scene : engine.LoadedScenes())
        if (scene)
            for (const auto& root : scene->Roots())
                for (LevelGuide* guide : root->GetComponentsInChildren<LevelGuide>(true))
                    if (guide->trans_tip) hints.push_back(guide->trans_tip.get());
    auto guide = [&](const Image& image) {
        for (const Transform* t = &image.transform(); t; t = t->Parent())
            if (t->gameObject().GetComponent<DirectorControl>() || std::find(hints.begin(), hints.end(), t) != hints.end())
                return true;
        return false;
    };
    for (Scene* scene : engine.LoadedScenes()) {
        if (!scene) continue;
        for (const auto& root : scene->Roots())
            for (Image* image : root->GetComponentsInChildren<Image>())
                if (image->IsActiveAndEnabled() && image->DrawAlpha() >= 0.05f && image->rectTransform() && !guide(*image))
                    out.push_back(image);
    }
    return out;
}

/// Rects of `images` on the current screen, each named by its object path.
std::vector<Box> PanelRects(const std::vector<Image*>& images) {
    std::vector<Box> out;
    for (Image* image : images) {
        Rect r = image->rectTransform()->ScreenRect();
        if (r.width < 1 || r.height < 1) continue;
        out.push_back({r.x, r.y, r.x + r.width, r.y + r.height, image->gameObject().Path()});
    }
    return out;
}

/// Share of `cue` not under any of `covers`, sampled on a 24 x 24 grid.
float ClearShare(const Box& cue, const std::vector<Box>& covers) {
    constexpr int kGrid = 24;
    // Only covers that reach the cue's bounds (a pixel's margin) can hide a sample of it.
    std::vector<const Box*> near;
    for (const Box& c : covers)
        if (c.x0 <= cue.x1 + 1 && c.x1 >= cue.x0 - 1 && c.y0 <= cue.y1 + 1 && c.y1 >= cue.y0 - 1) near.push_back(&c);
    int clear = 0;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            float x = cue.x0 + (cue.x1 - cue.x0) * (i + 0.5f) / kGrid;
            float y = cue.y0 + (cue.y1 - cue.y0) * (j + 0.5f) / kGrid;
            if (std::none_of(near.begin(), near.end(), [&](const Box* c) { return c->Contains(x, y); })) ++clear;
        }
    return static_cast<float>(clear) / (kGrid * kGrid);
}

/// One thing the player steers by or aims at, as the frame sees it.
struct Cue {
    std::string what;  // "tool /Rig/Cup_0"
    std::vector<Vec3> corners;
    float minClear = kCueClear;
};

/// What the level shows the player on this frame, by its own references; `held` is a tool the
/// finger holds (left out). The crane's parts count once the player steers it.
std::vector<Cue> Cues(GameManager& gm, const Transform* held, bool steering) {
    std::vector<Cue> out;
    auto add = [&](const std::string& kind, Transform* t, float minClear = kCueClear) {
        if (!t || !t->gameObject().ActiveInHierarchy()) return;
        std::vector<Vec3> corners = WorldCorners(t->gameObject());
        if (!corners.empty()) out.push_back({kind + " " + t->gameObject().Path(), std::move(corners), minClear});
    };
    if (gm.car_rigi) add("load", &gm.car_rigi->transform(), kLoadClear);
    for (const Ref<Transform>& tool : gm.suckerTransList)
        if (tool.get() != held) add("tool", tool.get());
    for (const Ref<Transform>& point : gm.suckerPosTransList) add("target point", point.get());
    add("goal", gm.moveTarPosTrans.get());
    // The beam the ropes hang from (not what runs up out of the picture from it).
    if (Transform* hang = gm.ropeRootPointTrans.get(); hang && hang->gameObject().ActiveInHierarchy()) {
        std::vector<Vec3> beam = WorldCorners(hang->gameObject(), Grandchildren(*hang));
        if (!beam.empty()) out.push_back({"hang point " + hang->gameObject().Path(), std::move(beam)});
    }
    if (gm.isXiPanNewSuccessJudge) add("height marker", gm.trans_xiPan_pos.get());
    if (Scene* scene = gm.gameObject().GetScene())
        for (const auto& root : scene->Roots())
            for (Timer* timer : root->GetComponentsInChildren<Timer>())
                if (timer->IsActiveAndEnabled()) add("countdown", &timer->transform());
    const bool crane = gm.isKuangziOrGouZi || gm.isPlane;
    if (!crane || !steering) return out;
    add("marker", gm.isInState_Step_2 ? gm.tarPos_2.get() : gm.tarPos_1.get());
    if (DiaoCarControl* crane = DiaoCarControl::Instance(); crane && crane->gameObject().ActiveInHierarchy()) {
        std::vector<Vec3> body = WorldCorners(crane->gameObject(), {crane->trans_stage_1.get()});
        if (!body.empty()) out.push_back({"crane body " + crane->gameObject().Path(), std::move(body)});
        add("boom", crane->trans_stage_1.get(), kLoadClear);
    }
    if (!gm.ropeList.empty() && gm.ropeList.front() && gm.ropeList.front()->hangPoint) {
        Transform& tip = *gm.ropeList.front()->hangPoint;
        std::vector<Vec3> corners = PointCorners(tip.Position());
        for (const Vec3& c : WorldCorners(tip.gameObject(), Grandchildren(tip))) corners.push_back(c);
        out.push_back({"boom tip " + tip.gameObject().Path(), std::move(corners)});
    }
    return out;
}

struct Worst {
    float clear = 2;  // lowest clear share seen
    float minClear = kCueClear;
    long long frame = -1;
    std::string detail;
    int offScreen = 0;  // frames with the cue (partly) off the screen
    std::string offDetail;
};

class LevelView : public LevelReplayTest, public ::testing::WithParamInterface<LevelReplay> {
protected:
    /// The root canvases of every loaded scene.
    std::vector<Canvas*> RootCanvases() {
        std::vector<Canvas*> out;
        for (Scene* scene : engine->LoadedScenes()) {
            if (!scene) continue;
            for (const auto& root : scene->Roots())
                for (Canvas* canvas : root->GetComponentsInChildren<Canvas>(true))
                    if (canvas->IsRootCanvas()) out.push_back(canvas);
        }
        return out;
    }

    /// Lays `canvases` out for a screen of that size (and every camera takes its aspect).
    void UseScreen(int width, int height, const std::vector<Canvas*>& canvases) {
        engine->device().screenWidth = width;
        engine->device().screenHeight = height;
        for (Canvas* canvas : canvases) canvas->Refresh();
    }

    void Check(const Cue& cue, const Camera& main, const std::vector<Box>& covers, const ScreenShape& shape,
               long long frame, Worst& worst) {
        Box box = ProjectedBounds(cue.corners, main);
        if (box.Empty()) return;
        worst.minClear = cue.minClear;
        const float tol = 2;  // pixels
        if (box.x0 < -tol || box.y0 < -tol || box.x1 > shape.width + tol || box.y1 > shape.height + tol) {
            if (worst.offScreen++ == 0) worst.offDetail = "frame " + std::to_string(frame) + ": " + box.Text();
        }
        float clear = ClearShare(box, covers);
        if (clear < worst.clear) {
            worst.clear = clear;
            worst.frame = frame;
            worst.detail = box.Text() + " under";
            for (const Box& c : covers)
                if (c.x0 < box.x1 && c.x1 > box.x0 && c.y0 < box.y1 && c.y1 > box.y0) worst.detail += " " + c.Text();
        }
    }
};

TEST_P(LevelView, WhatThePlayerSteersByStaysOnTheScreenAndClearOfTheDeskAndPanels) {
    const LevelReplay& replay = GetParam();
    std::vector<std::string> errors;
    const InputScript* script = StartReplay(replay, errors);
    ASSERT_TRUE(script) << ::testing::PrintToString(errors);

    // Worst sightings by shape and cue.
    std::map<std::string, Worst> worst[std::size(kShapes)];
    long long leverFrames = 0, checkedFrames = 0;
    // Frames on which the main camera is still swinging into a view (into the attaching view
    // after Start, a second after the tools are on, or after a crane's first put-down) are not
    // judged: the player steers with the view it settles on.
    std::optional<Vec3> lastCameraPosition;
    const long long last = script->LastFrame() + 60;
    for (long long f = 0; f < last && errors.empty(); ++f) {
        engine->Step(1.0f / 60.0f);
        GameManager* gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        bool swinging = false;
        if (Camera* camera = Camera::Main()) {
            const Vec3 at = camera->transform().Position();
            swinging = lastCameraPosition && (at - *lastCameraPosition).Length() > 1e-4f;
            lastCameraPosition = at;
        }
        const bool attaching = gm->GameState() == GameManager::StateType::Game;
        if (!attaching && gm->GameState() != GameManager::StateType::OptionFloor) continue;
        if (!attaching) ++leverFrames;
        OptionFloor* floor = OptionFloor::Instance();
        Camera* main = Camera::Main();
        ASSERT_TRUE(floor && floor->Desk() && floor->OptionCamera() && main);
        if (swinging) continue;
        if (!attaching) ++checkedFrames;
        // What is where in the world, and which pictures are up, is the same for every screen
        // shape; only the projections and the panel layout differ.
        const std::vector<Vec3> desk = WorldCorners(floor->Desk()->gameObject());
        const Transform* held = attaching && engine->input().Pointer() && gm->isNeedUpdateRopeLength ? gm->currSucker.get()
                                                                                                    : nullptr;
        const std::vector<Cue> cues = Cues(*gm, held, !attaching);
        const std::vector<Image*> images = ShownImages(*engine);
        const std::vector<Canvas*> canvases = RootCanvases();
        for (std::size_t s = 0; s < std::size(kShapes); ++s) {
            UseScreen(kShapes[s].width, kShapes[s].height, canvases);
            std::vector<Box> covers{ProjectedBounds(desk, *floor->OptionCamera())};
            covers.front().what = "the desk";
            for (const Box& b : PanelRects(images)) covers.push_back(b);
            for (const Cue& cue : cues) Check(cue, *main, covers, kShapes[s], engine->time().frameCount, worst[s][cue.what]);
        }
        UseScreen(options.screenWidth, options.screenHeight, canvases);
    }
    ASSERT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    if (leverFrames == 0) return;  // a replay lost before the levers (a wrong drop) has nothing to judge
    ASSERT_GT(checkedFrames, leverFrames / 2) << replay.file << ": the main camera moves on most lever-phase frames";
    const std::string file = "Scenes/" + replay.scene + ".json: ";
    for (std::size_t s = 0; s < std::size(kShapes); ++s)
        for (const auto& [what, w] : worst[s]) {
            EXPECT_EQ(w.offScreen, 0) << file << what << ": off the " << kShapes[s].what << " screen on " << w.offScreen
                                      << " frames, first " << w.offDetail;
            EXPECT_GE(w.clear, w.minClear) << file << what << ": only " << int(w.clear * 100) << " % clear on the "
                                           << kShapes[s].what << " screen at frame " << w.frame << ": " << w.detail;
        }
}

INSTANTIATE_TEST_SUITE_P(EveryReplay, LevelView, ::testing::ValuesIn(LevelReplays()), LevelReplayName);

TEST(LevelViewCover, EveryLevelInTheBuildListIsChecked) {
    std::vector<LevelReplay> replays = LevelReplays("Success");
    for (const std::string& scene : LevelScenes())
        EXPECT_TRUE(std::any_of(replays.begin(), replays.end(), [&](const LevelReplay& r) { return r.scene == scene; }))
            << scene << " has no winning replay to check the view with";
}

}  // namespace
}  // namespace hoist::test

namespace hoist::test {
namespace {

// The two crane levels are told apart at a glance, and their markers read from above: each
// pad carries a rim of its own.
TEST(CraneLevelLook, ScenesThreeAndFiveDifferAndTheirMarkersHaveRims) {
    auto load = [](const char* scene) {
        std::ifstream in(fs::path(HOIST_SOURCE_DIR) / "assets/Scenes" / (std::string(scene) + ".json"));
        return nlohmann::json::parse(in, nullptr, false);
    };
    auto child = [](const nlohmann::json& objects, const std::string& name) -> const nlohmann::json* {
        for (const auto& o : objects)
            if (o.value("name", "") == name) return &o;
        return nullptr;
    };
    std::string worlds[2];
    int i = 0;
    for (const char* scene : {"Scene_3", "Scene_5"}) {
        SCOPED_TRACE(scene);
        nlohmann::json s = load(scene);
        ASSERT_TRUE(s.is_object());
        const nlohmann::json* world = child(s["objects"], "World");
        const nlohmann::json* targets = child(s["objects"], "Targets");
        ASSERT_TRUE(world && targets);
        worlds[i++] = (*world)["children"].dump();
        for (const char* marker : {"Tar_1", "Tar_2"}) {
            const nlohmann::json* pad = child((*targets)["children"], marker);
            ASSERT_TRUE(pad) << marker;
            EXPECT_TRUE(pad->contains("children") && child((*pad)["children"], "Rim")) << marker << " has a rim";
        }
    }
    EXPECT_NE(worlds[0], worlds[1]) << "the two crane levels must not look the same";
}

}  // namespace
}  // namespace hoist::test
