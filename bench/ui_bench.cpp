// A frame of a 300-widget panel tree with hit testing, and its parts.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/ui/ui.h"

namespace hoist {
namespace {

struct PanelTree {
    std::unique_ptr<Engine> engine;
    int clicks = 0;

    // Ten panels (a background image under a canvas group), each with 29 more graphics: rows
    // of a button image with a text label on it, and a few badges. 300 graphics in all.
    PanelTree() {
        log::SetStderrEnabled(false);
        auto dir = std::filesystem::temp_directory_path() / "hoist-bench-ui";
        std::filesystem::create_directories(dir / "Resources");
        std::ofstream(dir / "project.json") << R"({"scenes": ["Bench"]})";
        EngineOptions options;
        options.assetsDir = dir;
        options.inMemoryPrefs = true;
        options.screenWidth = 1080;
        options.screenHeight = 2340;
        engine = std::make_unique<Engine>(options);
        GameObject* root = CreateUiObject(*engine, "UIRoot");
        root->AddComponent<Canvas>();
        auto place = [](GameObject* o, Vec2 anchored, Vec2 size) {
            auto& rt = static_cast<RectTransform&>(o->transform());
            rt.SetSizeDelta(size);
            rt.SetAnchoredPosition(anchored);
        };
        for (int p = 0; p < 10; ++p) {
            GameObject* panel = CreateUiObject(*engine, "Panel" + std::to_string(p), &root->transform());
            place(panel, {0, 0}, {1000, 2000});
            panel->AddComponent<CanvasGroup>();
            panel->AddComponent<Image>();
            int graphics = 1;
            for (int row = 0; graphics < 30; ++row) {
                GameObject* button = CreateUiObject(*engine, "Btn" + std::to_string(row), &panel->transform());
                place(button, {(row % 3 - 1) * 300.0f, 900 - row * 130.0f}, {280, 110});
                button->AddComponent<Image>();
                button->AddComponent<Button>()->onClick.Add([this] { ++clicks; });
                ++graphics;
                if (graphics < 30) {
                    GameObject* label = CreateUiObject(*engine, "Label", &button->transform());
                    place(label, {0, 0}, {260, 90});
                    label->AddComponent<Text>()->SetText("关卡 " + std::to_string(row));
                    ++graphics;
                }
                if (graphics < 30 && row % 4 == 0) {
                    GameObject* badge = CreateUiObject(*engine, "Dot", &button->transform());
                    place(badge, {120, 40}, {30, 30});
                    badge->AddComponent<Image>()->SetRaycastTarget(false);
                    ++graphics;
                }
            }
        }
        engine->Step(1.0f / 60);
    }
    ~PanelTree() { log::SetStderrEnabled(true); }
};

// Points spread over the screen, some on buttons, some on labels, some on backgrounds only.
Vec2 Point(int i) { return {static_cast<float>(97 * i % 1080), static_cast<float>(331 * i % 2340)}; }

void BM_UiFrame300WidgetsPressAndRelease(benchmark::State& state) {
    PanelTree tree;
    Input& input = tree.engine->input();
    int i = 0;
    for (auto _ : state) {
        // Every frame a press or a release: one hit test each, plus the canvas refresh.
        Vec2 p = Point(i / 2);
        if (i % 2 == 0)
            input.FeedPointerDown(p);
        else
            input.FeedPointerUp(p);
        tree.engine->Step(1.0f / 60);
        ++i;
    }
    benchmark::DoNotOptimize(tree.clicks);
}
BENCHMARK(BM_UiFrame300WidgetsPressAndRelease)->Unit(benchmark::kMicrosecond);

void BM_UiRaycast300Widgets(benchmark::State& state) {
    PanelTree tree;
    UiService& ui = tree.engine->Service<UiService>();
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ui.Raycast(Point(i++)));
}
BENCHMARK(BM_UiRaycast300Widgets)->Unit(benchmark::kMicrosecond);

void BM_UiDrawList300Widgets(benchmark::State& state) {
    PanelTree tree;
    UiService& ui = tree.engine->Service<UiService>();
    for (auto _ : state) benchmark::DoNotOptimize(ui.DrawList());
}
BENCHMARK(BM_UiDrawList300Widgets)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hoist
