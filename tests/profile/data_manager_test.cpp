// The content tables: document choice, lazy loading, first row wins, broken rows, the level
// position rule, house grouping and the "HouseLock " keys; and the tables the game ships.
//
// Sections: [SECTION] LevelDataManager, [SECTION] SkinDataManager, [SECTION] HouseDataManager,
//           [SECTION] The shipped tables.

#include "profile/data_manager.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "ads/game_bridge.h"
#include "platform/core/text.h"
#include "profile/player_config.h"
#include "tests/profile/profile_fixture.h"

namespace hoist {
namespace {

// Runs the content table managers against documents written to a temporary asset tree, then
// against the tables under the source tree's assets. A typical test writes its documents, starts
// an engine and asks a manager for a row, which makes the manager load the table on demand. It
// then checks the row, the size of the manager's dictionary and the captured log. The managers are
// static members of DataManager, so every test works on shared state and counts on a fresh start
// to find the tables empty. Language and A/B index must be set before the first read, because they
// choose the document and loaded rows stay.
class TablesTest : public test::DataTablesTest {
protected:
    /// Boot scene with the bridge and the A/B manager; no frame runs, so the A/B values stay as set.
    void Boot(Language language, int abIndex) {
        // Both components sit on one object, so loading this scene is enough to give
        // PlayerConfigManager::Instance() a value for the assignment below.
        Scene("Boot", R"({"objects": [{"name": "Services", "components": [{"type": "GameBridge"}, {"type": "PlayerConfigManager"}]}]})");
        Engine& e = Start();
        e.device().language = language;
        // The scene is loaded directly and not by running a frame. An ASSERT in a helper returns
        // from the helper only, so after a failed load the assignment below is skipped while the
        // calling test goes on.
        ASSERT_TRUE(e.LoadSceneNow(0));
        PlayerConfigManager::Instance()->playerConfig.level_optimized = abIndex;
    }
    // References to the static managers themselves, not copies: a test can look into their
    // dictionaries and see what a GetData call has just loaded. Tests that call Start() in a loop
    // rely on these being empty again after it.
    LevelDataManager& levels = DataManager::m_LevelDataManager;
    SkinDataManager& skins = DataManager::m_SkinDataManager;
    HouseDataManager& houses = DataManager::m_HouseDataManager;
};

// [SECTION] LevelDataManager

class LevelDataManagerTest : public TablesTest {};

// The rule under test is (running - 1) % rows + 1. With 17 over 16 rows this is 16 % 16 + 1 = 1,
// and with 16 it is 15 % 16 + 1 = 16, so the last row is reached before the wrap.
TEST_F(LevelDataManagerTest, PositionRuleWrapsTheRunningNumberOverTheRows) {
    struct Case {
        int running, rows, position;
    };
    // With no rows the running number comes back unchanged, so nothing is divided by zero. For the
    // lowest int the subtraction has to wrap to 2147483647, whose remainder by 16 is 15, giving
    // 16. A running number of 0 gives 0, which is not a position from 1 up.
    static const Case kCases[] = {
        {1, 16, 1},  {16, 16, 16}, {17, 16, 1}, {32, 16, 16}, {33, 16, 1}, {41, 40, 1}, {80, 40, 40},
        {7, 1, 1},   {5, 0, 5},    {1, 0, 1},
        {0, 16, 0},  // truncating remainder: (-1 % 16) + 1
        {2147483647, 16, 15}, {-2147483647 - 1, 16, 0},  // 2147483646 = 16 * 134217727 + 14
    };
    for (const Case& c : kCases)
        EXPECT_EQ(LevelDataManager::LevelPosition(c.running, c.rows), c.position) << c.running << " over " << c.rows;
}

TEST_F(LevelDataManagerTest, OrderTablesFollowTheABIndexAndTitlesTheLanguage) {
    // The arguments are the document's name, its root element, its row element and the ID and Info
    // pairs. A "_New" or "_zh" document keeps the root and row names of the plain one; only the
    // file name differs.
    LevelDoc("LevelIDData", "LevelIDDatas", "LevelIDData", {{"1", "100"}});
    LevelDoc("LevelIDData_New", "LevelIDDatas", "LevelIDData", {{"1", "200"}});
    LevelDoc("BonusLevelIDData", "BonusLevelIDDatas", "BonusLevelIDData", {{"1", "100"}});
    LevelDoc("BonusLevelIDData_New", "BonusLevelIDDatas", "BonusLevelIDData", {{"1", "200"}});
    LevelDoc("ToolIDData", "ToolIDDatas", "ToolIDData", {{"1", "100"}});
    LevelDoc("ToolIDData_New", "ToolIDDatas", "ToolIDData", {{"1", "200"}});
    LevelDoc("LevelData", "LevelDatas", "LevelData", {{"1", "Lift"}});
    LevelDoc("LevelData_zh", "LevelDatas", "LevelData", {{"1", "起吊"}});
    LevelDoc("BonusLevelData", "BonusLevelDatas", "BonusLevelData", {{"1", "Gold"}});
    LevelDoc("BonusLevelData_zh", "BonusLevelDatas", "BonusLevelData", {{"1", "金币"}});
    LevelDoc("ToolData", "ToolDatas", "ToolData", {{"1", "Hook"}});
    LevelDoc("ToolData_zh", "ToolDatas", "ToolData", {{"1", "钩子"}});
    struct Case {
        Language language;
        int ab;
        const char* order;
        const char* level, *bonus, *tool;
    };
    // Order and titles vary independently: the A/B index alone picks 100 or 200, and the language
    // alone picks the titles.
    static const Case kCases[] = {
        {Language::English, 1, "200", "Lift", "Gold", "Hook"},
        {Language::English, 0, "100", "Lift", "Gold", "Hook"},
        {Language::Chinese, 1, "200", "起吊", "金币", "钩子"},
        {Language::Chinese, 2, "200", "起吊", "金币", "钩子"},  // any index but 0 takes "_New"
    };
    for (const Case& c : kCases) {
        Boot(c.language, c.ab);
        // Even selectors are the order tables for levels, bonus levels and tools; the odd selector
        // just below each is its title table. The order rows all carry the same text per variant,
        // so one expected value serves the three.
        for (int selector : {2, 4, 6}) {
            const LevelData* row = levels.GetData(selector, 1);
            ASSERT_NE(row, nullptr) << selector;
            EXPECT_EQ(row->LevelStr(), c.order) << "selector " << selector << " ab " << c.ab;
        }
        EXPECT_EQ(levels.GetData(1, 1)->LevelStr(), c.level);
        EXPECT_EQ(levels.GetData(3, 1)->LevelStr(), c.bonus);
        EXPECT_EQ(levels.GetData(5, 1)->LevelStr(), c.tool);
    }
    // Selectors run from 1 to 6, and the numbers on either side give null, not a default table.
    EXPECT_EQ(levels.GetData(0, 1), nullptr);
    EXPECT_EQ(levels.GetData(7, 1), nullptr);
}

TEST_F(LevelDataManagerTest, WithoutAnABManagerTheIndexIsZero) {
    LevelDoc("LevelIDData", "LevelIDDatas", "LevelIDData", {{"1", "100"}});
    LevelDoc("LevelIDData_New", "LevelIDDatas", "LevelIDData", {{"1", "200"}});
    // Start() is used instead of Boot(), so no PlayerConfigManager has been created. Both
    // documents exist and differ in row 1, which means that 100 can only come from the plain one.
    Start();
    EXPECT_EQ(levels.GetIDData(1)->LevelStr(), "100");
}

TEST_F(LevelDataManagerTest, LoadedRowsStayAndAMissingIdReadsTheDocumentAgain) {
    LevelDoc("LevelIDData", "LevelIDDatas", "LevelIDData", {{"1", "100"}});
    LevelDoc("LevelIDData_New", "LevelIDDatas", "LevelIDData", {{"1", "200"}});
    Boot(Language::English, 0);
    EXPECT_EQ(levels.GetIDData(1)->LevelStr(), "100");
    // A miss is not remembered as final: each request for an absent id reads the document again,
    // which lets the row added below be found later.
    EXPECT_EQ(levels.GetIDData(2), nullptr);
    // The A/B index changes and the document gains a row: row 1 stays, row 2 comes from the reread.
    PlayerConfigManager::Instance()->playerConfig.level_optimized = 1;
    // Row 1 is given the new text 201 so that an overwrite would show. The reread takes the "_New"
    // document and adds row 2, while row 1 keeps 100 from the plain document: the first-row-wins
    // rule also holds across loads.
    LevelDoc("LevelIDData_New", "LevelIDDatas", "LevelIDData", {{"1", "201"}, {"2", "202"}});
    EXPECT_EQ(levels.GetIDData(1)->LevelStr(), "100");
    EXPECT_EQ(levels.GetIDData(2)->LevelStr(), "202");
    EXPECT_EQ(levels.m_LevelIDDic.size(), 2u);
}

TEST_F(LevelDataManagerTest, FirstRowOfAnIdWinsAndOtherElementsAreSkipped) {
    // ID 1 appears twice, and ID 2 only on an element of another name. What must remain is ids 1
    // and 3, hence the dictionary size of 2.
    Config("LevelData", R"(<?xml version="1.0"?>
        <LevelDatas>
          <LevelData ID="1" Info="first"/>
          <!-- a comment -->
          <Other ID="2" Info="not a row"/>
          <LevelData ID="1" Info="second"/>
          <LevelData ID="3" Info="third"/>
        </LevelDatas>)");
    Start();
    EXPECT_EQ(levels.GetLevelData(1)->LevelStr(), "first");
    EXPECT_EQ(levels.GetLevelData(2), nullptr);
    EXPECT_EQ(levels.GetLevelData(3)->LevelStr(), "third");
    EXPECT_EQ(levels.m_LevelDataDic.size(), 2u);
    EXPECT_FALSE(logs.Contains("数据有误"));  // duplicates are silent
}

TEST_F(LevelDataManagerTest, RowsWithANonDecimalIdAreSkippedWithALine) {
    // The set covers a word, an empty text, blanks on either side, a fraction, a hexadecimal form,
    // one more than the int32 maximum and a full-width digit. Parsing must accept the whole text
    // or nothing, otherwise "3 " or "3.0" would pass as 3.
    static const char* kBadIds[] = {"x", "", " 3", "3 ", "3.0", "0x3", "2147483648", "１"};
    for (const char* bad : kBadIds) {
        logs.Clear();
        LevelDoc("ToolData", "ToolDatas", "ToolData", {{"1", "Hook"}, {bad, "Broken"}, {"2", "Cup"}});
        Start();
        EXPECT_NE(levels.GetToolData(1), nullptr) << bad;
        EXPECT_NE(levels.GetToolData(2), nullptr) << bad;
        EXPECT_EQ(levels.m_ToolDataDic.size(), 2u) << bad;
        // Both good ids come in with the first load, so the document is read once and logs once. A
        // request for an absent id before this line would reread it and raise the count.
        EXPECT_EQ(logs.Count("数据有误"), 1) << bad;
        // The row number in the message is the row's place in the document counted from 1, not its
        // ID. The broken row stands second, between two good ones, which also shows that loading
        // goes on after it.
        EXPECT_TRUE(logs.Contains("ToolData: row 2: ID")) << bad;
    }
    // A row without an ID at all is broken the same way.
    logs.Clear();
    // A minus sign is part of a decimal integer, so -4 is a usable key; only the row without an ID
    // is dropped.
    Config("ToolData", R"(<ToolDatas><ToolData Info="no id"/><ToolData ID="-4" Info="negative"/></ToolDatas>)");
    Start();
    EXPECT_EQ(levels.GetToolData(-4)->LevelStr(), "negative");
    EXPECT_TRUE(logs.Contains("ID is missing"));
}

TEST_F(LevelDataManagerTest, MissingOrEmptyDocumentsLeaveTheTableEmpty) {
    struct Case {
        const char* name;
        const char* xml;  // null: no document at all
        const char* line;
    };
    // An empty root is a valid table with no rows, so this case expects no particular line. The
    // other three fail at different stages: finding the file, parsing it and matching the root's
    // name.
    static const Case kCases[] = {
        {"no document", nullptr, "Config/LevelData"},
        {"broken xml", "<LevelDatas><LevelData ID=\"1\"", "not readable XML"},
        {"wrong root", "<Levels><LevelData ID=\"1\" Info=\"a\"/></Levels>", "no root element <LevelDatas>"},
        {"empty root", "<LevelDatas/>", nullptr},
    };
    for (const Case& c : kCases) {
        logs.Clear();
        // Clears the document left by the previous case. Removing a file that is not there is no
        // error for this call, so the first case needs no special handling.
        std::filesystem::remove(assets / "Resources" / "Config" / "LevelData.xml");
        if (c.xml) Config("LevelData", c.xml);
        Start();
        EXPECT_EQ(levels.GetLevelData(1), nullptr) << c.name;
        EXPECT_TRUE(levels.m_LevelDataDic.empty()) << c.name;
        if (c.line) { EXPECT_TRUE(logs.Contains(c.line)) << c.name; }
    }
}

TEST_F(LevelDataManagerTest, LevelNumbersAndTitlesGoThroughTheOrderRow) {
    // The order rows are deliberately out of step with the title rows: position 1 names design 23
    // and position 2 names design 7. "+9" shows that Info may carry a plus sign.
    LevelDoc("LevelIDData", "LevelIDDatas", "LevelIDData", {{"1", "23"}, {"2", "7"}, {"3", "x7"}, {"4", "+9"}});
    LevelDoc("LevelData", "LevelDatas", "LevelData", {{"7", "Seven"}, {"23", "Twenty-three"}});
    Start();
    struct Case {
        int levelId, rows;
        std::optional<int> number;
        const char* title;
        bool broken;
    };
    // Level 6 over 4 rows is (6 - 1) % 4 + 1 = 2; order row 2 holds 7, and title row 7 is "Seven".
    // Level 4 gets as far as the number 9, so the number is returned although the title is empty.
    static const Case kCases[] = {
        {1, 4, 23, "Twenty-three", false},
        {6, 4, 7, "Seven", false},       // wraps to row 2
        {3, 4, std::nullopt, "", true},  // Info is not a number
        {4, 4, 9, "", true},             // a number, but no title row 9
        {5, 0, std::nullopt, "", true},  // no rows counted: row 5, which is missing
    };
    for (const Case& c : kCases) {
        logs.Clear();
        EXPECT_EQ(levels.GetLevelNumber(c.levelId, c.rows), c.number) << c.levelId;
        EXPECT_EQ(levels.GetLevelTitle(c.levelId, c.rows), c.title) << c.levelId;
        // The log is read after both calls, so a line from either one counts. This is how level 4
        // is marked broken although its number is good.
        EXPECT_EQ(logs.Contains("数据有误"), c.broken) << c.levelId;
    }
}

// [SECTION] SkinDataManager

class SkinDataManagerTest : public TablesTest {};

TEST_F(SkinDataManagerTest, ReadsEveryAttributeAndTheFirstRowOfAnIdWins) {
    Config("SkinData", R"(<SkinDatas>
        <SkinData ID="0" PrefabName="0" SkinType="1" LockType="0" UnlockDiamondNum="0"/>
        <SkinData ID="1" PrefabName="5" SkinType="0" LockType="1" UnlockDiamondNum="300"/>
        <SkinData ID="1" PrefabName="6" SkinType="1" LockType="0" UnlockDiamondNum="999"/>
      </SkinDatas>)");
    Start();
    // For skins the first argument is again a selector and the second the ID. Selector 3 gives
    // null further down, even though a skin with ID 0 exists.
    const SkinData* skin = skins.GetData(1, 1);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->ID(), 1);
    EXPECT_EQ(skin->PrefabName(), 5);
    EXPECT_EQ(skin->SkinType(), 0);
    EXPECT_EQ(skin->LockType(), 1);
    EXPECT_EQ(skin->UnlockDiamondNum(), 300);
    EXPECT_EQ(skins.m_SkinDataDic.size(), 2u);
    EXPECT_EQ(skins.GetData(3, 0), nullptr);
}

TEST_F(SkinDataManagerTest, ARowWithABrokenIntegerIsSkippedAndAGapIsReported) {
    // ID 1 has a word for a number and ID 2 lacks an attribute; each costs the whole row, so no
    // half-filled skin is stored. IDs 0 and 3 remain.
    Config("SkinData", R"(<SkinDatas>
        <SkinData ID="0" PrefabName="0" SkinType="1" LockType="0" UnlockDiamondNum="0"/>
        <SkinData ID="1" PrefabName="a" SkinType="0" LockType="1" UnlockDiamondNum="300"/>
        <SkinData ID="2" PrefabName="2" SkinType="0" LockType="1"/>
        <SkinData ID="3" PrefabName="3" SkinType="0" LockType="1" UnlockDiamondNum="800"/>
      </SkinDatas>)");
    Start();
    EXPECT_EQ(skins.GetSkinData(1), nullptr);
    EXPECT_EQ(skins.GetSkinData(2), nullptr);
    EXPECT_NE(skins.GetSkinData(3), nullptr);
    // Rows count from 1 while skin ids start at 0, so the row with ID 1 is reported as row 2.
    EXPECT_TRUE(logs.Contains("SkinData: row 2: PrefabName \"a\" is not a decimal integer"));
    EXPECT_TRUE(logs.Contains("SkinData: row 3: UnlockDiamondNum is missing"));
    // The expected range comes from the number of rows kept: two rows should have ids 0 and 1, but
    // they have 0 and 3. The gap is only reported, and ID 3 stays readable.
    EXPECT_TRUE(logs.Contains("SkinData: ids do not run 0..1 without gaps"));
}

// [SECTION] HouseDataManager

class HouseDataManagerTest : public TablesTest {
protected:
    // Each string holds the attributes of one row, and row order is kept. Order matters here,
    // because the first row of a house names it and the first row of a style sets its values.
    void Houses(std::initializer_list<const char*> rows) {
        std::string xml = "<HouseDatas>";
        for (const char* r : rows) xml += std::string("<HouseData ") + r + "/>";
        Config("HouseData", xml + "</HouseDatas>");
    }
};

TEST_F(HouseDataManagerTest, RowsAreGroupedIntoHousesWithTheFirstRowNamingEach) {
    // House 0 is interrupted by a row of house 1, so grouping must go by ID and not by
    // neighbouring rows. The last row repeats style 1 of house 0 at price 999, which must lose to
    // the earlier 50.
    Houses({R"(ID="0" KindsName="Sofa" DefaultSelectID="0" ID_Small="0" UnlockType="1" Price="0")",
            R"(ID="0" KindsName="Chair" DefaultSelectID="1" ID_Small="1" UnlockType="2" Price="50")",
            R"(ID="1" KindsName="Lamp" DefaultSelectID="-1" ID_Small="0" UnlockType="1" Price="150")",
            R"(ID="0" KindsName="Sofa" DefaultSelectID="0" ID_Small="1" UnlockType="1" Price="999")"});
    Start();
    const HouseData* sofa = houses.GetData(1, 0);
    ASSERT_NE(sofa, nullptr);
    EXPECT_EQ(houses.m_HouseDataDic.size(), 2u);
    EXPECT_EQ(sofa->KindsName(), "Sofa");
    // The second row of house 0 asks for default 1, yet 0 stays: this value belongs to the house
    // and is taken from its first row, like the name.
    EXPECT_EQ(sofa->DefaultSelectID(), 0);
    ASSERT_EQ(sofa->m_HouseStyleDataDic.size(), 2u);
    const HouseStyleData& second = sofa->m_HouseStyleDataDic.at(1);
    EXPECT_EQ(second.ID(), 0);
    EXPECT_EQ(second.ID_Small(), 1);
    EXPECT_EQ(second.KindsName(), "Sofa");  // the house's name, not the row's
    EXPECT_EQ(second.UnlockType(), 2);
    EXPECT_EQ(second.Price(), 50);  // first row of the style wins
    const HouseData* lamp = houses.GetHouseData(1);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->DefaultSelectID(), -1);
    EXPECT_EQ(lamp->m_HouseStyleDataDic.size(), 1u);
    EXPECT_EQ(houses.GetData(2, 0), nullptr);
}

TEST_F(HouseDataManagerTest, StyleLockKeysAreHouseLockBlankThenBothIdsWithNoSeparator) {
    struct Case {
        int house, style;
        const char* key;
    };
    // The two ids are simply joined, so house 1 with style 12 and house 11 with style 2 have the
    // same key, and one stored value answers for both. Keys are distinct as long as all ids are
    // single digits.
    static const Case kCases[] = {
        {1, 2, "HouseLock 12"}, {1, 12, "HouseLock 112"}, {11, 2, "HouseLock 112"}, {0, 0, "HouseLock 00"}};
    Start();
    for (const Case& c : kCases) EXPECT_EQ(HouseDataManager::StyleLockKey(c.house, c.style), c.key);
    engine->prefs().SetInt("HouseLock 112", 1);
    engine->prefs().SetInt("HouseLock12", 1);  // no blank: another key
    EXPECT_EQ(HouseDataManager::GetStyleLockState(1, 12), 1);
    EXPECT_EQ(HouseDataManager::GetStyleLockState(11, 2), 1);
    // With no stored value the state reads 0, that is, not unlocked. The similar key without the
    // blank, set above, must not count.
    EXPECT_EQ(HouseDataManager::GetStyleLockState(1, 2), 0);
    engine->prefs().SetInt("HouseLock 12", 1);
    EXPECT_EQ(HouseDataManager::GetStyleLockState(1, 2), 1);
}

TEST_F(HouseDataManagerTest, RandomHouseOffersOnlyStylesNotOwnedAndSkipsIdGaps) {
    Houses({R"(ID="0" KindsName="Sofa" DefaultSelectID="0" ID_Small="0" UnlockType="1" Price="0")",
            R"(ID="0" KindsName="Sofa" DefaultSelectID="0" ID_Small="2" UnlockType="1" Price="10")",
            R"(ID="2" KindsName="Rug" DefaultSelectID="0" ID_Small="0" UnlockType="1" Price="20")",
            R"(ID="2" KindsName="Rug" DefaultSelectID="0" ID_Small="1" UnlockType="2" Price="0")"});
    Start();
    EXPECT_EQ(houses.GetRandomHouse(), nullptr);  // the table is not loaded by this call
    // This read loads the whole table, not just house 0; the random pick draws from what is
    // loaded.
    ASSERT_NE(houses.GetHouseData(0), nullptr);
    EXPECT_TRUE(logs.Contains("HouseData houses: ids do not run 0..1 without gaps"));
    EXPECT_TRUE(logs.Contains("HouseData styles of house 0: ids do not run"));
    engine->prefs().SetInt("HouseLock 00", 1);
    std::set<std::pair<int, int>> seen;
    // Only two styles are left to offer, so 200 draws make it practically certain that both turn
    // up. The set is compared whole, which also catches a style that should not be offered.
    for (int i = 0; i < 200; ++i) {
        const HouseStyleData* style = houses.GetRandomHouse();
        ASSERT_NE(style, nullptr);
        seen.insert({style->ID(), style->ID_Small()});
    }
    // The rug's default style is the player's from the start, as the home shows it: never offered.
    EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{0, 2}, {2, 1}}));
    // Once the last two styles are unlocked nothing is left to draw, and the result is null, which
    // a caller has to expect.
    for (const char* key : {"HouseLock 02", "HouseLock 21"}) engine->prefs().SetInt(key, 1);
    EXPECT_EQ(houses.GetRandomHouse(), nullptr);
}

// [SECTION] The shipped tables

class ShippedTablesTest : public ::testing::Test {
protected:
    // Reads the assets from the source tree and keeps preferences in memory, so these tests write
    // no store file.
    void SetUp() override {
        log::SetStderrEnabled(false);
        EngineOptions options;
        options.assetsDir = std::filesystem::path(HOIST_SOURCE_DIR) / "assets";
        options.inMemoryPrefs = true;
        engine = std::make_unique<Engine>(options);
    }
    void TearDown() override {
        // The engine goes first, so that whatever it logs while being destroyed is still kept off
        // stderr.
        engine.reset();
        log::SetStderrEnabled(true);
    }
    /// Rows of a level-side table, read fresh in the given language and A/B variant.
    std::map<int, LevelData> Read(int selector, bool chinese, int ab) {
        // Without this reset the rows of the previous language or variant would stay, since loaded
        // rows are never replaced.
        DataManager::ResetForTests();
        engine->device().language = chinese ? Language::Chinese : Language::English;
        GameObject* services = engine->CreateObject("Services");
        services->AddComponent<GameBridge>();
        services->AddComponent<PlayerConfigManager>()->playerConfig.level_optimized = ab;
        LevelDataManager& levels = DataManager::m_LevelDataManager;
        // Called for its side effect: asking for one row loads the whole table, so the returned
        // row is ignored.
        levels.GetData(selector, 1);
        engine->DestroyImmediate(services);
        // Slot 0 is a filler that lets selectors 1 to 6 index the array directly. The table is
        // returned by value, because the next Read empties the manager's own map.
        std::map<int, LevelData>* tables[] = {nullptr, &levels.m_LevelDataDic, &levels.m_LevelIDDic,
                                              &levels.m_LevelDataDic_Bonus, &levels.m_LevelIDDic_Bonus,
                                              &levels.m_ToolDataDic, &levels.m_ToolIDDic};
        return *tables[selector];
    }
    /// The design numbers of the build list's scenes named `prefix` and a number ("Scene_", "Bonus_"):
    /// every design there is titled and in the order tables.
    static std::vector<int> DesignsInTheBuildList(const std::string& prefix) {
        std::ifstream in(std::filesystem::path(HOIST_SOURCE_DIR) / "assets/project.json");
        const nlohmann::json project = nlohmann::json::parse(in, nullptr, false);
        std::vector<int> out;
        // rfind with start 0 compares only at the beginning of the name, so it is a prefix test.
        // "Scene_7" gives 7; a name whose rest is not an integer is left out, as is an entry that
        // is not a string.
        for (const auto& scene : project.value("scenes", nlohmann::json::array()))
            if (scene.is_string() && scene.get<std::string>().rfind(prefix, 0) == 0)
                if (std::optional<int> n = ParseInt(scene.get<std::string>().substr(prefix.size()))) out.push_back(*n);
        return out;
    }
    // The bytes are read as unsigned because plain char may be signed, and then no byte would
    // compare as 0x80 or more. In UTF-8 every byte of a non-ASCII character is in that range.
    static bool HasNonAscii(const std::string& s) {
        for (unsigned char ch : s)
            if (ch >= 0x80) return true;
        return false;
    }
    LogCapture logs;
    std::unique_ptr<Engine> engine;
};

TEST_F(ShippedTablesTest, TitlesExistInBothLanguages) {
    struct Case {
        int selector;
        std::vector<int> ids;
    };
    const Case kCases[] = {{1, DesignsInTheBuildList("Scene_")}, {3, DesignsInTheBuildList("Bonus_")},
                           {5, {1, 2, 3, 4, 5, 6}}};  // levels, bonus levels, tools
    for (const Case& c : kCases) {
        auto en = Read(c.selector, false, 1);
        auto zh = Read(c.selector, true, 1);
        // Equal sizes here and the presence of each id below together mean that the table has
        // exactly the expected ids, with no extra title.
        ASSERT_EQ(en.size(), c.ids.size()) << c.selector;
        ASSERT_EQ(zh.size(), c.ids.size()) << c.selector;
        for (int id : c.ids) {
            ASSERT_TRUE(en.count(id) && zh.count(id)) << c.selector << " id " << id;
            EXPECT_FALSE(en.at(id).LevelStr().empty());
            EXPECT_FALSE(HasNonAscii(en.at(id).LevelStr())) << en.at(id).LevelStr();
            EXPECT_TRUE(HasNonAscii(zh.at(id).LevelStr())) << zh.at(id).LevelStr();
        }
    }
    EXPECT_FALSE(logs.Contains("数据有误"));
}

TEST_F(ShippedTablesTest, OrderTablesInBothVariantsNameTitledDesigns) {
    struct Case {
        int order, titles;
        std::size_t minRows, maxRows;
    };
    // Each case gives the order selector, its title selector and the allowed row count. The tool
    // order has exactly 11 rows but only 6 titled tools, so tools repeat there.
    const Case kCases[] = {{2, 1, 1, DesignsInTheBuildList("Scene_").size()},
                           {4, 3, 1, DesignsInTheBuildList("Bonus_").size()}, {6, 5, 11, 11}};
    for (const Case& c : kCases)
        for (int ab : {0, 1}) {
            auto order = Read(c.order, false, ab);
            auto titles = Read(c.titles, false, ab);
            EXPECT_GE(order.size(), c.minRows) << c.order << " ab " << ab;
            EXPECT_LE(order.size(), c.maxRows) << c.order << " ab " << ab;
            // std::map walks its keys in ascending order, so comparing with a counter finds both a
            // wrong start and a gap. The position rule needs this: it can return any position from
            // 1 to the row count.
            int expectedId = 1;
            for (const auto& [id, row] : order) {
                EXPECT_EQ(id, expectedId++) << "positions run from 1 without gaps";
                std::optional<int> design = ParseInt(row.LevelStr());
                ASSERT_TRUE(design) << row.LevelStr();
                EXPECT_TRUE(titles.count(*design)) << "design " << *design << " has no title";
            }
        }
    EXPECT_FALSE(logs.Contains("数据有误"));
}

TEST_F(ShippedTablesTest, SkinsAndHouses) {
    SkinDataManager& skins = DataManager::m_SkinDataManager;
    ASSERT_NE(skins.GetSkinData(0), nullptr);
    ASSERT_EQ(skins.m_SkinDataDic.size(), 5u);
    int offered = 0;
    // A SkinType of 0 marks a skin on offer; the comparison adds 1 or 0 to the count.
    for (const auto& [id, skin] : skins.m_SkinDataDic) offered += skin.SkinType() == 0;
    EXPECT_EQ(offered, 3);
    EXPECT_NE(skins.GetSkinData(0)->SkinType(), 0);  // the default look is never offered
    EXPECT_EQ(skins.GetSkinData(0)->UnlockDiamondNum(), 0);

    HouseDataManager& houses = DataManager::m_HouseDataManager;
    ASSERT_NE(houses.GetHouseData(0), nullptr);
    EXPECT_EQ(houses.m_HouseDataDic.size(), 4u);
    std::set<std::string> keys;
    std::size_t styles = 0;
    for (const auto& [id, house] : houses.m_HouseDataDic)
        for (const auto& [small, style] : house.m_HouseStyleDataDic) {
            ++styles;
            // Single-digit ids on both sides keep the joined unlock keys unique; the set of keys
            // below confirms it by having as many entries as there are styles.
            EXPECT_LT(id, 10);
            EXPECT_LT(small, 10);
            EXPECT_TRUE(style.UnlockType() == 1 || style.UnlockType() == 2);
            keys.insert(HouseDataManager::StyleLockKey(id, small));
        }
    EXPECT_EQ(styles, 11u);
    EXPECT_EQ(keys.size(), styles);  // no two styles share an unlock key
    EXPECT_FALSE(logs.Contains("数据有误"));
}

}  // namespace
}  // namespace hoist
