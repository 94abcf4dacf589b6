// The player must see what they steer. Every level in the build list is played in-process
// through its winning replays; at every frame of the lever phase (state OptionFloor) on which
// the main camera stands still (not while it swings into the lever-phase view) the load,
// and on crane levels the marker of the current step, are projected onto the screen for each
// screen shape a phone or tablet has. Their projected bounds must lie on the screen and at
// least 80 % of them must be clear of the control desk (drawn by the option floor's camera)
// and of every panel picture shown at that moment.
//
// Projections are computed headless: the device's screen size is switched for the check and
// the canvases laid out again, so no window is needed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "level/game_manager.h"
#include "level/option_floor.h"
#include "platform/host/input_record.h"
#include "platform/engine/input_script.h"
#include "platform/render/render.h"
#include "platform/render/render_mesh.h"
#include "platform/ui/ui.h"
#include "profile/game_data.h"
#include "tests/support/game_scene_fixture.h"

namespace hoist::test {
namespace {

namespace fs = std::filesystem;

constexpr float kMinClear = 0.8f;  // share of a cue's bounds that must be free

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

/// World-space corners of the bounds of every shown mesh under `root`. Where they are does not
/// depend on the screen, so a frame gathers them once and projects them for every shape.
std::vector<Vec3> WorldCorners(GameObject& root) {
    std::vector<Vec3> out;
    for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>()) {
        if (!r->IsActiveAndEnabled() || !r->mesh) continue;
        const Vec3 lo = r->mesh->boundsMin, hi = r->mesh->boundsMax;
        for (int i = 0; i < 8; ++i)
            out.push_back(r->transform().TransformPoint({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}));
    }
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

/// The panel pictures drawn now (an invisible picture hides nothing). Which they are does not
/// depend on the screen; where they are does (PanelRects).
std::vector<Image*> ShownImages(Engine& engine) {
    std::vector<Image*> out;
    for (Scene* scene : engine.LoadedScenes()) {
        if (!scene) continue;
        for (const auto& root : scene->Roots())
            for (Image* image : root->GetComponentsInChildren<Image>())
                if (image->IsActiveAndEnabled() && image->DrawAlpha() >= 0.05f && image->rectTransform())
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

struct Worst {
    float clear = 2;  // lowest clear share seen
    long long frame = -1;
    std::string detail;
    int offScreen = 0;  // frames with the cue (partly) off the screen
    std::string offDetail;
};

struct WinningReplay {
    std::string scene;
    fs::path file;
};
void PrintTo(const WinningReplay& r, std::ostream* os) { *os << r.file.string(); }

std::vector<std::string> LevelScenes() {
    std::ifstream in(fs::path(HOIST_SOURCE_DIR) / "assets/project.json");
    nlohmann::json project = nlohmann::json::parse(in, nullptr, false);
    std::vector<std::string> out;
    if (!project.is_object()) return out;
    for (const auto& s : project["scenes"]) {
        std::string name = s.get<std::string>();
        if (name.rfind("Scene_", 0) == 0 || name.rfind("Bonus_", 0) == 0) out.push_back(name);
    }
    return out;
}

std::vector<WinningReplay> WinningReplays() {
    std::vector<WinningReplay> out;
    for (const std::string& scene : LevelScenes()) {
        fs::path dir = fs::path(HOIST_SOURCE_DIR) / "tests/replays" / scene;
        if (!fs::exists(dir)) continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".jsonl") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            std::ifstream in(f);
            std::string first;
            std::getline(in, first);
            if (first == "# expect: Success") out.push_back({scene, f});
        }
    }
    return out;
}

class LeverPhaseVisibility : public GameSceneTest, public ::testing::WithParamInterface<WinningReplay> {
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

    void Check(const char* cueName, const std::vector<Vec3>& cue, const Camera& main, const std::vector<Box>& covers,
               const ScreenShape& shape, long long frame, Worst& worst) {
        Box box = ProjectedBounds(cue, main);
        if (box.Empty()) return;
        const float tol = 2;  // pixels
        if (box.x0 < -tol || box.y0 < -tol || box.x1 > shape.width + tol || box.y1 > shape.height + tol) {
            if (worst.offScreen++ == 0)
                worst.offDetail = std::string(cueName) + " at frame " + std::to_string(frame) + ": " + box.Text();
        }
        float clear = ClearShare(box, covers);
        if (clear < worst.clear) {
            worst.clear = clear;
            worst.frame = frame;
            worst.detail = std::string(cueName) + " " + box.Text() + " under";
            for (const Box& c : covers)
                if (c.x0 < box.x1 && c.x1 > box.x0 && c.y0 < box.y1 && c.y1 > box.y0) worst.detail += " " + c.Text();
        }
    }
};

TEST_P(LeverPhaseVisibility, LoadAndMarkerStayInViewAboveTheDesk) {
    const WinningReplay& replay = GetParam();
    EngineOptions options;
    options.screenWidth = 1080;  // the replays' pixels, unless a recording names its own screen
    options.screenHeight = 1920;
    std::string headerError;
    if (auto header = ReadRecordingHeader(replay.file, headerError)) {
        options.screenWidth = header->screenWidth;
        options.screenHeight = header->screenHeight;
    }
    ASSERT_TRUE(headerError.empty()) << headerError;
    MakeEngine(options);
    if (replay.scene.rfind("Bonus_", 0) == 0) engine->prefs().SetInt(StringManager::BonusState, 1);
    LoadNow(replay.scene);

    std::vector<std::string> errors;
    std::optional<InputScript> script = InputScript::Load(replay.file.string(), errors);
    ASSERT_TRUE(script) << ::testing::PrintToString(errors);
    engine->beforeFrame = [&](Engine& e) {
        for (auto& err : script->ApplyFrame(e, e.time().frameCount)) errors.push_back(err);
    };

    Worst load[std::size(kShapes)], marker[std::size(kShapes)];
    long long leverFrames = 0, checkedFrames = 0;
    // Frames on which the main camera is still swinging into the lever-phase view (a second
    // after the tools are on, or after a crane's first put-down) are not judged: the player
    // steers with the view it settles on.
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
        if (gm->GameState() != GameManager::StateType::OptionFloor) continue;
        ++leverFrames;
        OptionFloor* floor = OptionFloor::Instance();
        Camera* main = Camera::Main();
        ASSERT_TRUE(floor && floor->Desk() && floor->OptionCamera() && main);
        if (swinging) continue;
        ++checkedFrames;
        const bool crane = gm->isKuangziOrGouZi || gm->isPlane;
        Transform* step = gm->isInState_Step_2 ? gm->tarPos_2.get() : gm->tarPos_1.get();
        // What is where in the world, and which pictures are up, is the same for every screen
        // shape; only the projections and the panel layout differ.
        const std::vector<Vec3> desk = WorldCorners(floor->Desk()->gameObject());
        const std::vector<Vec3> loadCorners = gm->car_rigi ? WorldCorners(gm->car_rigi->gameObject()) : std::vector<Vec3>{};
        const std::vector<Vec3> markerCorners = crane && step ? WorldCorners(step->gameObject()) : std::vector<Vec3>{};
        const std::vector<Image*> images = ShownImages(*engine);
        const std::vector<Canvas*> canvases = RootCanvases();
        for (std::size_t s = 0; s < std::size(kShapes); ++s) {
            UseScreen(kShapes[s].width, kShapes[s].height, canvases);
            std::vector<Box> covers{ProjectedBounds(desk, *floor->OptionCamera())};
            covers.front().what = "the desk";
            for (const Box& b : PanelRects(images)) covers.push_back(b);
            if (gm->car_rigi)
                Check("load", loadCorners, *main, covers, kShapes[s], engine->time().frameCount, load[s]);
            if (crane && step)
                Check("marker", markerCorners, *main, covers, kShapes[s], engine->time().frameCount, marker[s]);
        }
        UseScreen(options.screenWidth, options.screenHeight, canvases);
    }
    ASSERT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    ASSERT_GT(leverFrames, 0) << replay.file << " never reaches the lever phase";
    ASSERT_GT(checkedFrames, leverFrames / 2) << replay.file << ": the main camera moves on most lever-phase frames";
    for (std::size_t s = 0; s < std::size(kShapes); ++s)
        for (Worst* w : {&load[s], &marker[s]}) {
            if (w->frame < 0) continue;
            EXPECT_EQ(w->offScreen, 0) << kShapes[s].what << ": " << w->offScreen << " lever-phase frames off the screen, first "
                                       << w->offDetail;
            EXPECT_GE(w->clear, kMinClear) << kShapes[s].what << ": only " << int(w->clear * 100)
                                           << " % clear at frame " << w->frame << ": " << w->detail;
        }
}

std::string Name(const ::testing::TestParamInfo<WinningReplay>& info) {
    std::string name = info.param.scene + "_" + info.param.file.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LeverPhaseVisibility, ::testing::ValuesIn(WinningReplays()), Name);

TEST(LeverPhaseVisibilityCover, EveryLevelInTheBuildListIsChecked) {
    std::vector<WinningReplay> replays = WinningReplays();
    for (const std::string& scene : LevelScenes())
        EXPECT_TRUE(std::any_of(replays.begin(), replays.end(), [&](const WinningReplay& r) { return r.scene == scene; }))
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
