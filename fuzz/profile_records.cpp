// Stored records through the profile load: the bytes, split at NUL bytes, become the values of
// the profile's records; the game then starts on that store.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/engine/engine.h"
#include "profile/data_manager.h"
#include "profile/game_data.h"
#include "profile/global_date.h"
#include "profile/my_tool.h"

HOIST_FUZZ_TARGET(profile_records) {
    static const auto assets =
        hoist::fuzz::FuzzAssets(R"({"objects": [{"name": "GameData", "components": [{"type": "GameData"}]}]})");
    static const char* const kKeys[] = {"GameMainData_Velmora", "Music", "Skin_SelectedID", "Cloth_LockInfoID",
                                        "BonusState", "levelEnter", "levelFinish", "Num_skin", "Num_home"};
    std::vector<std::string> values(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) values.emplace_back();
        else values.back().push_back(static_cast<char>(data[i]));
    }
    std::unique_ptr<hoist::Engine> fresh = hoist::fuzz::OwnEngine(assets);
    hoist::Engine& engine = *fresh;
    hoist::GlobalDate::Reset();
    hoist::MyTool::Reset();
    for (std::size_t i = 0; i < values.size() && i < std::size(kKeys); ++i) {
        // A value of digits only is stored as an int, as the game stores its counters.
        const std::string& v = values[i];
        const bool digits = !v.empty() && v.size() < 10 && v.find_first_not_of("0123456789") == std::string::npos;
        if (digits) engine.prefs().SetInt(kKeys[i], std::stoi(v));
        else engine.prefs().SetString(kKeys[i], v);
    }
    if (engine.LoadSceneNow(0)) {
        for (int frame = 0; frame < 2; ++frame) engine.Step(1.0f / 60.0f);
        if (hoist::GameData* profile = hoist::GameData::Instance()) {
            profile->AddCoinAllNum(20);
            profile->SetLevelID(profile->levelId + 1);
        }
    }
    hoist::DataManager::ResetForTests();
    return 0;
}
