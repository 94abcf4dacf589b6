// The random skin offer, "everything owned", and granting a skin.

#include <set>
#include <string>
#include <vector>

#include "profile/my_tool.h"
#include "tests/profile/profile_fixture.h"

namespace hoist {
namespace {

// Writes small skin or house tables, boots the profile over them and checks which skin MyTool
// offers, when it reports everything owned, and what a grant leaves in the store. Tables and
// seeded flags are put in place before the boot. MyTool keeps its selection index and its "all
// owned" answers between calls, so the order of calls within a test matters.
class MyToolTest : public test::ProfileTest {
protected:
    /// A skin table with one row per entry of `skinTypes`, ids 0, 1, 2 ...
    void Skins(const std::vector<int>& skinTypes) {
        // The loop index becomes the ID, so a flag's position in the ownership list is also its
        // skin's ID. Rows differ in SkinType alone; lock type and price are the same for all.
        std::string xml = "<SkinDatas>";
        for (std::size_t i = 0; i < skinTypes.size(); ++i)
            xml += "<SkinData ID=\"" + std::to_string(i) + "\" PrefabName=\"" + std::to_string(i) + "\" SkinType=\"" +
                   std::to_string(skinTypes[i]) + "\" LockType=\"0\" UnlockDiamondNum=\"100\"/>";
        test::WriteFile(assets / "Resources" / "Config" / "SkinData.xml", xml + "</SkinDatas>");
    }
    GameData& BootOwning(const std::string& owned) {
        // One flag per skin, split by slashes: "1/0/0/1" owns 0 and 3. Seed closes its engine
        // before Boot opens the same store file.
        Seed([&](Prefs& p) { p.SetString("Cloth_LockInfoID", owned); });
        return Boot();
    }
};

TEST_F(MyToolTest, OffersUnownedSkinsOfTypeZeroAndWrapsTheIndex) {
    Skins({0, 0, 1, 0});
    BootOwning("1/0/0/1");
    EXPECT_EQ(MyTool::GetRanSkinIndex(false), 1);  // 2 is of another type, 0 and 3 are owned
    MyTool::ModifySkinRanIndex();
    EXPECT_EQ(MyTool::GetRanSkinIndex(false), 1);  // one candidate: index 1 wraps to 0
    EXPECT_EQ(MyTool::currentSelectSkinIndex, 0);
}

TEST_F(MyToolTest, FirstUseLoadsTheOwnershipListFromTheSkinTable) {
    Skins({0, 0, 0});
    // With no flags seeded, the list has to take its length from the three rows and be written
    // back to the store.
    Boot();
    EXPECT_EQ(MyTool::GetRanSkinIndex(false), 1);  // cloth 0 is owned from the start
    ASSERT_NE(MyTool::clothInfoList(), nullptr);
    EXPECT_EQ(*MyTool::clothInfoList(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(Store().GetString("Cloth_LockInfoID"), "1/0/0");
}

TEST_F(MyToolTest, RandomOffersComeFromTheCandidatesOnly) {
    Skins({0, 0, 0, 0, 0, 1});
    BootOwning("1/0/1/0/0/0");
    std::set<int> seen;
    // Set equality needs every candidate to turn up at least once. If draws are uniform over
    // three, one given skin is missed in all 40 with a chance of (2/3)^40, about 1 in 10 million.
    for (int i = 0; i < 40; ++i) seen.insert(MyTool::GetRanSkinIndex(true));
    EXPECT_EQ(seen, (std::set<int>{1, 3, 4}));
}

TEST_F(MyToolTest, FlagsWithoutASkinRowAreNeverOffered) {
    Skins({0, 0});
    BootOwning("1/1/0");  // a third flag from a longer table of an older version
    // Three flags against two rows: flag 2 reads as unowned but has no row behind it, and 0 and 1
    // are owned, so the answer is -1.
    GameData::Instance()->AnalysisClothLockData(3);
    EXPECT_EQ(MyTool::GetRanSkinIndex(false), -1);
}

TEST_F(MyToolTest, AllSkinsOwnedIsRememberedWithoutAskingAgain) {
    // Skin 2 stays unowned, but its type is 1, so it does not count against "all unlocked".
    Skins({0, 0, 1});
    GameData& profile = BootOwning("1/1/0");
    EXPECT_TRUE(MyTool::IsSkinAllUnlocked());
    profile.cloth_lock_list[1] = 0;  // would be a candidate if asked again
    EXPECT_TRUE(MyTool::IsSkinAllUnlocked());
    MyTool::Reset();
    EXPECT_FALSE(MyTool::IsSkinAllUnlocked());
}

TEST_F(MyToolTest, GrantingASkinOwnsAndSelectsIt) {
    Skins({0, 0, 0});
    GameData& profile = Boot();
    // The current offer is 1 and the grant below is for 2, which shows that the id passed in
    // decides, not the offer.
    ASSERT_EQ(MyTool::GetRanSkinIndex(false), 1);
    MyTool::TellGameDataSkinId(2);
    EXPECT_EQ(profile.CurrentClothId(), 2);
    EXPECT_EQ(Store().GetString("Cloth_LockInfoID"), "1/0/1");
    EXPECT_EQ(Store().GetString("Skin_SelectedID"), "2/0");
}

TEST_F(MyToolTest, GrantingAnIdOutsideTheListChangesNothing) {
    Skins({0, 0, 0});
    GameData& profile = Boot();
    // Valid ids are 0 to 2, so these are the nearest ones outside at either end.
    for (int id : {-1, 3}) {
        SCOPED_TRACE(id);
        // Without this, the message logged for -1 would satisfy the check for 3.
        logs.Clear();
        MyTool::TellGameDataSkinId(id);
        EXPECT_TRUE(logs.Contains("TellGameDataSkinId"));
        EXPECT_EQ(profile.CurrentClothId(), 0);
        EXPECT_EQ(Store().GetString("Cloth_LockInfoID"), "1/0/0");
        EXPECT_FALSE(Store().HasKey("Skin_SelectedID"));
    }
}

TEST_F(MyToolTest, HomeIsAllUnlockedOnlyWhenEveryStyleIs) {
    test::WriteFile(assets / "Resources" / "Config" / "HouseData.xml",
                    R"(<HouseDatas>
                         <HouseData ID="0" KindsName="Sofa" DefaultSelectID="0" ID_Small="0" UnlockType="0" Price="10"/>
                         <HouseData ID="0" KindsName="Sofa" DefaultSelectID="0" ID_Small="1" UnlockType="0" Price="10"/>
                         <HouseData ID="0" KindsName="Sofa" DefaultSelectID="0" ID_Small="2" UnlockType="0" Price="10"/>
                         <HouseData ID="1" KindsName="Lamp" DefaultSelectID="1" ID_Small="0" UnlockType="0" Price="10"/>
                         <HouseData ID="1" KindsName="Lamp" DefaultSelectID="1" ID_Small="1" UnlockType="0" Price="10"/>
                       </HouseDatas>)");
    Boot();
    // Every style but each house's default (owned from the start) is to be unlocked; any one of
    // them still locked is enough to say no.
    const char* const kToUnlock[] = {"HouseLock 01", "HouseLock 02", "HouseLock 10"};
    // Each pass rewrites all three keys so that exactly one is locked. These checks must precede
    // the all-unlocked one, because a true answer is kept from then on.
    for (const char* missing : kToUnlock) {
        for (const char* key : kToUnlock) Store().SetInt(key, key == missing ? 0 : 1);
        EXPECT_FALSE(MyTool::IsHomeAllUnlocked()) << missing << " still locked";
    }
    for (const char* key : kToUnlock) Store().SetInt(key, 1);
    EXPECT_TRUE(MyTool::IsHomeAllUnlocked()) << "the defaults 00 and 11 count as owned";
    Store().DeleteKey("HouseLock 01");
    EXPECT_TRUE(MyTool::IsHomeAllUnlocked());  // remembered
}

}  // namespace
}  // namespace hoist
