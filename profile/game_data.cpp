// Sections: [SECTION] StringManager, [SECTION] Creation, [SECTION] Reading the records,
//           [SECTION] Writing the records, [SECTION] Properties, [SECTION] Operations,
//           [SECTION] Headless exit line.

#include "profile/game_data.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/engine/engine.h"
#include "platform/host/headless.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "profile/data_manager.h"
#include "profile/player_config.h"

namespace hoist {
namespace {

constexpr int kNewProfileCoins = 50;
constexpr int kDebugProfileCoins = 999999;

Ref<GameData> s_instance;

Prefs& Store() { return Engine::Get().prefs(); }

// A record that does not read: the game plays on new-profile values and its next write replaces
// the record, so the text is first kept under "<key>.broken" (or "<key>.broken-2", ... when an
// older one is kept already) for whoever can mend it.
void BadRecord(std::string_view key, const Prefs::Entry& stored) {
    const char* kinds[] = {"an int", "a float", "a text"};
    std::string what = " = '" + log::Outside(stored.text) + "'";
    if (stored.kind != Prefs::Entry::Kind::String)
        what = " holds " + std::string(kinds[static_cast<int>(stored.kind)]) + " (" + log::Outside(stored.text) +
               "), not a text";
    log::Error("数据有误: " + std::string(key) + what);
    Prefs& store = Store();
    std::string backup = std::string(key) + ".broken";
    for (int n = 2; store.HasKey(backup); ++n) {
        if (store.GetString(backup) == stored.text) return;  // kept on an earlier start
        backup = std::string(key) + ".broken-" + std::to_string(n);
    }
    store.SetString(backup, stored.text);
    log::Warning("the broken record " + std::string(key) + " is kept under " + backup);
}

void BadRecord(std::string_view key, std::string_view text) {
    BadRecord(key, Prefs::Entry{std::string(key), Prefs::Entry::Kind::String, std::string(text)});
}

// A stored record split at "/", or nullopt (with the record kept aside) when the key holds
// something that is not a text at all: a value of another kind, a text that is empty.
std::optional<std::vector<std::string>> RecordParts(std::string_view key, bool& absent) {
    std::optional<Prefs::Entry> stored = Store().Stored(key);
    absent = !stored;
    if (!stored) return std::vector<std::string>{""};
    if (stored->kind != Prefs::Entry::Kind::String || stored->text.empty()) {
        BadRecord(key, *stored);
        return std::nullopt;
    }
    return Split(stored->text, '/');
}

std::string Decimal(int v) { return std::to_string(v); }

}  // namespace

int SaturatingAdd(int a, int b) {
    std::int64_t sum = static_cast<std::int64_t>(a) + b;
    sum = std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return static_cast<int>(sum);
}

// [SECTION] StringManager

std::string StringManager::HouseCurrSelectKey(int houseId) { return std::string(HouseCurrSelect) + Decimal(houseId); }

Transform* StringManager::FindChildByName(Transform& root, std::string_view name) {
    for (int i = 0; i < root.ChildCount(); ++i) {
        Transform* child = root.GetChild(i);
        if (child->gameObject().Name() == name) return child;
        if (Transform* found = FindChildByName(*child, name)) return found;
    }
    return nullptr;
}

// [SECTION] Creation

GameData* GameData::Instance() { return s_instance.get(); }

void GameData::Describe(Fields<GameData>& f) {
    f.Field("isDebugVersion", &GameData::isDebugVersion)
        .Field("isNeedXiPanNewSuccessJudge", &GameData::isNeedXiPanNewSuccessJudge)
        .Field("Inser_cd_time", &GameData::Inser_cd_time)
        .Field("RV_cd_time", &GameData::RV_cd_time)
        .Field("analyticsObj", &GameData::analyticsObj);
    f.Method("StartLoadData", &GameData::StartLoadData);
}

void GameData::OnCreated() {
    if (s_instance) {
        // A second boot scene must not read the profile again or write over the first one.
        log::Warning("instance is aleady exist");
        engine().Destroy(this);
        return;
    }
    s_instance = this;
    engine().DontDestroyOnLoad(&transform().Root()->gameObject());
    isCanPlayInserAds = true;
    isCanPlayRVAds = true;
    // A fresh profile writes its first records here: one transaction for all of them.
    Store().Batch([this] {
        ReadMainData();
        ReadMusicData();
        ReadSkinData();
    });
    currentIsInBonusState = Store().GetInt(StringManager::BonusState, 0) == 1;
    // A run that ended with a won level's reward unpaid (killed, or the phone ended it in the
    // background) pays it now; its result panel does not come back.
    ReadOwedReward();
    m_LevelDataManager = &DataManager::m_LevelDataManager;
    DataManager::PreloadWhenScenesLoad(engine());
    engine().time().targetFrameRate = 60;
}

void GameData::OnDestroyed() {
    // The end of the run: what is owed is paid before the store closes.
    if (s_instance.get() == this) SettleOwedReward();
}

void GameData::OnFirstFrame() {
    // Parse the title tables now so that lookups during play are served from memory.
    GetLevelTittleData(1);
    GetBonusLevelTittleData(1);
    GetToolTittleData(1);
}

// [SECTION] Reading the records

void GameData::ReadMainData() {
    // The new-profile values stand until the record reads back completely.
    levelId = 1;
    coinAllNum = isDebugVersion ? kDebugProfileCoins : kNewProfileCoins;
    bonusLevelId = 1;
    bool absent = false;
    std::optional<std::vector<std::string>> parts = RecordParts(StringManager::GameMainData, absent);
    if (absent || (parts && parts->size() == 1)) {
        // A new profile; a record of one part that is there all the same is kept aside first.
        if (!absent) BadRecord(StringManager::GameMainData, (*parts)[0]);
        SaveMainData();
        return;
    }
    if (!parts) {
        SaveMainData();
        return;
    }
    const std::string text = Join(*parts, "/");
    std::optional<int> level, coins, bonus;
    if (parts->size() == 3) {
        level = ParseInt((*parts)[0]);
        coins = ParseInt((*parts)[1]);
        bonus = ParseInt((*parts)[2]);
    }
    if (!level || !coins || !bonus) {
        // Left in the store as it is: the next setter writes a sound record over it.
        BadRecord(StringManager::GameMainData, text);
        return;
    }
    // Level numbers start at 1 (the level setter's own bound); a level of 0 names no table row.
    // A record out of those bounds is kept aside before the next write mends it.
    if (*level < 1 || *coins < 0 || *bonus < 1) BadRecord(StringManager::GameMainData, text);
    levelId = std::max(1, *level);
    coinAllNum = std::max(0, *coins);
    bonusLevelId = std::max(1, *bonus);
}

void GameData::ReadMusicData() {
    isCanPlayBgm = isCanPlaySounEffect = isCanShake = true;
    bool absent = false;
    std::optional<std::vector<std::string>> parts = RecordParts(StringManager::Music, absent);
    if (absent || !parts || parts->size() == 1) {
        if (parts && !absent) BadRecord(StringManager::Music, (*parts)[0]);
        SaveMusicData();
        return;
    }
    std::optional<bool> music, sound, shake;
    if (parts->size() == 3) {
        music = ParseBool((*parts)[0]);
        sound = ParseBool((*parts)[1]);
        shake = ParseBool((*parts)[2]);
    }
    if (!music || !sound || !shake) {
        BadRecord(StringManager::Music, Join(*parts, "/"));
        return;
    }
    isCanPlayBgm = *music;
    isCanPlaySounEffect = *sound;
    isCanShake = *shake;
}

void GameData::ReadSkinData() {
    currentClothId = 0;
    currentTailId = 0;
    bool absent = false;
    std::optional<std::vector<std::string>> parts = RecordParts(StringManager::SkinSelectedID, absent);
    if (absent || !parts) return;  // nothing chosen yet: written on the first change
    std::optional<int> cloth = ParseInt((*parts)[0]);
    std::optional<int> tail = parts->size() > 1 ? ParseInt((*parts)[1]) : std::nullopt;
    if (!cloth || !tail) {
        BadRecord(StringManager::SkinSelectedID, Join(*parts, "/"));
        return;
    }
    // An id without a skin row is kept as stored; the desk, the shop and the ownership list
    // check the range where they use it.
    currentClothId = *cloth;
    currentTailId = *tail;
}

void GameData::ReadOwedReward() {
    rewardOwed = 0;
    const std::string text = Store().GetString(StringManager::RewardOwed);
    if (text.empty()) return;
    std::vector<std::string> parts = Split(text, '/');
    std::optional<int> coins, level, bonus;
    if (parts.size() == 3) {
        coins = ParseInt(parts[0]);
        level = ParseInt(parts[1]);
        bonus = ParseInt(parts[2]);
    }
    if (!coins || !level || !bonus || *coins < 0 || (*bonus != 0 && *bonus != 1)) {
        BadRecord(StringManager::RewardOwed, text);
        Store().DeleteKey(StringManager::RewardOwed);
        return;
    }
    if (*coins == 0) {
        Store().DeleteKey(StringManager::RewardOwed);
        return;
    }
    rewardOwed = *coins;
    rewardOwedLevel = *level;
    rewardOwedBonus = *bonus == 1;
    log::Info("a won level's reward was still owed: " + Decimal(rewardOwed) + " coins paid now");
    SettleOwedReward();
}

// [SECTION] Writing the records

void GameData::SaveOwedReward() {
    if (rewardOwed <= 0) {
        Store().DeleteKey(StringManager::RewardOwed);
        return;
    }
    Store().SetString(StringManager::RewardOwed,
                      Decimal(rewardOwed) + "/" + Decimal(rewardOwedLevel) + "/" + Decimal(rewardOwedBonus ? 1 : 0));
}

void GameData::SaveMainData() {
    Store().SetString(StringManager::GameMainData,
                      Decimal(levelId) + "/" + Decimal(coinAllNum) + "/" + Decimal(bonusLevelId));
}

void GameData::SaveMusicData() {
    Store().SetString(StringManager::Music,
                      BoolText(isCanPlayBgm) + "/" + BoolText(isCanPlaySounEffect) + "/" + BoolText(isCanShake));
}

void GameData::SaveSkinData() {
    Store().SetString(StringManager::SkinSelectedID, Decimal(currentClothId) + "/" + Decimal(currentTailId));
}

void GameData::SaveClothLockListData() {
    // An empty list would read back as "nothing stored" and mark the skin in use again.
    if (cloth_lock_list.empty()) return;
    std::vector<std::string> parts;
    parts.reserve(cloth_lock_list.size());
    for (int flag : cloth_lock_list) parts.push_back(Decimal(flag));
    Store().SetString(StringManager::ClothLockedInfoID, Join(parts, "/"));
}

// [SECTION] Properties

void GameData::SetCoinAllNum(int value) {
    coinAllNum = value;
    SaveMainData();
    GameDataChangeEvent.Invoke(GameDataType::Diamond);
}

void GameData::AddCoinAllNum(int delta) { SetCoinAllNum(std::max(0, SaturatingAdd(coinAllNum, delta))); }

void GameData::SetLevelID(int value) {
    levelId = std::max(1, value);
    SaveMainData();
    GameDataChangeEvent.Invoke(GameDataType::Level);
}

void GameData::SetBonusLevelId(int value) {
    bonusLevelId = value;
    SaveMainData();
}

void GameData::SetCurrentIsInBonusState(bool value) {
    currentIsInBonusState = value;
    Store().SetInt(StringManager::BonusState, value ? 1 : 0);
}

void GameData::SetIsCanPlayBgm(bool value) {
    isCanPlayBgm = value;
    SaveMusicData();
    GameDataChangeEvent.Invoke(GameDataType::Music);
}

void GameData::SetIsCanPlaySounEffect(bool value) {
    isCanPlaySounEffect = value;
    SaveMusicData();
    GameDataChangeEvent.Invoke(GameDataType::Sound);
}

void GameData::SetIsCanShake(bool value) {
    isCanShake = value;
    SaveMusicData();
    GameDataChangeEvent.Invoke(GameDataType::Shake);
}

void GameData::SetCurrentClothId(int value) {
    currentClothId = value;
    SaveSkinData();
}

void GameData::SetCloth_lock_list(std::vector<int> list) {
    cloth_lock_list = std::move(list);
    SaveClothLockListData();
}

void GameData::SetIsCanPlayInserAds(bool value) {
    bool start = isCanPlayInserAds && !value;
    isCanPlayInserAds = value;
    if (!start) return;
    StopSequence("WaitResetInserAdState");  // a cool-down cut short by a manual reset starts afresh
    StartSequence("WaitResetInserAdState", WaitResetInserAdState());
}

void GameData::SetIsCanPlayRVAds(bool value) {
    bool start = isCanPlayRVAds && !value;
    isCanPlayRVAds = value;
    if (!start) return;
    StopSequence("WaitResetRVAdState");
    StartSequence("WaitResetRVAdState", WaitResetRVAdState());
}

Co GameData::WaitResetInserAdState() {
    co_await WaitSeconds(Inser_cd_time);
    isCanPlayInserAds = true;
}

Co GameData::WaitResetRVAdState() {
    co_await WaitSeconds(RV_cd_time);
    isCanPlayRVAds = true;
}

// [SECTION] Operations

void GameData::ChangeLevelID(int delta) {
    levelId = SaturatingAdd(levelId, delta);
    SaveMainData();
}

void GameData::TriggerGameDataChangeEvent(GameDataType type) { GameDataChangeEvent.Invoke(type); }

void GameData::Batch(const std::function<void()>& fn) { Store().Batch(fn); }

void GameData::ResetToNewProfile() {
    Store().Batch([&] {
        ReadMainData();
        ReadMusicData();
        ReadSkinData();
    });
    currentIsInBonusState = Store().GetInt(StringManager::BonusState, 0) == 1;
    rewardOwed = 0;  // the cleared store owes nothing
    cloth_lock_list.clear();
    TriggerGameDataChangeEvent(GameDataType::Diamond);
    TriggerGameDataChangeEvent(GameDataType::Level);
    TriggerGameDataChangeEvent(GameDataType::Music);
}

// [SECTION] The reward owed

void GameData::OweReward(int coins, bool bonus) {
    coins = std::max(0, coins);
    Store().Batch([&] {
        const bool sameResult = rewardOwed > 0 && rewardOwedLevel == levelId && rewardOwedBonus == bonus;
        if (rewardOwed > 0 && !sameResult) {
            log::Warning("the reward of an earlier result was still owed: " + Decimal(rewardOwed) + " coins paid now");
            SettleOwedReward();
        }
        rewardOwed = coins;
        rewardOwedLevel = levelId;
        rewardOwedBonus = bonus;
        SaveOwedReward();
    });
}

int GameData::PayOwedReward(int share) {
    const int moved = std::clamp(share, 0, rewardOwed);
    if (moved == 0) return 0;
    Store().Batch([&] {
        rewardOwed -= moved;
        SaveOwedReward();
        // The bonus level is left with its last coin: a start after this plays the next level.
        if (rewardOwed == 0 && rewardOwedBonus) SetCurrentIsInBonusState(false);
        AddCoinAllNum(moved);
    });
    return moved;
}

void GameData::SettleOwedReward() { PayOwedReward(rewardOwed); }

int GameData::AddStoredCount(std::string_view key, int delta) {
    Prefs& prefs = Store();
    int value = SaturatingAdd(prefs.GetInt(key, 0), delta);
    prefs.SetInt(key, value);
    return value;
}

std::vector<int>& GameData::AnalysisClothLockData(int count) {
    if (!cloth_lock_list.empty()) return cloth_lock_list;
    if (count <= 0) return cloth_lock_list;  // no skin table yet: nothing to own, nothing written
    std::string text = Store().GetString(StringManager::ClothLockedInfoID);
    std::vector<std::string> parts = Split(text, '/');
    if (parts.size() == 1) {
        cloth_lock_list.assign(count, 0);
        // The skin in use is owned; a stored id without a row marks nothing.
        if (currentClothId >= 0 && currentClothId < count) cloth_lock_list[currentClothId] = 1;
        SaveClothLockListData();
        return cloth_lock_list;
    }
    // Skins added to the table since the list was written start as not owned; the store keeps
    // the shorter list until a flag changes.
    bool bad = false;
    cloth_lock_list.reserve(count);
    for (int i = 0; i < count; ++i) {
        int flag = 0;
        if (i < static_cast<int>(parts.size())) {
            std::optional<int> parsed = ParseInt(parts[i]);
            if (parsed) flag = *parsed;
            else bad = true;
        }
        cloth_lock_list.push_back(flag);
    }
    if (bad) BadRecord(StringManager::ClothLockedInfoID, text);
    return cloth_lock_list;
}

const LevelData* GameData::GetLevelTittleData(int id) const {
    return m_LevelDataManager ? m_LevelDataManager->GetLevelData(id) : nullptr;
}

const LevelData* GameData::GetBonusLevelTittleData(int id) const {
    return m_LevelDataManager ? m_LevelDataManager->GetLevelData_Bonus(id) : nullptr;
}

const LevelData* GameData::GetToolTittleData(int id) const {
    return m_LevelDataManager ? m_LevelDataManager->GetToolData(id) : nullptr;
}

void GameData::StartLoadData() {
    PlayerConfigManager* config = PlayerConfigManager::Instance();
    if (config) config->SetIsNeedGetFromServer(false);
    LevelDataManager& tables = DataManager::m_LevelDataManager;
    m_LevelDataManager = &tables;
    tables.GetIDData(1);
    tables.GetIDData_Bonus(1);
    tables.GetToolIDData(1);
    allnum = static_cast<int>(tables.m_LevelIDDic.size());
    bonusLevelAllNum = static_cast<int>(tables.m_LevelIDDic_Bonus.size());
    toolNum = static_cast<int>(tables.m_ToolIDDic.size());
    if (PlayerConfigManager::CurrentSorderIndex() == 1) {
        levelNumToChangeTool_0 = 4;
        levelNumToPopBonusLevel_0 = 2;
        level_enterStage_1 = 4;
        levelNumToChangeTool = 4;
        levelNumToPopBonusLevel = 2;
        level_enterStage_2 = 16;
        levelNumToChangeTool_stage_2 = 4;
        levelNumToPopBonusLevel_stage_2 = 2;
    }
    loadDataDone = true;
    LoadDataDoneEvent.Invoke();
    if (analyticsObj) {
        if (analyticsObj->ActiveSelf()) log::Error("analytics host is already active: " + analyticsObj->Path());
        analyticsObj->SetActive(true);
        log::Info("<color=#00C1FF>analytics host activated</color>");
    }
}

// [SECTION] Headless exit line

namespace {
const bool kExitFields = [] {
    auto field = [](int GameData::*member) {
        return [member](Engine&) -> nlohmann::json {
            GameData* data = GameData::Instance();
            return data ? nlohmann::json(data->*member) : nlohmann::json();
        };
    };
    headless::AddExitField("levelId", field(&GameData::levelId));
    headless::AddExitField("bonusLevelId", field(&GameData::bonusLevelId));
    headless::AddExitField("coins", field(&GameData::coinAllNum));
    return true;
}();
}  // namespace

HOIST_COMPONENT(GameData)

namespace {
// Listeners without an owner do not outlive their run.
const bool kGameDataRunReset = AddRunReset([] {
    GameData::GameDataChangeEvent.Clear();
    GameData::LoadDataDoneEvent.Clear();
});
}  // namespace

}  // namespace hoist
