#pragma once
// The level checker behind `hoist validate`: every scene of the build list, every template
// under Resources and the content tables, held against the level rules (ids V01 ...).
//
//   auto findings = validate::ValidateAssets("assets");
//   for (const auto& f : findings) std::cout << validate::Format(f) << "\n";
//   bool ok = validate::ErrorCount(findings) == 0;
//
// A finding is one line: "V23 E Scenes/Scene_1.json: /Level: GameManager.car_rigi: ...".
// Scenes and templates are built with the engine's own scene-file reader but no component
// hook runs, so what is checked is the file as the designer wrote it (objects the game hides
// or moves at scene start are seen where the file puts them). A file that does not build is
// reported line by line under V00 and its level rules are not checked.
//
// The rules themselves: validate/scene_rules.cpp (scenes), table_rules.cpp (tables and
// skin templates). Each has its rule table at the top.

#include <filesystem>
#include <string>
#include <vector>

namespace hoist::validate {

enum class Severity { Error, Warning };

struct Finding {
    int rule = 0;                         ///< the rule id: 23 for V23; 0 for "the file does not build"
    Severity severity = Severity::Error;
    std::string file;                     ///< relative to the assets folder: "Scenes/Scene_1.json"
    std::string path;                     ///< object path ("/Level/Car"), XML row, or "/" for the whole file
    std::string field;                    ///< "GameManager.car_rigi", "layer", "ID", ...
    std::string message;
};

/// "V23 E file: path: field: message" (a V00 line carries the scene-file reader's own text).
std::string Format(const Finding& finding);
/// Number of error findings (warnings do not count).
int ErrorCount(const std::vector<Finding>& findings);

/// One rule the checker runs: its id, its usual severity (some rules warn in part) and what it
/// asks of the content.
struct RuleInfo {
    int rule = 0;
    Severity severity = Severity::Error;
    std::string summary;
};
/// Every rule the checker runs, by id, gathered from the rule tables.
std::vector<RuleInfo> Rules();
/// "V23 E  car_rigi names the load's Rigidbody, kinematic in the scene file".
std::string FormatRule(const RuleInfo& rule);

/// Checks everything under `assetsDir` (project.json, Scenes/, Resources/). Findings come in a
/// fixed order: project, scenes in build-list order, templates by path, tables.
std::vector<Finding> ValidateAssets(const std::filesystem::path& assetsDir);

}  // namespace hoist::validate
