// The rate prompt of level 5: it opens over the level on a first start of level 5, and either
// button reports the choice through the SDK and closes it.

#include <gtest/gtest.h>

#include <string>

#include "platform/host/publisher_sdk.h"
#include "profile/game_data.h"
#include "tests/support/game_scene_fixture.h"
#include "ui/app_review.h"

namespace hoist::test {
namespace {

class APPReviewTest : public GameSceneTest {
protected:
    void OpenLevel(int levelId) {
        MakeEngine();
        LoadNow("Scene_1");  // the services come with it; then the level number is set and the level reloaded
        GameData::Instance()->SetLevelID(levelId);
        LoadNow("Scene_5");
        Frames(2);
    }
};

TEST_F(APPReviewTest, LevelFiveOpensThePromptAndEachButtonReportsAndCloses) {
    struct Case {
        const char* button;
        const char* label;
    };
    const Case kCases[] = {{"/APPReview/Frame/RateBtn", "rate"}, {"/APPReview/Frame/CloseBtn", "later"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.button);
        OpenLevel(5);
        ASSERT_NE(engine->FindByPath("/APPReview"), nullptr) << "the prompt is up on level 5";
        Click(c.button);
        EXPECT_EQ(engine->FindByPath("/APPReview"), nullptr) << "closed";
        const auto events = SdkStandIn::State(*engine).CallsOf("SendEvent", APPReview::kEvent);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].attributes.at("label"), c.label);
    }
}

TEST_F(APPReviewTest, OtherLevelsOpenNoPrompt) {
    OpenLevel(4);
    EXPECT_EQ(engine->FindByPath("/APPReview"), nullptr);
}

}  // namespace
}  // namespace hoist::test
