// Channel names and the global sound switch.

#include "platform/audio/audio.h"
#include "profile/global_date.h"
#include "tests/profile/profile_fixture.h"

namespace hoist {
namespace {

// Runs exact and near-miss names through SetGameChannel and reads the static GlobalDate fields
// back, then checks that Sound turns the profile's sound effects switch into a listener volume of
// 0 or 1. The name test works on static state alone, while the sound test boots the profile first
// because it needs GameData and the audio service.
TEST(GlobalDate, ChannelNamesMustMatchExactly) {
    struct Case {
        const char* name;
        Channel channel;
    };
    const Case kCases[] = {
        {"vivo", Channel::VIVO},       {"vivoml", Channel::VIVO},       {"vivosd", Channel::VIVO},
        {"oppo", Channel::OPPO},       {"oppoml", Channel::OPPO},       {"xiaomi", Channel::XiaoMi},
        {"xiaomily", Channel::XiaoMi}, {"xiaomimj", Channel::XiaoMi},   {"huawei", Channel::HuaWei},
        {"huaweisd", Channel::HuaWei}, {"meizu", Channel::MeiZu},       {"ad4399", Channel::Ad4399},
        {"Huawei", Channel::CSJ},      {"", Channel::CSJ},              {"vivo ", Channel::CSJ},
        {"csj", Channel::CSJ},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Start from a value other than the CSJ fallback, so an unmatched name has to overwrite
        // it: "Huawei", "" and "vivo " must end at CSJ, not keep MeiZu.
        GlobalDate::gameChannel = Channel::MeiZu;
        GlobalDate::SetGameChannel(c.name);
        EXPECT_EQ(GlobalDate::gameChannel, c.channel);
    }
    GlobalDate::Reset();
    EXPECT_EQ(GlobalDate::gameChannel, Channel::CSJ);
    EXPECT_EQ(GlobalDate::gameState, GameState::NONE);
    EXPECT_FLOAT_EQ(GlobalDate::onclickAdTime, 1.5f);
    EXPECT_EQ(GlobalDate::homeSelect, -1);
}

class GlobalDateTest : public test::ProfileTest {};

TEST_F(GlobalDateTest, SoundFollowsTheSoundEffectsSwitch) {
    GameData& profile = Boot();
    AudioService& audio = engine->Service<AudioService>();
    profile.SetIsCanPlaySounEffect(false);
    GlobalDate::Sound();
    EXPECT_EQ(audio.ListenerVolume(), 0.0f);
    profile.SetIsCanPlayBgm(false);  // music alone does not decide
    profile.SetIsCanPlaySounEffect(true);
    GlobalDate::Sound();
    EXPECT_EQ(audio.ListenerVolume(), 1.0f);
}

}  // namespace
}  // namespace hoist
