/*
 * Loads the game's XML tables (level titles, level orders, tools, skins, houses) into maps keyed
 * by id and answers lookups from them. A getter that misses reads its document, adds the rows and
 * looks again, while a service fills most tables ahead of time when a scene loads. A level's title
 * takes two steps: the running number is wrapped to a position in the order table, whose text is
 * the level number that keys the title table. Broken rows are logged and skipped, so callers must
 * expect null, nullopt or an empty string.
 */
#include "profile/data_manager.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ads/game_bridge.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/core/xml.h"
#include "profile/game_data.h"
#include "profile/player_config.h"
#include "profile/resources_manager.h"

namespace hoist {
namespace {

// [SECTION] Document choice

bool UseChinese() {
    // Without a bridge the answer is false, which selects the documents with no suffix.
    GameBridge* bridge = GameBridge::Instance();
    return bridge && bridge->IsChineseLanguage;
}

// The language is read when a table is loaded, so rows already in a map keep the language they
// came with. "LevelData" becomes "LevelData_zh" for Chinese.
std::string TitleDocument(const char* base) { return std::string(base) + (UseChinese() ? "_zh" : ""); }

// The default argument is evaluated at each call, so lookups use the order index current at that
// moment, while the preload passes its own. Index 0 gives "LevelIDData"; any other value gives
// "LevelIDData_New".
std::string OrderDocument(const char* base, int sorderIndex = PlayerConfigManager::CurrentSorderIndex()) {
    return std::string(base) + (sorderIndex != 0 ? "_New" : "");
}

// [SECTION] Reading rows

/// The children named `rowName` of the root `rootName` of document `name`, or nothing when the
/// text is missing (the resource loader logged it), malformed, or has no such root or rows.
std::vector<XmlNode> ReadRows(const std::string& name, const char* rootName, const char* rowName) {
    std::vector<XmlNode> rows;
    std::optional<std::string> text = ResourcesManager::Instance().GetDataAsset(name);
    if (!text) return rows;
    std::string error;
    std::optional<XmlDocument> doc = XmlDocument::Parse(*text, &error);
    if (!doc) {
        log::Error("数据有误 " + name + ": not readable XML: " + error);
        return rows;
    }
    XmlNode root = doc->Root(rootName);
    if (!root) {
        log::Error("数据有误 " + name + ": no root element <" + rootName + ">");
        return rows;
    }
    // Children with another element name are passed over without a log line, and they do not count
    // in the row numbers of later messages.
    for (const XmlNode& row : root.Children())
        if (row.Name() == rowName) rows.push_back(row);
    return rows;
}

/// Reads integer attributes of one row. The first one that is absent or not a decimal int32
/// logs the row as broken; the caller then skips the whole row.
class RowReader {
public:
    // The reader keeps references to the document name and the row, so both must outlive it; the
    // callers create it inside the loop over the rows.
    RowReader(const std::string& document, const XmlNode& row, int number)
        : document_(document), row_(row), number_(number) {}

    bool Int(const char* attribute, int& out) {
        // After one failure the remaining reads do nothing, so a broken row logs a single line.
        // Callers can therefore read all attributes in sequence and test Ok() once at the end. On
        // failure `out` keeps its old value.
        if (!ok_) return false;
        std::optional<std::string> value = row_.Attribute(attribute);
        std::optional<int> parsed = value ? ParseInt(*value) : std::nullopt;
        if (!parsed) {
            log::Error("数据有误 " + document_ + ": row " + std::to_string(number_) + ": " + attribute +
                       (value ? " \"" + *value + "\" is not a decimal integer" : " is missing") +
                       "; row skipped");
            ok_ = false;
            return false;
        }
        out = *parsed;
        return true;
    }
    std::string Text(const char* attribute) const { return row_.AttributeOr(attribute, ""); }
    bool Ok() const { return ok_; }

private:
    const std::string& document_;
    const XmlNode& row_;
    int number_;
    bool ok_ = true;
};

// Serves title and order tables alike: Info is stored as text and may be empty. For order tables
// it is turned into a number later, in NumberAt.
void LoadLevelTable(std::map<int, LevelData>& table, const std::string& document, const char* rootName,
                    const char* rowName) {
    int number = 0;
    for (const XmlNode& node : ReadRows(document, rootName, rowName)) {
        // Numbers start at 1 and include skipped rows, so the number in a message matches the
        // row's place among its kind in the document.
        RowReader row(document, node, ++number);
        LevelData data;
        if (!row.Int("ID", data.id)) continue;
        data.levelStr = row.Text("Info");
        table.emplace(data.id, std::move(data));  // the first row of an id wins
    }
}

/// Logs one line when the ids of a table that indexes by position do not run 0, 1, 2 ...
template <class Map>
void CheckDense(const Map& table, const std::string& what) {
    // Relies on the map iterating in ascending id order. Ids 0, 1, 3 match twice, then 3 meets the
    // expected 2 and the log names 0..2 with the first gap at 2. This only reports: the table
    // stays in use. An empty table passes, and size() - 1 is reached only with at least one entry.
    int expected = 0;
    for (const auto& entry : table) {
        if (entry.first != expected) {
            log::Error("数据有误 " + what + ": ids do not run 0.." + std::to_string(table.size() - 1) +
                       " without gaps (first gap at " + std::to_string(expected) + ")");
            return;
        }
        ++expected;
    }
}

void LoadSkinTable(std::map<int, SkinData>& table, const std::string& document, const char* rootName,
                   const char* rowName) {
    int number = 0;
    for (const XmlNode& node : ReadRows(document, rootName, rowName)) {
        RowReader row(document, node, ++number);
        SkinData data;
        row.Int("ID", data.id);
        row.Int("PrefabName", data.prefabName);
        row.Int("SkinType", data.skinType);
        row.Int("LockType", data.lockType);
        row.Int("UnlockDiamondNum", data.unlockDiamondNum);
        // One check covers the five reads above; a row is stored whole or not at all.
        if (!row.Ok()) continue;
        table.emplace(data.id, data);
    }
    CheckDense(table, document);
}

// Finds `id`, running `load` once if it is missing. The loaders add rows without replacing
// existing ones, and std::map does not move its entries, so pointers handed out earlier survive a
// later load. An id the document lacks causes a fresh read, with its log lines, on each call.
template <class Map, class Load>
auto Lookup(Map& table, int id, Load load) -> const typename Map::mapped_type* {
    auto it = table.find(id);
    if (it != table.end()) return &it->second;
    load();
    it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace

// [SECTION] LevelDataManager

const LevelData* LevelDataManager::GetData(int selector, int id) {
    // Selectors 1, 3 and 5 reach title tables and 2, 4 and 6 the matching order tables; any other
    // value gives null.
    switch (selector) {
        case 1: return GetLevelData(id);
        case 2: return GetIDData(id);
        case 3: return GetLevelData_Bonus(id);
        case 4: return GetIDData_Bonus(id);
        case 5: return GetToolData(id);
        case 6: return GetToolIDData(id);
        default: return nullptr;
    }
}

const LevelData* LevelDataManager::GetLevelData(int id) {
    return Lookup(m_LevelDataDic, id,
                  [&] { LoadLevelTable(m_LevelDataDic, TitleDocument("LevelData"), "LevelDatas", "LevelData"); });
}

// In an order table the id is a position and the row's text is the number of the level played
// there, unlike the title tables, whose text is shown to the player.
const LevelData* LevelDataManager::GetIDData(int id) {
    return Lookup(m_LevelIDDic, id, [&] {
        LoadLevelTable(m_LevelIDDic, OrderDocument("LevelIDData"), "LevelIDDatas", "LevelIDData");
    });
}

const LevelData* LevelDataManager::GetLevelData_Bonus(int id) {
    return Lookup(m_LevelDataDic_Bonus, id, [&] {
        LoadLevelTable(m_LevelDataDic_Bonus, TitleDocument("BonusLevelData"), "BonusLevelDatas", "BonusLevelData");
    });
}

const LevelData* LevelDataManager::GetIDData_Bonus(int id) {
    return Lookup(m_LevelIDDic_Bonus, id, [&] {
        LoadLevelTable(m_LevelIDDic_Bonus, OrderDocument("BonusLevelIDData"), "BonusLevelIDDatas",
                       "BonusLevelIDData");
    });
}

const LevelData* LevelDataManager::GetToolData(int id) {
    return Lookup(m_ToolDataDic, id,
                  [&] { LoadLevelTable(m_ToolDataDic, TitleDocument("ToolData"), "ToolDatas", "ToolData"); });
}

const LevelData* LevelDataManager::GetToolIDData(int id) {
    return Lookup(m_ToolIDDic, id,
                  [&] { LoadLevelTable(m_ToolIDDic, OrderDocument("ToolIDData"), "ToolIDDatas", "ToolIDData"); });
}

// Tables that already hold rows are left alone, so repeated scene loads do not parse them again;
// one that came out empty is tried again at the next call.
void LevelDataManager::LoadTitleTables() {
    if (m_LevelDataDic.empty()) LoadLevelTable(m_LevelDataDic, TitleDocument("LevelData"), "LevelDatas", "LevelData");
    if (m_LevelDataDic_Bonus.empty())
        LoadLevelTable(m_LevelDataDic_Bonus, TitleDocument("BonusLevelData"), "BonusLevelDatas", "BonusLevelData");
    if (m_ToolDataDic.empty()) LoadLevelTable(m_ToolDataDic, TitleDocument("ToolData"), "ToolDatas", "ToolData");
}

// Takes the index as a parameter because the preload runs for the index to come, which may differ
// from the current one. A table that already has rows stays as it is, whatever index is passed.
void LevelDataManager::LoadOrderTables(int sorderIndex) {
    if (m_LevelIDDic.empty())
        LoadLevelTable(m_LevelIDDic, OrderDocument("LevelIDData", sorderIndex), "LevelIDDatas", "LevelIDData");
    if (m_LevelIDDic_Bonus.empty())
        LoadLevelTable(m_LevelIDDic_Bonus, OrderDocument("BonusLevelIDData", sorderIndex), "BonusLevelIDDatas",
                       "BonusLevelIDData");
    if (m_ToolIDDic.empty())
        LoadLevelTable(m_ToolIDDic, OrderDocument("ToolIDData", sorderIndex), "ToolIDDatas", "ToolIDData");
}

// Wraps a running number onto positions 1..rowCount, so the order repeats after its last row. With
// 10 rows, 10 gives 9 % 10 + 1 = 10 and 11 gives 10 % 10 + 1 = 1. Zero stays 0, since -1 % 10 is
// -1.
int LevelDataManager::LevelPosition(int runningNumber, int rowCount) {
    // Also keeps the remainder below from dividing by zero.
    if (rowCount <= 0) return runningNumber;
    // 64-bit so that a running number of INT32_MIN cannot overflow; C++ '%' truncates like the rule.
    return static_cast<int>((static_cast<std::int64_t>(runningNumber) - 1) % rowCount + 1);
}

namespace {

// Turns an order row into a level number. A missing row and a text that is no integer are both
// logged here, so callers need not log them again; `table` is just a label for the message.
std::optional<int> NumberAt(const char* table, const LevelData* row, int position) {
    if (!row) {
        log::Error(std::string("数据有误 ") + table + ": no row " + std::to_string(position));
        return std::nullopt;
    }
    std::optional<int> number = ParseInt(row->levelStr);
    if (!number)
        log::Error(std::string("数据有误 ") + table + ": row " + std::to_string(position) + ": Info \"" +
                   row->levelStr + "\" is not a decimal integer");
    return number;
}

}  // namespace

// `rowCount` comes from the caller and is not compared with the loaded table; a count larger than
// the table can lead to a position without a row, which ends as nullopt.
std::optional<int> LevelDataManager::GetLevelNumber(int levelId, int rowCount) {
    int position = LevelPosition(levelId, rowCount);
    return NumberAt("level order", GetIDData(position), position);
}

std::optional<int> LevelDataManager::GetBonusLevelNumber(int bonusLevelId, int rowCount) {
    int position = LevelPosition(bonusLevelId, rowCount);
    return NumberAt("bonus order", GetIDData_Bonus(position), position);
}

// With 10 rows, level 12 is at position 2; if that order row holds "7", the title is the text of
// title row 7.
std::string LevelDataManager::GetLevelTitle(int levelId, int rowCount) {
    std::optional<int> number = GetLevelNumber(levelId, rowCount);
    // NumberAt has logged the reason already.
    if (!number) return "";
    const LevelData* title = GetLevelData(*number);
    if (!title) {
        log::Error("数据有误 level titles: no title for level " + std::to_string(*number));
        return "";
    }
    return title->levelStr;
}

// Same two steps as GetLevelTitle, through the bonus order and bonus title tables.
std::string LevelDataManager::GetBonusLevelTitle(int bonusLevelId, int rowCount) {
    std::optional<int> number = GetBonusLevelNumber(bonusLevelId, rowCount);
    if (!number) return "";
    const LevelData* title = GetLevelData_Bonus(*number);
    if (!title) {
        log::Error("数据有误 bonus titles: no title for bonus level " + std::to_string(*number));
        return "";
    }
    return title->levelStr;
}

// [SECTION] SkinDataManager

const SkinData* SkinDataManager::GetData(int selector, int id) {
    switch (selector) {
        case 1: return GetSkinData(id);
        case 2: return GetTailData(id);
        default: return nullptr;
    }
}

const SkinData* SkinDataManager::GetSkinData(int id) {
    return Lookup(m_SkinDataDic, id, [&] { LoadSkinTable(m_SkinDataDic, "SkinData", "SkinDatas", "SkinData"); });
}

// Tail entries come from the GarageData document, whose rows have the same attributes as the skin
// rows.
const SkinData* SkinDataManager::GetTailData(int id) {
    return Lookup(m_TailDataDic, id,
                  [&] { LoadSkinTable(m_TailDataDic, "GarageData", "GarageDatas", "GarageData"); });
}

void SkinDataManager::LoadTables() {
    if (m_SkinDataDic.empty()) LoadSkinTable(m_SkinDataDic, "SkinData", "SkinDatas", "SkinData");
    if (m_TailDataDic.empty()) LoadSkinTable(m_TailDataDic, "GarageData", "GarageDatas", "GarageData");
}

// [SECTION] Holder

namespace {

// Fills tables when a scene has loaded, so that later lookups usually find their row without
// parsing. House data is not included and loads at its first lookup.
class TablePreload final : public EngineService {
public:
    explicit TablePreload(Engine&) {}
    void SceneLoaded() override {
        DataManager::m_LevelDataManager.LoadTitleTables();
        DataManager::m_SkinDataManager.LoadTables();
        // While the coming order index is unknown the order tables stay unloaded; the first lookup
        // then picks the document by the current index.
        if (std::optional<int> index = PlayerConfigManager::SorderIndexToCome())
            DataManager::m_LevelDataManager.LoadOrderTables(*index);
    }
};

}  // namespace

// Asking the engine for the service is all that is needed here; the work happens in SceneLoaded.
void DataManager::PreloadWhenScenesLoad(Engine& engine) { engine.Service<TablePreload>(); }

// [SECTION] HouseDataManager

const HouseData* HouseDataManager::GetData(int selector, int id) { return selector == 1 ? GetHouseData(id) : nullptr; }

// The document has one row per style, grouped here by house: rows with ID/ID_Small 0/0, 0/1 and
// 1/0 give house 0 two styles and house 1 one.
const HouseData* HouseDataManager::GetHouseData(int id) {
    return Lookup(m_HouseDataDic, id, [&] {
        const std::string document = "HouseData";
        int number = 0;
        for (const XmlNode& node : ReadRows(document, "HouseDatas", "HouseData")) {
            RowReader row(document, node, ++number);
            int houseId = 0, defaultSelect = 0;
            HouseStyleData style;
            row.Int("ID", houseId);
            row.Int("DefaultSelectID", defaultSelect);
            row.Int("ID_Small", style.id_small);
            row.Int("UnlockType", style.unlockType);
            row.Int("Price", style.price);
            if (!row.Ok()) continue;
            // Finds the house or creates it empty; `added` tells the two cases apart. Later rows
            // of a house still need a readable DefaultSelectID, but its value is ignored.
            auto [it, added] = m_HouseDataDic.try_emplace(houseId);
            HouseData& house = it->second;
            if (added) {  // name and default style come from the first row of the house
                house.id = houseId;
                house.kindsName = row.Text("KindsName");
                house.defaultSelectID = defaultSelect;
            }
            // Each style carries its house's id and name, because GetRandomHouse hands out a style
            // without its house.
            style.id = house.id;
            style.kindsName = house.kindsName;
            house.m_HouseStyleDataDic.try_emplace(style.id_small, std::move(style));
        }
        // Runs after all rows are in, since the rows of a house may come in any order.
        CheckDense(m_HouseDataDic, document + " houses");
        for (const auto& [houseId, house] : m_HouseDataDic)
            CheckDense(house.m_HouseStyleDataDic, document + " styles of house " + std::to_string(houseId));
    });
}

// This text is the name under which the state is stored; if its form changes, states saved under
// the old keys are no longer found and read as 0.
std::string HouseDataManager::StyleLockKey(int id, int id_samll) {
    return std::string(StringManager::HouseLock) + std::to_string(id) + std::to_string(id_samll);
}

int HouseDataManager::GetStyleLockState(int id, int id_samll) {
    // A style with nothing stored reads as 0, which IsStyleOwned takes as not owned.
    return Engine::Get().prefs().GetInt(StyleLockKey(id, id_samll), 0);
}

bool HouseDataManager::IsStyleOwned(const HouseData& house, int id_samll) {
    // The default style counts as owned without any stored state; for the others any non-zero
    // value will do.
    return id_samll == house.DefaultSelectID() || GetStyleLockState(house.ID(), id_samll) != 0;
}

const HouseStyleData* HouseDataManager::GetRandomHouse() {
    // Walk the houses and styles that exist, so a gap in the ids is skipped rather than read.
    std::vector<const HouseStyleData*> locked;
    for (const auto& [houseId, house] : m_HouseDataDic)
        for (const auto& [styleId, style] : house.m_HouseStyleDataDic)
            if (!IsStyleOwned(house, styleId)) locked.push_back(&style);
    // Null means that no style is left to win or that no house is loaded yet: this method does not
    // load the table, GetHouseData does. Returning here also leaves the random generator
    // untouched.
    if (locked.empty()) return nullptr;
    Random& random = Engine::Get().random();
    std::vector<std::pair<std::array<std::uint64_t, 2>, const HouseStyleData*>> keyed;
    keyed.reserve(locked.size());
    // Each locked style draws one 128-bit key and the smallest key wins, which gives all of them
    // the same chance. The number of draws equals the number of locked styles, so it affects what
    // the shared generator yields next.
    for (const HouseStyleData* style : locked) keyed.push_back({random.Key128(), style});
    // Arrays compare element by element, first word first; equal keys keep the order in which the
    // styles were collected.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return keyed.front().second;
}

// [SECTION] DataManager

void DataManager::ResetForTests() {
    // Replacing the managers drops their loaded tables, so row pointers obtained before the reset
    // must not be used afterwards. The next lookup or scene load reads the documents again.
    m_LevelDataManager = LevelDataManager();
    m_SkinDataManager = SkinDataManager();
    m_HouseDataManager = HouseDataManager();
}

namespace {
// A run starts with no table loaded.
const bool kDataManagerRunReset = AddRunReset(&DataManager::ResetForTests);
}  // namespace

}  // namespace hoist
