#pragma once
// The player's profile: coins, level and bonus-level progress, the three sound switches, the
// console skin in use and the skins owned. One GameData lives on an object of the boot scene,
// survives every scene change and is reached through GameData::Instance().
//
// It reads the profile from the preferences store when it is created and writes each record
// the moment a setter changes it; there is no save step. Changes of coins, level and the three
// switches are broadcast through GameDataChangeEvent.
//
// Stored records (every value a decimal int32 or "True"/"False", fields joined by "/"):
//   "GameMainData_Velmora"  level/coins/bonus level      e.g. "7/120/3"
//   "Music"                 music/sound/vibration        e.g. "False/True/True"
//   "Skin_SelectedID"       cloth id/tail id             e.g. "2/0"
//   "Cloth_LockInfoID"      one 0/1 flag per skin id     e.g. "1/0/0/1"
//   "BonusState"            int, 1 = next level is a bonus level
// A record that does not read back (wrong field count, a field that is not a decimal int32 or a
// flag) logs "数据有误" and is left as it is in the store; the profile then goes on with the
// new-profile values for that record.
//
// A won level's reward is owed from the moment the result panel (or a bonus level's reward panel)
// opens until its last coin is in:
//   "RewardOwed"            coins/level id/bonus flag   e.g. "500/7/0"
// A start that finds it pays it at once, as does the end of the run; a coin that lands while it
// is owed is taken from it in the same write, so no coin is paid twice and none is lost to a
// kill at any moment.
//
// StringManager holds every key name of the game.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"
#include "platform/engine/reflect.h"
#include "profile/level_pacing.h"

namespace hoist {

class LevelDataManager;
struct LevelData;
class Transform;

/// What a GameDataChangeEvent is about.
enum class GameDataType { Diamond, Music, Sound, Shake, Level, None };

}  // namespace hoist

HOIST_ENUM(hoist::GameDataType, "Diamond", "Music", "Sound", "Shake", "Level", "None")

namespace hoist {

// [SECTION] Key names

/// Every preference key of the game, byte for byte (mind the blanks in " HouseSortRealState" and
/// "HouseLock ").
struct StringManager {
    static constexpr std::string_view GameMainData = "GameMainData_Velmora";
    static constexpr std::string_view BonusState = "BonusState";
    static constexpr std::string_view ClothLockedInfoID = "Cloth_LockInfoID";
    static constexpr std::string_view SkinSelectedID = "Skin_SelectedID";
    static constexpr std::string_view Music = "Music";
    static constexpr std::string_view player_ab = "player_ab_1";
    static constexpr std::string_view bonus_ab = "bonus_ab_1";
    static constexpr std::string_view GetABDone = "GetABDone_1";
    static constexpr std::string_view HouseSortRealState = " HouseSortRealState";
    static constexpr std::string_view HouseLock = "HouseLock ";
    static constexpr std::string_view HouseCurrSelect = "HouseCurrSelect";
    static constexpr std::string_view Num_afterClickSkin = "Num_skin";
    static constexpr std::string_view Num_afterClickHome = "Num_home";
    // Keys of the building, analytics and shop code, listed here so that every key has one home.
    static constexpr std::string_view LevelUpgrade = "LevelUpgrade";
    static constexpr std::string_view levelEnter = "levelEnter";
    static constexpr std::string_view levelFinish = "levelFinish";
    static constexpr std::string_view levelFail = "levelFail";
    static constexpr std::string_view ShowgameMenu = "ShowgameMenu";
    static constexpr std::string_view Unlockfurniture = "Unlockfurniture";
    static constexpr std::string_view Unlockskin = "Unlockskin";
    /// The reward of the level just won, until it is paid: coins/level id/bonus flag.
    static constexpr std::string_view RewardOwed = "RewardOwed";

    // "HouseLock " + house id + style id: HouseDataManager::StyleLockKey builds it.
    /// "HouseCurrSelect" + house id in decimal. int: selected style, -1 when absent.
    static std::string HouseCurrSelectKey(int houseId);

    /// The first descendant of `root` named `name`, depth first in child order (a child's own
    /// subtree is searched before its next sibling); the root itself never matches. Null if none.
    static Transform* FindChildByName(Transform& root, std::string_view name);
};

// [SECTION] Profile

class GameData : public Component, public LevelPacing {
public:
    /// The one profile, or null before the boot scene made it (and after the engine ended).
    static GameData* Instance();
    /// Raised by the setters: Diamond (coins), Music, Sound, Shake, Level. Never None.
    static inline Event<GameDataType> GameDataChangeEvent;
    /// Raised when StartLoadData has loaded the order tables (each time it runs). A loading screen
    /// that starts later reads LoadDataDone() instead.
    static inline Event<> LoadDataDoneEvent;

    // Designer fields (scene file)
    bool isDebugVersion = false;              ///< a new profile starts with 999999 coins instead of 50
    bool isNeedXiPanNewSuccessJudge = false;  ///< read by the level controller
    float Inser_cd_time = 15;                 ///< interstitial cool-down (seconds of game time)
    float RV_cd_time = 0;                     ///< rewarded-video cool-down (seconds of game time)
    Ref<GameObject> analyticsObj;             ///< object hosting analytics; switched on by StartLoadData

    // The profile. Read these freely; change them only through the setters below, which write the
    // store and raise the event.
    int levelId = 1;                     ///< running number of the next normal level, >= 1, never wraps
    int coinAllNum = 50;                 ///< coins, >= 0
    int bonusLevelId = 1;                ///< running number of the next bonus level, >= 1
    bool currentIsInBonusState = false;  ///< the next level to load is a bonus level
    bool isCanPlayBgm = true;            ///< background music switch
    bool isCanPlaySounEffect = true;     ///< sound-effects switch
    bool isCanShake = true;              ///< vibration switch
    int currentClothId = 0;              ///< console skin in use; may name no skin row: check at use
    int currentTailId = 0;               ///< rope skin; read and written back unchanged
    std::vector<int> cloth_lock_list;    ///< 1/0 per skin id; empty until AnalysisClothLockData

    // Row counts of the order tables, filled by StartLoadData.
    int allnum = 16;           ///< rows of the level order table
    int bonusLevelAllNum = 5;  ///< rows of the bonus order table
    int toolNum = 0;           ///< rows of the tool order table

    // Level pacing (LevelPacing): StartLoadData replaces the numbers with the second set when
    // the A/B index is 1.

    // Run-time flags of the level controller and the panels; memory only.
    bool CurrentResartState = false;          ///< restarted from the in-level panel
    bool CurentStartFromFailedPanel = false;  ///< restarted from the failure panel
    bool isUnLockSkinByWWJ = false;           ///< the claw machine just gave a skin

    // [SECTION] Properties
    int CoinAllNum() const { return coinAllNum; }
    /// Stores, writes the main record, raises Diamond.
    void SetCoinAllNum(int value);
    /// Adds `delta` coins (negative to pay), the sum held in 0..INT32_MAX; as SetCoinAllNum.
    void AddCoinAllNum(int delta);
    int LevelID() const { return levelId; }
    /// Stores `value` (below 1 as 1), writes the main record, raises Level.
    void SetLevelID(int value);
    int BonusLevelId() const { return bonusLevelId; }
    /// Stores, writes the main record; no event.
    void SetBonusLevelId(int value);
    bool CurrentIsInBonusState() const { return currentIsInBonusState; }
    /// Stores, writes "BonusState" as 1 or 0.
    void SetCurrentIsInBonusState(bool value);
    bool IsCanPlayBgm() const { return isCanPlayBgm; }
    /// Stores, writes "Music", raises Music.
    void SetIsCanPlayBgm(bool value);
    bool IsCanPlaySounEffect() const { return isCanPlaySounEffect; }
    /// Stores, writes "Music", raises Sound.
    void SetIsCanPlaySounEffect(bool value);
    bool IsCanShake() const { return isCanShake; }
    /// Stores, writes "Music", raises Shake.
    void SetIsCanShake(bool value);
    int CurrentClothId() const { return currentClothId; }
    /// Stores, writes "Skin_SelectedID" (cloth id/tail id).
    void SetCurrentClothId(int value);
    const std::vector<int>& Cloth_lock_list() const { return cloth_lock_list; }
    /// Replaces the ownership list and writes "Cloth_LockInfoID" (nothing written for an empty list).
    void SetCloth_lock_list(std::vector<int> list);
    bool IsCanPlayInserAds() const { return isCanPlayInserAds; }
    /// Stores; true -> false starts the interstitial cool-down (Inser_cd_time), once.
    void SetIsCanPlayInserAds(bool value);
    bool IsCanPlayRVAds() const { return isCanPlayRVAds; }
    /// Stores; true -> false starts the rewarded-video cool-down (RV_cd_time), once.
    void SetIsCanPlayRVAds(bool value);
    int allNum() const { return allnum; }
    int ToolNum() const { return toolNum; }
    /// The shared level table manager.
    LevelDataManager* LevelManager() const { return m_LevelDataManager; }

    // [SECTION] Operations
    /// Adds `delta` to the level without the lower bound; writes the main record; no event.
    void ChangeLevelID(int delta);
    /// Finishes start-up once the A/B index is fixed: loads the three order tables, takes their row
    /// counts, the A/B pacing, tells the loading screen, switches analytics on. May run again.
    void StartLoadData();
    /// True once StartLoadData has run (the loading screen may leave).
    bool LoadDataDone() const { return loadDataDone; }
    /// Rows of the level, bonus-level and tool title tables, or null.
    const LevelData* GetLevelTittleData(int id) const;
    const LevelData* GetBonusLevelTittleData(int id) const;
    const LevelData* GetToolTittleData(int id) const;
    /// The skin ownership list, read from the store on first use with `count` entries (the skin
    /// table's row count); later calls return it as it is.
    std::vector<int>& AnalysisClothLockData(int count);
    /// Writes "Cloth_LockInfoID" from the list as it is now (after changing a flag in place).
    void SaveClothLockListData();
    /// Raises GameDataChangeEvent(type).
    void TriggerGameDataChangeEvent(GameDataType type);
    /// Back to a new profile in memory after the store was cleared: the values a first start
    /// reads from an empty store, the main and music records written as then (the skin record
    /// is not), and Diamond, Level and Music raised.
    void ResetToNewProfile();
    /// Runs `fn` with all its store writes in one transaction (a purchase: coins + ownership +
    /// selection); events still fire as the setters run.
    void Batch(const std::function<void()>& fn);
    /// Adds `delta` to the int under `key` (absent reads 0), held in INT32_MIN..INT32_MAX; returns
    /// the new value. For the +1 counters ("Unlockskin", "Num_skin" ...).
    static int AddStoredCount(std::string_view key, int delta = 1);

    // [SECTION] The reward owed
    /// Coins owed for a won level and not yet paid (0 when nothing is owed).
    int RewardOwed() const { return rewardOwed; }
    /// The reward of the result on screen is `coins` (>= 0) from now on: the level just won (the
    /// current level id), a bonus level's when `bonus`. Written at once. Owed for this result
    /// already: the amount is replaced (the multiplier raises it). Still owed for an earlier
    /// result: that one is paid first.
    void OweReward(int coins, bool bonus);
    /// A coin of the reward lands: up to `share` coins move from what is owed into the coins, in
    /// one write. Returns the coins moved (0 when nothing is owed: it was paid already). The last
    /// coin of a bonus level's reward also leaves the bonus state.
    int PayOwedReward(int share);
    /// Pays everything owed at once (the next start, the end of the run).
    void SettleOwedReward();

    static void Describe(Fields<GameData>& f);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    void ReadOwedReward();
    void SaveOwedReward();
    void ReadMainData();
    void ReadMusicData();
    void ReadSkinData();
    void SaveMainData();
    void SaveMusicData();
    void SaveSkinData();
    Co WaitResetInserAdState();
    Co WaitResetRVAdState();

    bool isCanPlayInserAds = true;
    bool isCanPlayRVAds = true;
    bool loadDataDone = false;
    LevelDataManager* m_LevelDataManager = nullptr;
    int rewardOwed = 0;          ///< coins owed for the result below
    int rewardOwedLevel = 0;     ///< the level id the result left behind
    bool rewardOwedBonus = false;  ///< the result is a bonus level's
};

/// Saturating int32 addition: the exact sum held in INT32_MIN..INT32_MAX.
int SaturatingAdd(int a, int b);

}  // namespace hoist
