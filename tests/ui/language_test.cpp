// One language at a time: every panel text of every screen, listed in an English game, holds
// no Chinese letter; in a Chinese game every text that has a translation shows it and none holds
// an English word (the game's name aside). The rate prompt a level opens and the about panel's
// pages count with the screens. The debug panel (for testers, bilingual on purpose) is left out.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ads/native_ad_manger.h"
#include "platform/ui/ui.h"
#include "profile/resources_manager.h"
#include "tests/support/game_scene_fixture.h"
#include "ui/ad_click_guard.h"
#include "ads/toast_text.h"
#include "ui/ui_manager.h"

namespace hoist::test {
namespace {

/// True when `text` holds a Han letter or CJK punctuation (UTF-8).
bool HasHan(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        if (len == 3 && i + 2 < text.size()) {
            unsigned cp = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            if ((cp >= 0x3000 && cp <= 0x303F) || (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF))
                return true;
        }
        i += len;
    }
    return false;
}

/// True when `text` holds an English word: two Latin letters in a row, the game's name aside.
bool HasEnglishWord(std::string text) {
    for (std::size_t at; (at = text.find("Hoist")) != std::string::npos;) text.erase(at, 5);
    int run = 0;
    for (char c : text) {
        run = ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ? run + 1 : 0;
        if (run >= 2) return true;
    }
    return false;
}

bool InDebugPanel(const GameObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->Parent())
        if (t->gameObject().Name() == "GMPanel") return true;
    return false;
}

// The screens a player meets: boot and loading, a level with every panel of the UI root, the ad
// facade's dialogs and the rate prompt, a bonus level, the home, the skin shop, the claw machine
// and the building site.
const char* const kScreens[] = {"Boot", "Loading", "Scene_1", "Bonus_1", "Game_1", "Game_2", "Game_wwj", "Game_3"};

class LanguageTest : public GameSceneTest, public ::testing::WithParamInterface<const char*> {
protected:
    void Open(Language language) {
        EngineOptions options;
        options.language = language;
        MakeEngine(options);
        LoadNow(GetParam());
        // The rate prompt, as level 5 opens it over the level.
        if (std::string(GetParam()) == "Scene_1")
            if (GameObject* review = ResourcesManager::Instance().GetCommonPrefab("APPReview"))
                engine->Instantiate(*review, nullptr);
        Frames(90);  // panels fill their texts in their first frames
        // Panels that have not been shown yet swap their texts when they first show; do it now.
        for (UIBase* panel : All<UIBase>()) panel->ChangeLanguage();
    }
    template <class T>
    std::vector<T*> All() {
        std::vector<T*> out;
        for (Scene* scene : engine->LoadedScenes()) {
            if (!scene) continue;
            for (const auto& root : scene->Roots())
                for (T* t : root->GetComponentsInChildren<T>(true))
                    if (!InDebugPanel(t->gameObject())) out.push_back(t);
        }
        return out;
    }
};

TEST_P(LanguageTest, AnEnglishGameShowsNoChineseText) {
    Open(Language::English);
    int texts = 0;
    for (Text* text : All<Text>()) {
        ++texts;
        EXPECT_FALSE(HasHan(text->GetText())) << text->gameObject().Path() << ": \"" << text->GetText() << "\"";
    }
    EXPECT_GT(texts, 0);
}

TEST_P(LanguageTest, AChineseGameShowsEveryTranslation) {
    Open(Language::Chinese);
    for (UIBase* panel : All<UIBase>()) {
        const std::size_t n = std::min(panel->textList.size(), panel->textContentList.size());
        for (std::size_t i = 0; i < n; ++i) {
            Text* text = panel->textList[i].get();
            if (!text) continue;
            SCOPED_TRACE(text->gameObject().Path());
            EXPECT_EQ(text->GetText(), panel->textContentList[i]);
            EXPECT_TRUE(HasHan(panel->textContentList[i])) << "a translation is Chinese";
        }
    }
}

TEST_P(LanguageTest, AChineseGameShowsNoEnglishWord) {
    Open(Language::Chinese);
    int texts = 0;
    for (Text* text : All<Text>()) {
        ++texts;
        EXPECT_FALSE(HasEnglishWord(text->GetText())) << text->gameObject().Path() << ": \"" << text->GetText() << "\"";
    }
    EXPECT_GT(texts, 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, LanguageTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The toasts: every toast the game raises reads in the game's language, English in an English
// game and the Chinese form in a Chinese one.
class ToastLanguageTest : public GameSceneTest {
protected:
    /// The texts of the toasts on screen now (the risen copies of the toast template).
    std::vector<std::string> ShownToasts() {
        std::vector<std::string> out;
        NativeAdManger* ads = engine->FindObjectOfType<NativeAdManger>();
        Transform* tips = ads ? ads->transform().Find("Tips") : nullptr;
        EXPECT_NE(tips, nullptr) << "the ad facade holds its toasts under Tips";
        if (!tips) return out;
        for (Text* text : tips->gameObject().GetComponentsInChildren<Text>(false)) out.push_back(text->GetText());
        return out;
    }
};

TEST_F(ToastLanguageTest, EveryToastReadsInTheGamesLanguage) {
    for (Language language : {Language::English, Language::Chinese}) {
        for (const auto& [zh, en] : kToastTexts) {
            SCOPED_TRACE(std::string(language == Language::English ? "English: " : "Chinese: ") + std::string(zh));
            EngineOptions options;
            options.language = language;
            MakeEngine(options);
            LoadNow("Scene_1");
            Frames(2);
            AdClickGuard::PopTip(std::string(zh));
            Frames(2);
            const std::vector<std::string> shown = ShownToasts();
            ASSERT_EQ(shown.size(), 1u) << "one toast rises";
            if (language == Language::English) {
                EXPECT_EQ(shown[0], en);
                EXPECT_FALSE(HasHan(shown[0]));
            } else {
                EXPECT_EQ(shown[0], zh);
            }
            EXPECT_TRUE(HasHan(zh)) << "the table is keyed by the Chinese form";
        }
    }
}

TEST_F(ToastLanguageTest, ARefusedQuickClickSaysSoInEnglish) {
    EngineOptions options;
    options.language = Language::English;
    MakeEngine(options);
    LoadNow("Scene_1");
    Frames(2);
    AdClickGuard guard;
    ASSERT_TRUE(guard.TryClick());
    EXPECT_FALSE(guard.TryClick());
    Frames(2);
    EXPECT_EQ(ShownToasts(), std::vector<std::string>{"Too many taps, try again in a moment"});
}

// The privacy policy and the user agreement, opened from the settings on the about panel's
// pages (the SDK stand-in has no pages of its own), in the game's language.
TEST_F(ToastLanguageTest, TheAboutPanelsPagesReadInTheGamesLanguage) {
    for (Language language : {Language::English, Language::Chinese}) {
        const bool zh = language == Language::Chinese;
        SCOPED_TRACE(zh ? "Chinese" : "English");
        EngineOptions options;
        options.language = language;
        MakeEngine(options);
        LoadNow("Scene_1");
        Frames(2);
        UIManager::Instance()->ShowHidePanel("SetPanel", true, UIManager::kTweenStateDefault);
        Frames(2);
        for (const char* button : {"PrivacyBtn", "AgreementBtn"}) {
            SCOPED_TRACE(button);
            Click(std::string("/UIRoot/SetPanel/Frame/") + button);
            for (const char* part : {"Header/Title", "Body", "OkBtn/Label"}) {
                const std::string& text =
                    Obj(std::string("/UIRoot/SetPanel/SthPanel/PageFrame/") + part).GetComponent<Text>()->GetText();
                EXPECT_FALSE(text.empty()) << part;
                EXPECT_EQ(HasHan(text), zh) << part << ": " << text;
                if (zh) {
                    EXPECT_FALSE(HasEnglishWord(text)) << part << ": " << text;
                }
            }
            Click("/UIRoot/SetPanel/SthPanel/PageFrame/OkBtn");
        }
    }
}

TEST(LanguageText, HanDetection) {
    EXPECT_TRUE(HasHan("关卡 1"));
    EXPECT_TRUE(HasHan("Quit？"));  // a full-width question mark
    EXPECT_FALSE(HasHan("Level 1"));
    EXPECT_FALSE(HasHan("Café ×2 → 50"));
    EXPECT_TRUE(HasEnglishWord("第 1 关 OK"));
    EXPECT_FALSE(HasEnglishWord("《Hoist》×2 x5 A/B 测试"));
}

}  // namespace
}  // namespace hoist::test
