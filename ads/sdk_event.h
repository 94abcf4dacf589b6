#pragma once
// The per-feature analytics hook the panels call at many points. Each call composes an
// attribute set (level text, place) and delivers it to no back end for now.
//
//   SDK_Event::Report(MissionCode::LevelRestarted, data->levelId, MissionPlace::ZhuYeBtn);
//
// A report is (code, level, place): the code says what happened (MissionCode), the level is the
// level number it happened on (or another id the code names), the place is an index into the
// place table (MissionPlace, whose names are the place texts), or MissionPlace::None.

#include <map>
#include <string>

#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"

namespace hoist {

/// What a report says happened: the first argument of SDK_Event::Report and Mission_Custom.
namespace MissionCode {
inline constexpr int VideoAsked = 0;       ///< a rewarded video was asked for (its place says which)
inline constexpr int VideoRewarded = 1;    ///< the reward of a video was granted (same place as asked)
inline constexpr int LevelCompleted = 3;   ///< a level was completed, after its interstitial
inline constexpr int LevelStarted = 4;     ///< a level (or a revive) started
inline constexpr int LevelPassed = 5;      ///< a level was won or skipped
inline constexpr int LevelFailed = 6;      ///< a level was lost, or given up from the in-level panel
inline constexpr int LevelRestarted = 7;   ///< the in-level panel restarted a level
inline constexpr int BonusRestarted = 8;   ///< the in-level panel restarted a bonus level
inline constexpr int AdsBought = 9;        ///< places 0 and 1 read "BuyCommonAds" and "BuySkinAds"
inline constexpr int SkinBought = 10;      ///< a skin was bought with coins (level: the skin index)
inline constexpr int ScreenEntered = 11;   ///< the home (place Home) or skin (place Skin) screen opened
inline constexpr int ScreenLeft = 12;      ///< the building or home (place Home) or skin screen (Skin) closed
inline constexpr int StyleUnlocked = 13;   ///< a house style was unlocked (level: house id, place: style id)
}  // namespace MissionCode

/// The place table: the third argument of SDK_Event::Report, named by the text it reports.
namespace MissionPlace {
inline constexpr int None = -1;  ///< no place
inline constexpr int LevelComplete = 0;
inline constexpr int Revive = 1;
inline constexpr int MuitiCoin = 2;
inline constexpr int NewSkin = 3;
inline constexpr int ZhuYeBtn = 4;
inline constexpr int BonusOver = 5;
inline constexpr int BonusStart = 6;
inline constexpr int SkipMainPanel = 7;
inline constexpr int SkipFailedPanel = 8;
inline constexpr int VideoUnlockHomeBtn = 9;
inline constexpr int LevelComplete_Bonus = 10;
inline constexpr int SkipMainPanel_Bonus = 11;
inline constexpr int SkipFailedPanel_Bonus = 12;
inline constexpr int SkinPanel_GetCoin = 13;
inline constexpr int Home = 14;
inline constexpr int Skin = 15;
inline constexpr int WWJ_getSkin = 16;
inline constexpr int WWJ_getPayNum = 17;
inline constexpr int Count = 18;  ///< entries in the table
}  // namespace MissionPlace

class SDK_Event : public Component {
public:
    bool isDebugVersion = false;  ///< copied from the profile when the scene starts

    /// Composes the attributes of one report (`name` a MissionCode, `value_2_index` a MissionPlace).
    void Mission_Custom(int name, int level, int value_2_index);
    /// The attributes the last Mission_Custom composed (tests and a future back end).
    const std::map<std::string, std::string>& LastAttributes() const { return lastAttributes_; }

    void Mission_Begin() {}
    void Mission_Completed() {}
    void Mission_Failed() {}
    void JudgePlayGameDayNum() {}

    /// Mission_Custom on the bridge's sDK_Event; logged when there is none.
    static void Report(int name, int level, int value_2_index);

    static void Describe(Fields<SDK_Event>&) {}

protected:
    void OnFirstFrame() override;

private:
    std::map<std::string, std::string> lastAttributes_;
};

}  // namespace hoist
