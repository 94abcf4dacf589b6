// The profile on a real store file: new profiles, restarts, broken records, the ownership
// list, the setters' write-through and events, the ad cool-downs, saturation, the data load.

#include <climits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "platform/host/headless.h"
#include "profile/game_data.h"
#include "profile/player_config.h"
#include "tests/profile/profile_fixture.h"

namespace hoist {
namespace {

// Boots the profile on a store file on disk and compares what it holds in memory with the raw text
// of its records. Most tests seed records before the boot, since the profile reads them as it
// starts, then call setters and look at the store again. A second boot on the same data stands for
// a restart, and removing the data directory gives the next case a new player. The load tests add
// table documents and check which variant was counted, and the last tests cover the key constants
// and the search for a child by name.
class GameDataTest : public test::ProfileTest {
protected:
    /// Every GameDataChangeEvent raised since the game last booted.
    std::vector<GameDataType> events;
    /// Boots and listens: a run starts with no listener (the engine forgets them), so the test
    /// listens anew in every run.
    GameData& Boot(const std::string& fields = "", const std::string& extraObjects = "") {
        // The listener is added after the boot, so events raised while the profile starts are not
        // recorded.
        GameData& profile = ProfileTest::Boot(fields, extraObjects);
        GameData::GameDataChangeEvent.Add([this](GameDataType t) { events.push_back(t); });
        return profile;
    }
    // The fallback text tells a missing key from one that holds an empty text.
    std::string Stored(std::string_view key) { return Store().GetString(key, "<absent>"); }
};

// [SECTION] New profile and restart

TEST_F(GameDataTest, NewProfileWritesMainAndMusicRecordsAtOnceButNoSkinRecord) {
    struct Case {
        const char* fields;
        const char* main;
        int coins;
    };
    // The main record is level/coins/bonus level. The debug switch changes only the starting
    // coins, from 50 to 999999.
    const Case kCases[] = {{"", "1/50/1", 50}, {R"("isDebugVersion": true)", "1/999999/1", 999999}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.main);
        // Without this the second case would find the record of the first and start as a returning
        // player with 50 coins.
        std::filesystem::remove_all(data);
        GameData& profile = Boot(c.fields);
        EXPECT_EQ(Stored("GameMainData_Velmora"), c.main);
        EXPECT_EQ(Stored("Music"), "True/True/True");
        // The skin defaults exist only in memory at this point: the cloth in use reads 0 although
        // no record has been written for it.
        EXPECT_FALSE(Store().HasKey("Skin_SelectedID"));
        EXPECT_FALSE(Store().HasKey("Cloth_LockInfoID"));
        EXPECT_EQ(profile.LevelID(), 1);
        EXPECT_EQ(profile.BonusLevelId(), 1);
        EXPECT_EQ(profile.CoinAllNum(), c.coins);
        EXPECT_TRUE(profile.IsCanPlayBgm() && profile.IsCanPlaySounEffect() && profile.IsCanShake());
        EXPECT_EQ(profile.CurrentClothId(), 0);
        EXPECT_FALSE(profile.CurrentIsInBonusState());
        EXPECT_FALSE(logs.Contains("数据有误"));
    }
}

TEST_F(GameDataTest, ARestartReadsBackEverythingTheLastRunSet) {
    GameData& first = Boot();
    first.SetLevelID(7);
    first.SetCoinAllNum(120);
    first.SetBonusLevelId(3);
    first.SetCurrentIsInBonusState(true);
    first.SetIsCanPlayBgm(false);
    first.SetIsCanShake(false);
    first.SetCurrentClothId(2);
    first.AnalysisClothLockData(4);  // fills 0,0,1,0 from the cloth in use
    // The list is changed directly here, past any setter, so the save call that follows is what
    // brings the new value to the store.
    first.cloth_lock_list[3] = 1;
    first.SaveClothLockListData();

    // A second boot on the same data directory is the restart. The reference from the first run is
    // not used after this line.
    GameData& second = Boot();
    EXPECT_EQ(second.LevelID(), 7);
    EXPECT_EQ(second.CoinAllNum(), 120);
    EXPECT_EQ(second.BonusLevelId(), 3);
    EXPECT_TRUE(second.CurrentIsInBonusState());
    EXPECT_FALSE(second.IsCanPlayBgm());
    EXPECT_TRUE(second.IsCanPlaySounEffect());
    EXPECT_FALSE(second.IsCanShake());
    EXPECT_EQ(second.CurrentClothId(), 2);
    EXPECT_EQ(second.AnalysisClothLockData(4), (std::vector<int>{0, 0, 1, 1}));
    // The raw texts fix the order of the parts: level, coins, bonus level; then music, sound
    // effects, vibration; then cloth and tail. Swapping two parts in both reader and writer would
    // pass the checks above but not these.
    EXPECT_EQ(Stored("GameMainData_Velmora"), "7/120/3");
    EXPECT_EQ(Stored("Music"), "False/True/False");
    EXPECT_EQ(Stored("Skin_SelectedID"), "2/0");
    EXPECT_EQ(Stored("Cloth_LockInfoID"), "0/0/1/1");
    EXPECT_EQ(Store().GetInt("BonusState"), 1);
}

// [SECTION] Reading stored records

TEST_F(GameDataTest, StoredRecordsThatReadBackAreTakenAsTheyAre) {
    // Seeding comes before the boot because the records are read at start-up.
    Seed([](Prefs& p) {
        p.SetString("GameMainData_Velmora", "7/120/3");
        p.SetString("Music", "False/true/TRUE");  // case is ignored
        p.SetString("Skin_SelectedID", "3/5");
        p.SetInt("BonusState", 2);  // only 1 means a bonus level
    });
    GameData& profile = Boot();
    EXPECT_EQ(profile.LevelID(), 7);
    EXPECT_EQ(profile.CoinAllNum(), 120);
    EXPECT_EQ(profile.BonusLevelId(), 3);
    EXPECT_FALSE(profile.IsCanPlayBgm());
    EXPECT_TRUE(profile.IsCanPlaySounEffect());
    EXPECT_TRUE(profile.IsCanShake());
    EXPECT_EQ(profile.CurrentClothId(), 3);
    EXPECT_EQ(profile.currentTailId, 5);
    EXPECT_FALSE(profile.CurrentIsInBonusState());
    profile.SetCurrentClothId(1);
    EXPECT_EQ(Stored("Skin_SelectedID"), "1/5");  // the tail id goes back unchanged
}

TEST_F(GameDataTest, BrokenRecordsLogAndKeepNewProfileValuesWithoutRewriting) {
    struct Case {
        const char* key;
        const char* stored;
    };
    // The cases cover too few or too many parts, words, an empty part, a blank inside a number,
    // one more than the int32 maximum, and words other than true and false. All the main records
    // here have at least one slash, so none counts as a new profile.
    const Case kCases[] = {
        {"GameMainData_Velmora", "7/120"},        {"GameMainData_Velmora", "7/120/3/4"},
        {"GameMainData_Velmora", "a/120/3"},      {"GameMainData_Velmora", "7/12x/3"},
        {"GameMainData_Velmora", "7/120/"},       {"GameMainData_Velmora", "7/ 120/3"},
        {"GameMainData_Velmora", "7/2147483648/3"}, {"Music", "False/True"},
        {"Music", "no/yes/True"},                 {"Skin_SelectedID", "x/0"},
        {"Skin_SelectedID", "2/"},                {"Skin_SelectedID", "3"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        std::filesystem::remove_all(data);
        Seed([&](Prefs& p) { p.SetString(c.key, c.stored); });
        logs.Clear();
        GameData& profile = Boot();
        Frames(3);  // the game goes on
        EXPECT_EQ(logs.Count("数据有误"), 1);
        // The record itself stays as found, and a copy goes under ".broken". Nothing is replaced
        // until a setter writes.
        EXPECT_EQ(Stored(c.key), c.stored);
        EXPECT_EQ(Stored(std::string(c.key) + ".broken"), c.stored);
        // A record is taken whole or not at all: in "7/12x/3" the level 7 is readable, yet the
        // profile starts at level 1 with 50 coins.
        EXPECT_EQ(profile.LevelID(), 1);
        EXPECT_EQ(profile.CoinAllNum(), 50);
        EXPECT_EQ(profile.BonusLevelId(), 1);
        EXPECT_TRUE(profile.IsCanPlayBgm() && profile.IsCanPlaySounEffect() && profile.IsCanShake());
        EXPECT_EQ(profile.CurrentClothId(), 0);
    }
}

// Records the game reads as a new profile (and writes again at once) or, out of bounds, mends on
// its next write: whatever was there is kept under "<key>.broken" first, with a log line.
TEST_F(GameDataTest, EveryBrokenRecordIsKeptAsideBeforeItIsReplaced) {
    struct Case {
        const char* what;
        const char* key;
        const char* sql;  // sets the record in the file as a hand or another program might
        const char* kept;
        int level;
    };
    const Case kCases[] = {
        {"a word", "GameMainData_Velmora", "'abc'", "abc", 1},
        {"one number", "GameMainData_Velmora", "'7'", "7", 1},
        {"an empty text", "GameMainData_Velmora", "''", "", 1},
        {"NULL", "GameMainData_Velmora", "NULL", "", 1},
        {"a blob", "GameMainData_Velmora", "x'372f31'", "7/1", 1},
        {"an int", "GameMainData_Velmora", "7", "7", 1},
        {"a NaN", "GameMainData_Velmora", "NULL", "nan", 1},
        {"level 0", "GameMainData_Velmora", "'0/120/3'", "0/120/3", 1},
        {"level -3 and coins below 0", "GameMainData_Velmora", "'-3/-5/2'", "-3/-5/2", 1},
        {"a word for the sound switches", "Music", "'loud'", "loud", 1},
        {"a word for the skin", "Skin_SelectedID", "'red'", "red", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data);
        // Creates the row first, because the UPDATE below changes existing rows only and would
        // match nothing in an empty table.
        Seed([&](Prefs& p) { p.SetString(c.key, "x"); });
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((data / "prefs.sqlite").c_str(), &db), SQLITE_OK);
            // The stored kind has to fit the value: this code sets 0 for the integer, 1 for the
            // NaN and 2 for the rest. SQLite has no NaN of its own and holds it as NULL, so kind 1
            // with NULL is what a stored NaN looks like and "nan" is what is kept.
            const bool nan = std::string(c.what) == "a NaN", number = std::string(c.what) == "an int";
            const std::string sql = std::string("UPDATE prefs SET kind = ") + (nan ? "1" : number ? "0" : "2") +
                                    ", value = " + c.sql +
                                    " WHERE key = '" + c.key + "'";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
            // The separate connection is closed before the boot, so the engine opens a file that
            // nobody else holds.
            sqlite3_close(db);
        }
        logs.Clear();
        GameData& profile = Boot();
        // The count is tied to the key, so exactly one line must name this record, whatever is
        // logged for others.
        EXPECT_EQ(logs.Count("数据有误: " + std::string(c.key)), 1);
        EXPECT_TRUE(logs.Contains("is kept under " + std::string(c.key) + ".broken"));
        EXPECT_EQ(Stored(std::string(c.key) + ".broken"), c.kept);
        EXPECT_EQ(profile.LevelID(), c.level);
        // Forces a write of the main record, which for an out-of-range level is the first write
        // after the copy was taken. The copy must outlive it.
        profile.SetCoinAllNum(10);
        EXPECT_EQ(Stored(std::string(c.key) + ".broken"), c.kept) << "kept after the record is written again";
    }
}

TEST_F(GameDataTest, StoredLevelsBelowOneReadAsOneAndNegativeCoinsAsZero) {
    // All three numbers parse, so this record is not rejected but each value is brought into
    // range: level 0 to 1, coins -5 to 0, bonus level -2 to 1.
    Seed([](Prefs& p) { p.SetString("GameMainData_Velmora", "0/-5/-2"); });
    GameData& profile = Boot();
    EXPECT_EQ(profile.LevelID(), 1);
    EXPECT_EQ(profile.CoinAllNum(), 0);
    EXPECT_EQ(profile.BonusLevelId(), 1);
    EXPECT_TRUE(logs.Contains("数据有误"));
    EXPECT_EQ(Stored("GameMainData_Velmora.broken"), "0/-5/-2");
    EXPECT_EQ(Stored("GameMainData_Velmora"), "0/-5/-2");  // untouched until a setter writes
    profile.SetCoinAllNum(10);
    // One setter writes the whole record, so the corrected levels go out together with the new
    // coins.
    EXPECT_EQ(Stored("GameMainData_Velmora"), "1/10/1");
}

TEST_F(GameDataTest, AOnePartMainRecordIsANewProfile) {
    // With no slash at all the record counts as absent, so it is replaced by the defaults at once.
    // This differs from a broken record of two parts such as "7/120", which stays in place.
    Seed([](Prefs& p) { p.SetString("GameMainData_Velmora", "7"); });
    Boot();
    EXPECT_EQ(Stored("GameMainData_Velmora"), "1/50/1");
    EXPECT_EQ(Stored("GameMainData_Velmora.broken"), "7");
}

// A record of ten megabytes is kept whole, and logged cut to a line of reasonable length that
// says how long it was.
TEST_F(GameDataTest, AHugeBrokenRecordIsLoggedCutWithItsLength) {
    // The length is 2 + 10 * 1024 * 1024 = 10485762 bytes, the number expected in the log line.
    // The one slash makes two parts, so it is treated as broken, not as a new profile.
    const std::string huge = "9/" + std::string(10 * 1024 * 1024, 'x');
    Seed([&](Prefs& p) { p.SetString("GameMainData_Velmora", huge); });
    Boot();
    EXPECT_EQ(Stored("GameMainData_Velmora.broken"), huge);
    for (const LogLine& line : logs.Lines()) EXPECT_LT(line.text.size(), 2000u);
    EXPECT_TRUE(logs.Contains("(10485762 bytes)"));
}

// [SECTION] Skin ownership list

TEST_F(GameDataTest, OwnershipListLoadsOnFirstUse) {
    struct Case {
        const char* what;
        const char* stored;  // "Cloth_LockInfoID", nullptr for none
        int cloth;
        int count;
        std::vector<int> list;
        const char* after;  // the stored value afterwards, nullptr for none
        int badLines;
    };
    // The count passed in decides the length of the list: missing entries become 0 and extra ones
    // are dropped, in memory only. The store is written just when there was no usable list, as
    // with cloth 2 of 5 giving 0/0/1/0/0. A lone "1" has no separator and is treated as no list,
    // so cloth 1 of 3 gives 0/1/0.
    const Case kCases[] = {
        {"first use marks the cloth in use", nullptr, 2, 5, {0, 0, 1, 0, 0}, "0/0/1/0/0", 0},
        {"a shorter list pads with zeros", "1/1", 0, 4, {1, 1, 0, 0}, "1/1", 0},
        {"a longer list is cut to the table", "1/0/1/1", 0, 2, {1, 0}, "1/0/1/1", 0},
        {"one stored part counts as nothing stored", "1", 1, 3, {0, 1, 0}, "0/1/0", 0},
        {"a non-number part reads 0", "1/x/1", 0, 3, {1, 0, 1}, "1/x/1", 1},
        {"a cloth id without a row marks nothing", nullptr, 9, 3, {0, 0, 0}, "0/0/0", 0},
        {"a negative cloth id marks nothing", nullptr, -1, 3, {0, 0, 0}, "0/0/0", 0},
        {"no rows: nothing is written", nullptr, 0, 0, {}, nullptr, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data);
        Seed([&](Prefs& p) {
            if (c.stored) p.SetString("Cloth_LockInfoID", c.stored);
            p.SetString("Skin_SelectedID", std::to_string(c.cloth) + "/0");
        });
        logs.Clear();
        GameData& profile = Boot();
        EXPECT_EQ(profile.AnalysisClothLockData(c.count), c.list);
        EXPECT_EQ(logs.Count("数据有误"), c.badLines);
        // For padded, cut or partly unreadable lists the stored text must be the seeded one, so a
        // table that is shorter for a while does not cost the player any unlocked skins.
        if (c.after) EXPECT_EQ(Stored("Cloth_LockInfoID"), c.after);
        else EXPECT_FALSE(Store().HasKey("Cloth_LockInfoID"));
        // Reading the list must not touch the selected skin, even when its id has no row in the
        // table.
        EXPECT_EQ(Stored("Skin_SelectedID"), std::to_string(c.cloth) + "/0");
    }
}

TEST_F(GameDataTest, OwnershipListOnceLoadedIgnoresLaterCounts) {
    GameData& profile = Boot();
    profile.AnalysisClothLockData(3);
    // The list already has 3 entries, so the 6 is ignored and nothing is padded.
    EXPECT_EQ(profile.AnalysisClothLockData(6).size(), 3u);
    // The setter replaces the list and stores it, and a length other than the loaded one is
    // accepted.
    profile.SetCloth_lock_list({1, 1, 0, 1});
    EXPECT_EQ(Stored("Cloth_LockInfoID"), "1/1/0/1");
}

// [SECTION] Setters

TEST_F(GameDataTest, SettersWriteThroughAndRaiseTheirEvent) {
    GameData& profile = Boot();
    // Leaves only the events of the calls below, so the list can be compared whole. The comparison
    // covers order as well, and it shows that the three unmarked setters raise nothing.
    events.clear();
    profile.SetCoinAllNum(80);
    profile.SetLevelID(4);
    profile.SetBonusLevelId(2);  // no event
    profile.SetIsCanPlayBgm(false);
    profile.SetIsCanPlaySounEffect(false);
    profile.SetIsCanShake(false);
    profile.SetCurrentIsInBonusState(true);  // no event
    profile.SetCurrentClothId(3);            // no event
    EXPECT_EQ(events, (std::vector<GameDataType>{GameDataType::Diamond, GameDataType::Level, GameDataType::Music,
                                                 GameDataType::Sound, GameDataType::Shake}));
    EXPECT_EQ(Stored("GameMainData_Velmora"), "4/80/2");
    EXPECT_EQ(Stored("Music"), "False/False/False");
    EXPECT_EQ(Store().GetInt("BonusState"), 1);
    EXPECT_EQ(Stored("Skin_SelectedID"), "3/0");
}

TEST_F(GameDataTest, LevelSetterBoundsAtOneButChangeLevelIdDoesNot) {
    GameData& profile = Boot();
    for (int value : {0, -3}) {
        profile.SetLevelID(value);
        EXPECT_EQ(profile.LevelID(), 1);
    }
    events.clear();
    // The argument is a step, not a level: 1 + 1 = 2. The change is stored like a set level but
    // raises no event, so a listener does not hear of it.
    profile.ChangeLevelID(1);
    EXPECT_EQ(profile.LevelID(), 2);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Stored("GameMainData_Velmora"), "2/50/1");
    // 2 - 2 = 0 is kept, which SetLevelID would have raised to 1.
    profile.ChangeLevelID(-2);
    EXPECT_EQ(profile.LevelID(), 0);
}

TEST_F(GameDataTest, MusicRecordFollowsTheVibrationSwitch) {
    Seed([](Prefs& p) { p.SetString("Music", "False/True/True"); });
    GameData& profile = Boot();
    profile.SetIsCanShake(false);
    // The record is written whole, so the other two switches must come from the seeded values:
    // only the last part changes.
    EXPECT_EQ(Stored("Music"), "False/True/False");
}

// A won level's reward owed when the last run ended is paid as the game starts, once; a broken
// record is kept aside and pays nothing.
TEST_F(GameDataTest, ARewardStillOwedIsPaidAtStartUpOnce) {
    struct Case {
        const char* owed;
        int bonusState;
        int coins;          // after the start
        int bonusAfter;
        bool broken;
    };
    // The owed record is coins/level/bonus flag. "500/8/0" on 120 coins gives 620, and "300/7/1"
    // gives 420 and also clears the bonus state. An amount of 0 is valid and pays nothing; a
    // missing part, a negative amount or a flag of 2 makes the record broken.
    static const Case kCases[] = {
        {"500/8/0", 0, 620, 0, false},
        {"2500/8/0", 0, 2620, 0, false},
        {"300/7/1", 1, 420, 0, false},  // a bonus level's: it is left as well
        {"0/8/0", 0, 120, 0, false},
        {"500/8", 0, 120, 0, true},
        {"-5/8/0", 0, 120, 0, true},
        {"500/8/2", 0, 120, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.owed);
        std::filesystem::remove_all(data);
        Seed([&](Prefs& p) {
            p.SetString("GameMainData_Velmora", "8/120/2");
            p.SetInt("BonusState", c.bonusState);
            p.SetString("RewardOwed", c.owed);
        });
        logs.Clear();
        GameData& profile = Boot();
        EXPECT_EQ(profile.CoinAllNum(), c.coins);
        EXPECT_EQ(profile.RewardOwed(), 0);
        EXPECT_EQ(Stored("GameMainData_Velmora"), "8/" + std::to_string(c.coins) + "/2");
        // Both a paid and a broken record are removed from the key, which is what keeps the next
        // start from dealing with it again.
        EXPECT_EQ(Stored("RewardOwed"), "<absent>");
        EXPECT_EQ(Store().GetInt("BonusState"), c.bonusAfter);
        EXPECT_EQ(logs.Count("数据有误"), c.broken ? 1 : 0);
        if (c.broken) {
            EXPECT_EQ(Stored("RewardOwed.broken"), c.owed);
        }
        // Boots again without seeding, so this run finds just what the first one left in the
        // store.
        Boot();
        EXPECT_EQ(GameData::Instance()->CoinAllNum(), c.coins) << "a second start pays nothing";
    }
}

TEST_F(GameDataTest, AnOwedRewardMovesIntoTheCoinsShareByShare) {
    Seed([](Prefs& p) { p.SetString("GameMainData_Velmora", "8/120/2"); });
    GameData& profile = Boot();
    profile.OweReward(500, false);
    EXPECT_EQ(Stored("RewardOwed"), "500/8/0");
    // The level is still 8, so this replaces the amount owed and does not add to it: 2500, not
    // 3000.
    profile.OweReward(2500, false);  // the same result, multiplied
    EXPECT_EQ(Stored("RewardOwed"), "2500/8/0");
    // The return value is what was really paid. The amount moves from one record to the other:
    // 2500 - 166 = 2334 still owed and 120 + 166 = 286 coins.
    EXPECT_EQ(profile.PayOwedReward(166), 166);
    EXPECT_EQ(Stored("RewardOwed"), "2334/8/0");
    EXPECT_EQ(Stored("GameMainData_Velmora"), "8/286/2");
    // The request is cut to the 2334 left, which gives 286 + 2334 = 2620 coins. Once nothing is
    // owed the record disappears, and a further request pays 0.
    EXPECT_EQ(profile.PayOwedReward(5000), 2334) << "never more than is owed";
    EXPECT_EQ(profile.PayOwedReward(10), 0);
    EXPECT_EQ(profile.CoinAllNum(), 2620);
    EXPECT_EQ(Stored("RewardOwed"), "<absent>");

    // A result owed and left unpaid is paid before the next one is owed.
    profile.OweReward(500, false);
    // Moving to level 9 makes the next reward a different result, so the 500 still owed for level
    // 8 is paid first: 2620 + 500 = 3120.
    profile.ChangeLevelID(1);
    profile.OweReward(500, false);
    EXPECT_EQ(profile.CoinAllNum(), 3120);
    EXPECT_EQ(Stored("RewardOwed"), "500/9/0");
    // The end of the run pays what is left.
    engine.reset();
    Boot();
    // 3120 + 500 = 3620: the last reward counts exactly once over the end of one run and the start
    // of the next.
    EXPECT_EQ(GameData::Instance()->CoinAllNum(), 3620);
}

TEST_F(GameDataTest, CoinsAndCountersSaturateAtTheInt32Maximum) {
    GameData& profile = Boot();
    profile.SetCoinAllNum(INT_MAX - 1);
    // INT_MAX - 1 + 5 does not fit an int, so the sum has to be bounded without overflowing on the
    // way.
    profile.AddCoinAllNum(5);
    EXPECT_EQ(profile.CoinAllNum(), INT_MAX);
    EXPECT_EQ(Stored("GameMainData_Velmora"), "1/2147483647/1");
    profile.AddCoinAllNum(-30);
    EXPECT_EQ(profile.CoinAllNum(), INT_MAX - 30);
    // 2147483617 - 2147483648 = -31, which is below zero, so the coins stop at 0.
    profile.AddCoinAllNum(INT_MIN);
    EXPECT_EQ(profile.CoinAllNum(), 0);

    // The call returns the count after adding one, and a key never stored before starts from 0. At
    // INT_MAX the count stays where it is.
    EXPECT_EQ(GameData::AddStoredCount("Unlockskin"), 1);
    EXPECT_EQ(GameData::AddStoredCount("Unlockskin"), 2);
    Store().SetInt("Num_skin", INT_MAX);
    EXPECT_EQ(GameData::AddStoredCount("Num_skin"), INT_MAX);
    EXPECT_EQ(Store().GetInt("Num_skin"), INT_MAX);
}

// [SECTION] Ad cool-downs

TEST_F(GameDataTest, CoolDownStartsOnceAndEndsAfterItsLength) {
    GameData& profile = Boot(R"("RV_cd_time": 2)");
    profile.SetIsCanPlayRVAds(false);
    Frames(30);  // 0.5 s
    // If this call restarted the wait, the ads would come back only 2.5 s after the first call.
    // Finding them ready at 2.1 s below shows that the first wait went on, and the single running
    // sequence shows that no second one was added.
    profile.SetIsCanPlayRVAds(false);  // already false: starts nothing
    EXPECT_EQ(profile.RunningSequences("WaitResetRVAdState"), 1);
    Frames(84);  // 1.9 s in all
    EXPECT_FALSE(profile.IsCanPlayRVAds());
    Frames(12);  // 2.1 s
    EXPECT_TRUE(profile.IsCanPlayRVAds());
    EXPECT_EQ(profile.RunningSequences(), 0);

    profile.SetIsCanPlayInserAds(false);
    // At 60 frames a second this is 894 frames or 14.9 s, just short of the 15 s wait. The 12
    // frames after it reach 15.1 s, so the end must fall between the two.
    Frames(60 * 15 - 6);
    EXPECT_FALSE(profile.IsCanPlayInserAds());
    Frames(12);
    EXPECT_TRUE(profile.IsCanPlayInserAds());
}

// [SECTION] Data load

class GameDataLoadTest : public GameDataTest {
protected:
    // Writes a table with ids from 1 to the given count. Only the number of rows matters to these
    // tests; Info just repeats the id.
    void Table(const std::string& document, const std::string& root, const std::string& row, int rows) {
        std::string xml = "<" + root + ">";
        for (int i = 1; i <= rows; ++i)
            xml += "<" + row + " ID=\"" + std::to_string(i) + "\" Info=\"" + std::to_string(i) + "\"/>";
        test::WriteFile(assets / "Resources" / "Config" / (document + ".xml"), xml + "</" + root + ">");
    }
    void SetUp() override {
        GameDataTest::SetUp();
        // The plain documents (A/B index 0) and the "_New" ones (index 1) differ in length.
        Table("LevelIDData", "LevelIDDatas", "LevelIDData", 3);
        Table("LevelIDData_New", "LevelIDDatas", "LevelIDData", 4);
        Table("BonusLevelIDData", "BonusLevelIDDatas", "BonusLevelIDData", 2);
        Table("BonusLevelIDData_New", "BonusLevelIDDatas", "BonusLevelIDData", 1);
        Table("ToolIDData", "ToolIDDatas", "ToolIDData", 5);
        Table("ToolIDData_New", "ToolIDDatas", "ToolIDData", 6);
    }
};

TEST_F(GameDataLoadTest, WithoutTheAbManagerThePlainTablesAndDefaultPacingStay) {
    // This scene has no PlayerConfigManager, so the test starts the load by hand. The analytics
    // host begins inactive, which makes it visible that the load switches it on.
    GameData& profile = Boot(R"("analyticsObj": "/Analytics")", R"(, {"name": "Analytics", "active": false})");
    int done = 0;
    GameData::LoadDataDoneEvent.Add([&] { ++done; }, &profile);
    EXPECT_FALSE(profile.LoadDataDone());
    profile.StartLoadData();
    // The load finishes within the call: no frame runs between the two lines.
    EXPECT_TRUE(profile.LoadDataDone());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(profile.allnum, 3);
    EXPECT_EQ(profile.bonusLevelAllNum, 2);
    EXPECT_EQ(profile.toolNum, 5);
    EXPECT_EQ(profile.PacingNumbers(), (std::array<int, 8>{2, 1, 2, 3, 1, 14, 4, 2}));
    EXPECT_TRUE(engine->FindByPath("/Analytics")->ActiveSelf());
    EXPECT_FALSE(logs.Contains(LogLevel::Error, "already active"));
    // The second load finds the host active, and this error line is the visible trace of it. The
    // check before it makes sure that the first load did not log it too.
    profile.StartLoadData();  // it may run again; the host is already on
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "already active"));
}

TEST_F(GameDataLoadTest, TheAbManagerMakesTheNewTablesAndSecondPacingSet) {
    // The seeded 0 must not decide the outcome: the manager leaves 1 in the store, and the "_New"
    // documents with 4, 1 and 6 rows are counted.
    Seed([](Prefs& p) { p.SetInt("player_ab_1", 0); });
    GameData& profile = Boot("", R"(, {"name": "Config", "components": [{"type": "PlayerConfigManager"}]})");
    // The test never calls StartLoadData here; with the manager in the scene one frame is enough
    // for the load to be done.
    Frames(1);
    EXPECT_TRUE(profile.LoadDataDone());
    EXPECT_EQ(profile.allnum, 4);
    EXPECT_EQ(profile.bonusLevelAllNum, 1);
    EXPECT_EQ(profile.toolNum, 6);
    EXPECT_EQ(profile.PacingNumbers(), (std::array<int, 8>{4, 2, 4, 4, 2, 16, 4, 2}));
    EXPECT_EQ(Store().GetInt("GetABDone_1"), 1);
    EXPECT_EQ(Store().GetInt("player_ab_1"), 1);
}

TEST_F(GameDataTest, ExitLineCarriesLevelBonusLevelAndCoins) {
    // The record's order is level, coins, bonus level, so three different numbers show whether the
    // exit fields pick the right parts.
    Seed([](Prefs& p) { p.SetString("GameMainData_Velmora", "9/321/4"); });
    Boot();
    nlohmann::json fields = headless::ExitFields(*engine);
    EXPECT_EQ(fields["levelId"], 9);
    EXPECT_EQ(fields["bonusLevelId"], 4);
    EXPECT_EQ(fields["coins"], 321);
}

// [SECTION] StringManager

TEST(StringManager, KeysAreByteExact) {
    // The leading blank here and the trailing one in "HouseLock " belong to the keys. Changing one
    // byte would name another key, and values that players have already stored would no longer be
    // found.
    EXPECT_EQ(StringManager::HouseSortRealState, " HouseSortRealState");
    EXPECT_EQ(StringManager::HouseLock, "HouseLock ");
    EXPECT_EQ(StringManager::HouseCurrSelectKey(3), "HouseCurrSelect3");
    EXPECT_EQ(StringManager::GameMainData, "GameMainData_Velmora");
    EXPECT_EQ(StringManager::Num_afterClickSkin, "Num_skin");
}

class StringManagerTest : public test::EngineTest {};

TEST_F(StringManagerTest, FindChildByNameSearchesDepthFirstInChildOrder) {
    Start();
    // The tree is A with children First and A; First has children A and B, and B has the child
    // Deep.
    GameObject* root = engine->CreateObject("A");  // the root itself never matches
    GameObject* first = engine->CreateObject("First", &root->transform());
    GameObject* grandchild = engine->CreateObject("A", &first->transform());
    engine->CreateObject("A", &root->transform());
    GameObject* deep = engine->CreateObject("Deep", &engine->CreateObject("B", &first->transform())->transform());
    // The A under First is found before the A directly under the root, because First comes earlier
    // and its whole branch is searched before the next child. A search level by level would return
    // the other one.
    EXPECT_EQ(StringManager::FindChildByName(root->transform(), "A"), &grandchild->transform());
    EXPECT_EQ(StringManager::FindChildByName(root->transform(), "Deep"), &deep->transform());
    EXPECT_EQ(StringManager::FindChildByName(root->transform(), "Missing"), nullptr);
    // The starting node carries the name but has no children, so the result is null: only
    // descendants are compared.
    EXPECT_EQ(StringManager::FindChildByName(grandchild->transform(), "A"), nullptr);
}

}  // namespace
}  // namespace hoist
