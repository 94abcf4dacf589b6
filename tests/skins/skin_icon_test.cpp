// Every skin's shop card, and its prize picture in the claw machine, is drawn in the colours of
// the desk it sells: the desk of a level dressed in the skin (its stand, trim, lever sticks and
// knobs, as the game shows them) against the pixels of the shipped pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "level/option_floor.h"
#include "platform/render/render.h"
#include "profile/data_manager.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/png_reader.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

using Rgb = std::uint32_t;

Rgb ToRgb(Color c) {
    auto byte = [](float v) { return static_cast<Rgb>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

std::string Hex(Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", c);
    return text;
}

/// The colours the player sees on the rope levels' desk: every renderer left on under it.
std::set<Rgb> DeskColours(Transform& layout) {
    std::set<Rgb> out;
    for (MeshRenderer* r : layout.gameObject().GetComponentsInChildren<MeshRenderer>(false))
        if (r->Enabled()) out.insert(ToRgb(r->material().GetColor()));
    return out;
}

/// Pixels of each opaque colour of a picture.
std::map<Rgb, int> Pixels(const test::Picture& p) {
    std::map<Rgb, int> out;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const test::Picture::Pixel px = p.At(x, y);
            if (px.a == 255) ++out[static_cast<Rgb>(px.r << 16 | px.g << 8 | px.b)];
        }
    return out;
}

class SkinIconTest : public test::GameSceneTest {};

TEST_F(SkinIconTest, EveryCardIsDrawnInTheColoursOfTheDeskItSells) {
    const test::LibPng* png = test::LibPng::Get();
    if (!png) GTEST_SKIP() << "libpng16 is not installed";
    MakeEngine();
    LoadNow("Scene_1");
    Frames(2);
    std::map<int, SkinData> skins = DataManager::m_SkinDataManager.m_SkinDataDic;
    if (skins.empty()) {
        DataManager::m_SkinDataManager.GetSkinData(0);
        skins = DataManager::m_SkinDataManager.m_SkinDataDic;
    }
    ASSERT_GE(skins.size(), 5u);
    for (const auto& [id, skin] : skins) {
        const int number = skin.PrefabName();
        SCOPED_TRACE("skin " + std::to_string(id) + " (desk " + std::to_string(number) + ")");
        LoadNow("Scene_1");  // the desk as it ships, then dressed in the skin
        Frames(2);
        OptionFloor& floor = *OptionFloor::Instance();
        floor.ChangeSkin(number);
        Frames(1);
        const std::set<Rgb> desk = DeskColours(*floor.transParent_180);
        ASSERT_GE(desk.size(), 4u) << "a stand, sticks and three knobs";
        std::vector<std::string> pictures = {"skinIndex_" + std::to_string(number)};
        if (number > 0) pictures.push_back("skinIndex_big_" + std::to_string(number));
        for (const std::string& name : pictures) {
            SCOPED_TRACE(name);
            std::string error;
            std::optional<test::Picture> picture =
                test::ReadPng(*png, fs::path(HOIST_SOURCE_DIR) / "assets/Resources/UI" / (name + ".png"), error);
            ASSERT_TRUE(picture) << error;
            const std::map<Rgb, int> pixels = Pixels(*picture);
            const int enough = picture->width * picture->height / 400;  // a lever knob and more
            for (Rgb colour : desk) {
                auto it = pixels.find(colour);
                EXPECT_GE(it == pixels.end() ? 0 : it->second, enough) << Hex(colour) << " of the desk is not on the card";
            }
        }
    }
}

}  // namespace
}  // namespace hoist
