#include "validate/validate.h"

#include <algorithm>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "validate/meta_rules.h"
#include "validate/rule_output.h"
#include "validate/scene_rules.h"
#include "validate/table_rules.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_file.h"

namespace hoist::validate {
namespace {

// Layers the level input resolves by name at scene start.
const char* const kLevelLayers[] = {"Sucker", "SuckerPos", "Bg", "OptionFloor"};

// V00: the scene-file reader's own lines ("file: /path: Type.field: message"), kept whole.
void AddBuildErrors(const std::string& file, const std::vector<std::string>& errors, std::vector<Finding>& out) {
    for (const std::string& e : errors) {
        std::string rest = e.rfind(file + ": ", 0) == 0 ? e.substr(file.size() + 2) : e;
        out.push_back({0, Severity::Error, file, "", "", rest});
    }
}

// V02: the layers exist in project.json.
void CheckLayers(const Engine& engine, std::vector<Finding>& out) {
    RuleOut sink(out, 2, Severity::Error, "project.json");
    for (const char* layer : kLevelLayers)
        if (!engine.LayerIndex(layer))
            sink.Report("/", "layers", std::string("no layer named \"") + layer + "\" (the level input finds it by name)");
}

// Templates are the .json files under Prefab/ (where the game loads them from), and any other
// .json under Resources written as one ({"root": ...}); other JSON there (UI atlases) is data.
bool IsTemplateFile(const std::filesystem::path& resources, const std::filesystem::path& file) {
    std::string rel = std::filesystem::relative(file, resources).generic_string();
    if (rel.rfind("Prefab/", 0) == 0) return true;
    std::ifstream in(file, std::ios::binary);
    auto doc = nlohmann::json::parse(in, nullptr, false);
    return doc.is_object() && doc.contains("root");
}

std::vector<std::filesystem::path> TemplateFiles(const std::filesystem::path& resources) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(resources, ec)) return files;
    for (auto it = std::filesystem::recursive_directory_iterator(resources, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json" && IsTemplateFile(resources, it->path()))
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

// "V07 E": the id with two digits at least, and the severity.
std::string RuleLabel(int rule, Severity severity) {
    std::string id = std::to_string(rule);
    if (id.size() < 2) id.insert(0, 2 - id.size(), '0');
    return "V" + id + (severity == Severity::Error ? " E" : " W");
}

}  // namespace

std::vector<RuleInfo> Rules() {
    // V00 (the file builds) and V02 (the project's layers) are checked here; V01's spelling part
    // and V56 (rope bounds) run on every file, and V01's level part sits in the scene table.
    std::map<int, Severity> ids = {{0, Severity::Error}, {2, Severity::Error}, {56, Severity::Error}};
    for (const auto& [id, severity] : SceneRuleIds()) ids.emplace(id, severity);
    for (const auto& [id, severity] : MetaRuleIds()) ids.emplace(id, severity);
    for (int id : TableRuleIds()) ids.emplace(id, Severity::Error);
    std::vector<RuleInfo> rules;
    for (const auto& [id, severity] : ids) {
        const char* summary = RuleSummary(id);
        rules.push_back({id, severity, summary ? summary : "(no summary yet: add one in validate/rule_summaries.cpp)"});
    }
    return rules;
}

std::string FormatRule(const RuleInfo& rule) { return RuleLabel(rule.rule, rule.severity) + "  " + rule.summary; }

std::string Format(const Finding& f) {
    std::string line = RuleLabel(f.rule, f.severity) + " " + f.file + ": ";
    if (!f.path.empty()) line += f.path + ": ";
    if (!f.field.empty()) line += f.field + ": ";
    return line + f.message;
}

int ErrorCount(const std::vector<Finding>& findings) {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [](const Finding& f) { return f.severity == Severity::Error; }));
}

std::vector<Finding> ValidateAssets(const std::filesystem::path& assetsDir) {
    std::vector<Finding> out;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(assetsDir / "project.json", ec)) {
        out.push_back({0, Severity::Error, "project.json", "/", "", "missing: no build list to check"});
        return out;
    }
    EngineOptions options;
    options.assetsDir = assetsDir;
    options.inMemoryPrefs = true;
    Engine engine(options);
    if (!engine.ProjectError().empty()) {
        out.push_back({0, Severity::Error, "project.json", "/", "", engine.ProjectError()});
        return out;
    }
    CheckLayers(engine, out);

    // Scenes are built without their hooks (no component runs), checked, and torn down again.
    for (const std::string& name : engine.BuildList()) {
        std::string file = "Scenes/" + name + ".json";
        Scene holder;
        std::vector<std::string> errors;
        std::vector<GameObject*> roots = BuildSceneFile(engine, assetsDir / file, holder, errors);
        AddBuildErrors(file, errors, out);
        if (errors.empty()) {
            const BuiltScene built{&engine, file, name, roots};
            CheckScene(built, out);
            CheckMetaScene(built, name == engine.BuildList().front(), assetsDir, out);
        }
        for (GameObject* root : roots) engine.DestroyImmediate(root);
    }

    // Every template, each built once; the skin rule looks them up by resource path.
    std::map<std::string, GameObject*> templates;
    std::filesystem::path resources = assetsDir / "Resources";
    for (const auto& path : TemplateFiles(resources)) {
        std::string key = std::filesystem::relative(path, resources).replace_extension().generic_string();
        std::string file = "Resources/" + key + ".json";
        std::vector<std::string> errors;
        GameObject* root = BuildTemplateFile(engine, path, key, errors);
        AddBuildErrors(file, errors, out);
        if (!root) continue;
        CheckTagSpelling(file, {root}, out);
        CheckRopeBounds(file, {root}, out);
        CheckUiRootTemplate(file, *root, out);
        templates[key] = root;
    }
    CheckTables(assetsDir, engine.BuildList(),
                [&](const std::string& key) -> const GameObject* {
                    auto it = templates.find(key);
                    return it == templates.end() ? nullptr : it->second;
                },
                out);
    for (auto& [key, root] : templates) engine.DestroyImmediate(root);
    return out;
}

}  // namespace hoist::validate
