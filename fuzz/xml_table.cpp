// The content tables: the bytes replace one shipped table (the first byte chooses which), and the
// game's readers load every table kind through their usual lookups.
#include <filesystem>
#include <fstream>
#include <memory>

#include "fuzz/fuzz_target.h"
#include "platform/engine.h"
#include "profile/data_manager.h"

namespace {
const char* const kTables[] = {"LevelData",  "LevelIDData", "BonusLevelData", "BonusLevelIDData",
                               "ToolData",   "ToolIDData",  "SkinData",       "HouseData"};
}

HOIST_FUZZ_TARGET(xml_table) {
    if (size == 0) return 0;
    namespace fs = std::filesystem;
    static const fs::path assets = hoist::fuzz::FuzzAssets("");
    const char* table = kTables[data[0] % std::size(kTables)];
    const fs::path file = assets / "Resources" / "Config" / (std::string(table) + ".xml");
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    // The tables are read through the engine's resources, so one must be running.
    std::unique_ptr<hoist::Engine> engine = hoist::fuzz::OwnEngine(assets);
    auto& levels = hoist::DataManager::m_LevelDataManager;
    for (int id = 0; id < 4; ++id) {
        levels.GetLevelData(id);
        levels.GetIDData(id);
        levels.GetLevelData_Bonus(id);
        levels.GetIDData_Bonus(id);
        levels.GetToolData(id);
        levels.GetToolIDData(id);
        levels.GetLevelTitle(id, 5);
        hoist::DataManager::m_SkinDataManager.GetSkinData(id);
        hoist::DataManager::m_HouseDataManager.GetHouseData(id);
    }
    hoist::DataManager::m_HouseDataManager.GetRandomHouse();
    hoist::DataManager::ResetForTests();
    // Back to the shipped table for the next run's other tables.
    std::error_code ec;
    fs::copy_file(fs::path(HOIST_SOURCE_DIR) / "assets" / "Resources" / "Config" / (std::string(table) + ".xml"), file,
                  fs::copy_options::overwrite_existing, ec);
    return 0;
}
