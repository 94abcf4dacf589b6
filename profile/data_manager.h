#pragma once
// The content tables: level, bonus and tool order and titles, console skins and house
// decoration styles, read from the XML documents of Resources/Config.
//
// A table is filled the first time a lookup misses: the whole document is read and every
// row added under its integer id (the first row of an id wins). A lookup of an id the
// document lacks reads the document again. Rows once loaded stay for the run, so a later
// change of the A/B index or of the language only affects rows added by a later reload.
//
// Rows whose "ID" or integer attribute is not a decimal 32-bit integer are skipped with a
// "数据有误" line; the rest of the document still loads.
//
//   const LevelData* row = DataManager::m_LevelDataManager.GetIDData(3);
//   int pos = LevelDataManager::LevelPosition(levelId, rowCount);   // order-table row of a level

#include <map>
#include <optional>
#include <string>

namespace hoist {

class Engine;

// [SECTION] Records

/// One row of any of the six level-side tables.
struct LevelData {
    int id = 0;            ///< "ID": level/bonus/tool number, or position in an order table (from 1)
    std::string levelStr;  ///< "Info": title text, or in an order table the decimal number it names

    int ID() const { return id; }
    const std::string& LevelStr() const { return levelStr; }
};

/// One row of the skin table (console skins) or of the rope-skin table.
struct SkinData {
    int id = 0;                ///< skin id, 0, 1, 2 ... ; indexes the ownership list
    int prefabName = 0;        ///< number of the console look and of its sprite "skinIndex_" + number
    int skinType = 0;          ///< 0: the random skin unlock may offer it; other values never
    int lockType = 0;          ///< stored, unused
    int unlockDiamondNum = 0;  ///< price in the skin shop (coins)

    int ID() const { return id; }
    int PrefabName() const { return prefabName; }
    int SkinType() const { return skinType; }
    int LockType() const { return lockType; }
    int UnlockDiamondNum() const { return unlockDiamondNum; }
};

/// One style of a house item.
struct HouseStyleData {
    int id = 0;             ///< the house's id
    int id_small = 0;       ///< the style id within the house
    std::string kindsName;  ///< the house's name
    int unlockType = 0;     ///< how the home panel sells it
    int price = 0;          ///< coins

    int ID() const { return id; }
    int ID_Small() const { return id_small; }
    const std::string& KindsName() const { return kindsName; }
    int UnlockType() const { return unlockType; }
    int Price() const { return price; }
};

/// One house item (a kind of decoration) with its styles by style id.
struct HouseData {
    int id = 0;
    std::string kindsName;    ///< from the first row of this id
    int defaultSelectID = 0;  ///< style shown before any choice; from the first row of this id
    std::map<int, HouseStyleData> m_HouseStyleDataDic;

    int ID() const { return id; }
    const std::string& KindsName() const { return kindsName; }
    int DefaultSelectID() const { return defaultSelectID; }
};

// [SECTION] Level-side tables

class LevelDataManager {
public:
    std::map<int, LevelData> m_LevelDataDic;        ///< level titles by level number
    std::map<int, LevelData> m_LevelIDDic;          ///< level order by position (from 1)
    std::map<int, LevelData> m_LevelDataDic_Bonus;  ///< bonus titles by bonus number
    std::map<int, LevelData> m_LevelIDDic_Bonus;    ///< bonus order by position (from 1)
    std::map<int, LevelData> m_ToolDataDic;         ///< tool titles by tool number
    std::map<int, LevelData> m_ToolIDDic;           ///< tool reward order by position

    /// Row `id` of the table chosen by `selector`: 1 level titles, 2 level order, 3 bonus titles,
    /// 4 bonus order, 5 tool titles, 6 tool order; null for any other selector or a missing row.
    const LevelData* GetData(int selector, int id);
    /// Level titles ("LevelData", "_zh" appended when the bridge reports Chinese).
    const LevelData* GetLevelData(int id);
    /// Level order ("LevelIDData_New" when the A/B index is not 0, else "LevelIDData").
    const LevelData* GetIDData(int id);
    /// Bonus titles ("BonusLevelData" / "_zh").
    const LevelData* GetLevelData_Bonus(int id);
    /// Bonus order ("BonusLevelIDData_New" / "BonusLevelIDData").
    const LevelData* GetIDData_Bonus(int id);
    /// Tool titles ("ToolData" / "_zh").
    const LevelData* GetToolData(int id);
    /// Tool reward order ("ToolIDData_New" / "ToolIDData").
    const LevelData* GetToolIDData(int id);

    /// Reads the three title tables (in the bridge's language) where they are still empty.
    void LoadTitleTables();
    /// Reads the three order tables of A/B index `sorderIndex` where they are still empty.
    void LoadOrderTables(int sorderIndex);

    /// Order-table position of running number `runningNumber` in a table of `rowCount` rows:
    /// ((runningNumber - 1) mod rowCount) + 1 with a truncating remainder; with 0 rows (or fewer)
    /// the running number itself. Every part that turns a running level number into a row uses this.
    static int LevelPosition(int runningNumber, int rowCount);

    /// Level number named by the level order row of running level `levelId` (position over
    /// `rowCount` rows). nullopt, with a "数据有误" line, when that row is missing or its Info is
    /// not a decimal integer.
    std::optional<int> GetLevelNumber(int levelId, int rowCount);
    /// The same for a running bonus level over the bonus order table.
    std::optional<int> GetBonusLevelNumber(int bonusLevelId, int rowCount);
    /// Title of running level `levelId`: Info of the level title row named by its order row;
    /// "" (with "数据有误") when either row is missing or the order row's Info is not a number.
    std::string GetLevelTitle(int levelId, int rowCount);
    /// The same for a running bonus level and the bonus title table.
    std::string GetBonusLevelTitle(int bonusLevelId, int rowCount);
};

// [SECTION] Skin tables

class SkinDataManager {
public:
    std::map<int, SkinData> m_SkinDataDic;  ///< console skins ("SkinData")
    std::map<int, SkinData> m_TailDataDic;  ///< rope skins ("GarageData"); nothing asks for them

    /// selector 1: GetSkinData(id); 2: GetTailData(id); otherwise null.
    const SkinData* GetData(int selector, int id);
    const SkinData* GetSkinData(int id);
    const SkinData* GetTailData(int id);
    /// Reads both tables where they are still empty.
    void LoadTables();
};

// [SECTION] House table

class HouseDataManager {
public:
    std::map<int, HouseData> m_HouseDataDic;  ///< houses by id ("HouseData"; one row per style)

    /// selector 1: GetHouseData(id); otherwise null.
    const HouseData* GetData(int selector, int id);
    const HouseData* GetHouseData(int id);

    /// Preference key of a style's unlock flag: "HouseLock " + house id + style id, in decimal
    /// with nothing between the two numbers (house 1 style 12 and house 11 style 2 share a key).
    static std::string StyleLockKey(int id, int id_samll);
    /// The stored unlock flag of a style (1 = unlocked); 0 when absent.
    static int GetStyleLockState(int id, int id_samll);
    /// True when the player owns the style: its unlock flag is 1, or it is its house item's
    /// default style (shown and owned from the start, before the home was ever opened).
    static bool IsStyleOwned(const HouseData& house, int id_samll);
    /// A style picked at random with equal chances among every style of the loaded house table
    /// the player does not own (IsStyleOwned); null when there is none. Does not load the table.
    const HouseStyleData* GetRandomHouse();
};

// [SECTION] Holder

/// The three table managers, reached from every part of the game.
class DataManager {
public:
    static inline LevelDataManager m_LevelDataManager;
    static inline SkinDataManager m_SkinDataManager;
    static inline HouseDataManager m_HouseDataManager;

    /// Empties every table: when a run starts and when it ends (AddRunReset), and in tests that
    /// read a table again within one run. Pointers from earlier lookups dangle afterwards.
    static void ResetForTests();

    /// From now on, whenever a scene of `engine` has loaded (its objects created, before its
    /// first frame), the tables a level reads in its first frame are read if still empty: the
    /// title and skin tables, and the order tables of the A/B index the first frame is about
    /// to fix (PlayerConfigManager::SorderIndexToCome). So a level's first frame costs no more
    /// than the next; what a table holds does not change.
    static void PreloadWhenScenesLoad(Engine& engine);
};

}  // namespace hoist
