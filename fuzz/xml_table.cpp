// The content tables: the bytes replace one shipped table (the first byte chooses which), the
// game's readers load every table kind through their usual lookups, and the validator's table
// rules read them all.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/engine/engine.h"
#include "profile/data_manager.h"
#include "validate/table_rules.h"

namespace {
const char* const kTables[] = {"LevelData",  "LevelIDData", "BonusLevelData", "BonusLevelIDData",
                               "ToolData",   "ToolIDData",  "SkinData",       "HouseData"};

void WriteTable(const std::filesystem::path& file, const char* data, std::size_t size) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(data, static_cast<std::streamsize>(size));
}
}  // namespace

HOIST_FUZZ_TARGET(xml_table) {
    if (size == 0) return 0;
    namespace fs = std::filesystem;
    static const fs::path assets = hoist::fuzz::FuzzAssets("");
    static const fs::path config = assets / "Resources" / "Config";
    // The shipped text of every table, to put back the one an earlier input replaced.
    static const std::map<std::string, std::string> shipped = [] {
        std::map<std::string, std::string> texts;
        for (const char* table : kTables) {
            std::ifstream in(config / (std::string(table) + ".xml"), std::ios::binary);
            texts[table] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return texts;
    }();
    static std::string replaced;

    const std::string table = kTables[data[0] % std::size(kTables)];
    if (!replaced.empty() && replaced != table) {
        const std::string& text = shipped.at(replaced);
        WriteTable(config / (replaced + ".xml"), text.data(), text.size());
    }
    WriteTable(config / (table + ".xml"), reinterpret_cast<const char*>(data + 1), size - 1);
    replaced = table;

    // The tables are read through the engine's resources (from the files, each time a table is
    // first asked for), so one engine for the whole run serves; the tables start empty per input.
    hoist::Engine& engine = hoist::fuzz::SharedEngine(false);
    hoist::DataManager::ResetForTests();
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
    // And the validator's table rules over the same files (templates are not looked at).
    std::vector<hoist::validate::Finding> findings;
    hoist::validate::CheckTables(assets, engine.BuildList(), [](const std::string&) { return nullptr; }, findings);
    return 0;
}
