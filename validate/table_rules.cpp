/*
 * Checks the game's XML config tables and the templates they rely on, and reports each broken rule
 * as an error finding. CheckTables reads the level, title, skin and house documents into one
 * Tables value first, then runs the functions of kTableRules over it in order. A document that
 * can't be read still gets an entry, with its problem text and no rows, so one rule reports it and
 * the others find nothing to complain about. Rules share no state but that read-only value and the
 * findings list. Numbers stay text in the rows, and each rule parses the ones it needs.
 */
#include "validate/table_rules.h"

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "validate/rule_output.h"
#include "platform/engine/scene.h"
#include "platform/core/text.h"
#include "platform/core/xml.h"
#include "profile/scene_names.h"

// Sections: [SECTION] Reading the documents, [SECTION] Level-side tables, [SECTION] Skins,
//           [SECTION] Houses, [SECTION] Rule table.

namespace hoist::validate {
namespace {

// "text" in quotes (built in steps: g++ 12 warns falsely on a one-expression concatenation).
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    out.append(text).append("\"");
    return out;
}

// Why a table number does not read: the game takes decimal whole numbers that fit 32 bits.
std::string NotANumber(const std::string& text) {
    // Skips one leading sign, so "-12" is tested from its second character. A lone "-" has nothing
    // after the sign and counts as not decimal, as does empty text. Callers come here only after
    // ParseInt has refused the text, which is why a string of plain digits can only mean a value
    // out of range.
    const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const bool digits = text.size() > start && text.find_first_not_of("0123456789", start) == std::string::npos;
    return Quoted(text) + (digits ? " is out of range (numbers run from -2147483648 to 2147483647)"
                                  : " is not a decimal number");
}

// [SECTION] Reading the documents

struct Row {
    // Findings use this path to point at the row. The index counts matching rows only, so other
    // elements in between don't shift it.
    std::string path;                            // "/LevelIDDatas/LevelIDData[2]" (1-based among rows)
    std::map<std::string, std::string> attributes;
    // An absent attribute gives nullopt, which the rules turn into "" before parsing. A missing
    // number is therefore reported the same way as an empty one.
    std::optional<std::string> Get(const std::string& name) const {
        auto it = attributes.find(name);
        return it == attributes.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

struct Table {
    std::string document;  // "LevelIDData_New"
    std::string file;      // "Resources/Config/LevelIDData_New.xml"
    // Also needs the expected root element. While this is false, rows is empty and problem holds
    // the text to report.
    bool present = false;  // the file exists and parses
    std::string problem;   // why it is not present
    std::vector<Row> rows;
};

// Each failure returns early with present still false and the reason in problem; nothing is thrown
// or reported here. The rules decide which of them mentions the missing document.
Table ReadTable(const std::filesystem::path& assetsDir, const std::string& document, const std::string& root,
                const std::string& rowName) {
    Table t;
    t.document = document;
    t.file = "Resources/Config/" + document + ".xml";
    std::ifstream in(assetsDir / "Resources" / "Config" / (document + ".xml"), std::ios::binary);
    if (!in) {
        t.problem = "the document is missing";
        return t;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto doc = XmlDocument::Parse(text.str(), &error);
    if (!doc) {
        t.problem = "not valid XML: " + error;
        return t;
    }
    XmlNode top = doc->Root(root);
    if (!top) {
        t.problem = "no <" + root + "> element";
        return t;
    }
    t.present = true;
    int n = 0;
    for (const XmlNode& node : top.Children()) {
        if (node.Name() != rowName) continue;
        Row row;
        row.path = "/" + root + "/" + rowName + "[" + std::to_string(++n) + "]";
        // The union of the attributes used by the rules for all tables. A rule that reads a new
        // attribute needs it added here, or Get returns nullopt for it in every row.
        for (const char* a : {"ID", "Info", "PrefabName", "SkinType", "KindsName", "DefaultSelectID", "ID_Small", "UnlockType"})
            if (auto v = node.Attribute(a)) row.attributes[a] = *v;
        t.rows.push_back(std::move(row));
    }
    return t;
}

/// Rows by their integer ID (first row of an id wins, as the game reads them).
std::map<int, const Row*> ById(const Table& t) {
    // The pointers lead into t.rows, so the table must outlive the map and its rows must not
    // change meanwhile. Rows whose ID doesn't parse are left out. emplace keeps the existing entry
    // when an id comes again, which is what makes the first row win.
    std::map<int, const Row*> out;
    for (const Row& r : t.rows)
        if (auto id = ParseInt(r.Get("ID").value_or(""))) out.emplace(*id, &r);
    return out;
}

// The rules look documents up with at(), which throws on an unknown name, so each name from
// OrderDocuments and TitleDocuments must be filled in before a rule runs. buildList and templates
// are borrowed from the arguments of CheckTables.
struct Tables {
    // Level-side tables by document name; each kind in both variants.
    std::map<std::string, Table> level;
    Table skins, houses;
    const std::vector<std::string>* buildList = nullptr;
    const TemplateLookup* templates = nullptr;
};

// One family of four documents: an order table and a title table, each in two variants. Both
// variants of a table share the same root and row element names. The Info number of an order row
// is an ID in the title tables.
struct Kind {
    const char* order;     // "LevelIDData" (+ "_New")
    const char* titles;    // "LevelData" (+ "_zh")
    const char* orderRoot, *orderRow, *titleRoot, *titleRow;
    const char* scenePrefix;  // "Scene_", "Bonus_", or null for tools
};
const Kind kKinds[] = {
    {"LevelIDData", "LevelData", "LevelIDDatas", "LevelIDData", "LevelDatas", "LevelData", SceneName::LevelPrefix},
    {"BonusLevelIDData", "BonusLevelData", "BonusLevelIDDatas", "BonusLevelIDData", "BonusLevelDatas", "BonusLevelData", SceneName::BonusPrefix},
    {"ToolIDData", "ToolData", "ToolIDDatas", "ToolIDData", "ToolDatas", "ToolData", nullptr},
};

std::vector<std::string> OrderDocuments(const Kind& k) { return {k.order, std::string(k.order) + "_New"}; }
std::vector<std::string> TitleDocuments(const Kind& k) { return {k.titles, std::string(k.titles) + "_zh"}; }

// [SECTION] Level-side tables

// V90: every level-side document is there with ID 1; order tables number their rows 1 ... count.
void RuleOrderIds(const Tables& t, std::vector<Finding>& out) {
    for (const auto& [name, table] : t.level) {
        RuleOut sink(out, 90, Severity::Error, table.file);
        // The sink is made per document because the findings name the file they belong to.
        if (!table.present) {
            sink.Report("/", "document", table.problem);
            // Going on with the empty rows would add a second finding about ID 1 for the same
            // cause.
            continue;
        }
        std::set<int> ids;
        for (const Row& r : table.rows) {
            auto id = ParseInt(r.Get("ID").value_or(""));
            if (!id) sink.Report(r.path, "ID", NotANumber(r.Get("ID").value_or("")));
            else if (!ids.insert(*id).second) sink.Report(r.path, "ID", std::to_string(*id) + " is listed twice (the first row wins)");
        }
        if (!ids.count(1)) sink.Report("/", "ID", "no row with ID 1");
        // The order documents have "IDData" in their names and the title documents don't. Titles
        // need an ID 1 but may have gaps.
        bool order = name.find("IDData") != std::string::npos;
        if (!order || ids.empty()) continue;
        // Counts distinct readable ids, not rows, so a duplicate doesn't also show up as a gap.
        // With 1, 2, 4 the count is 3 and 3 is missing. With 0, 1, 2 it is also 3, so an id below
        // 1 is caught as well. The search stops at the first gap.
        int count = static_cast<int>(ids.size());
        for (int want = 1; want <= count; ++want)
            if (!ids.count(want)) {
                sink.Report("/", "ID", "IDs must run 1 ... " + std::to_string(count) + " without gaps; " +
                                           std::to_string(want) + " is missing");
                break;
            }
    }
}

// V91 / V92 / V93 (and V97 for the "_New" variants): each order row names something that exists.
void RuleOrderTargets(const Tables& t, std::vector<Finding>& out) {
    for (const Kind& k : kKinds) {
        // The prefix is wrapped in a string so that its text is compared, not the pointer. Tools
        // have no prefix and get 93.
        int rule = k.scenePrefix ? (std::string(k.scenePrefix) == SceneName::LevelPrefix ? 91 : 92) : 93;
        for (const std::string& doc : OrderDocuments(k)) {
            // A document that could not be read has no rows, so the loop below is silent and V90
            // alone reports it.
            const Table& order = t.level.at(doc);
            RuleOut sink(out, doc.size() > 4 && doc.ends_with("_New") ? 97 : rule, Severity::Error, order.file);
            for (const Row& r : order.rows) {
                std::string info = r.Get("Info").value_or("");
                auto number = ParseInt(info);
                if (!number) {
                    sink.Report(r.path, "Info", NotANumber(info));
                    continue;
                }
                if (k.scenePrefix) {
                    // The same number picks both the scene and the title: Info 7 in a level table
                    // needs the scene "Scene_7" and a row with ID 7 in both title documents.
                    std::string scene = k.scenePrefix + std::to_string(*number);
                    bool listed = false;
                    for (const auto& s : *t.buildList) listed = listed || s == scene;
                    if (!listed) sink.Report(r.path, "Info", "names the scene \"" + scene + "\", which is not in the build list");
                }
                for (const std::string& titles : TitleDocuments(k)) {
                    const Table& title = t.level.at(titles);
                    if (title.present && !ById(title).count(*number))
                        sink.Report(r.path, "Info", "no row with ID " + std::to_string(*number) + " in " + titles);
                }
            }
        }
    }
}

// V94: both languages title the same things.
void RuleTitleLanguages(const Tables& t, std::vector<Finding>& out) {
    for (const Kind& k : kKinds) {
        const Table& plain = t.level.at(k.titles);
        const Table& zh = t.level.at(std::string(k.titles) + "_zh");
        // With one side unreadable, every id of the other would be reported as missing.
        if (!plain.present || !zh.present) continue;
        auto a = ById(plain), b = ById(zh);
        RuleOut sink(out, 94, Severity::Error, zh.file);
        // Both directions are reported against the "_zh" file. An id missing there has no row to
        // point at, so the path is "/"; an extra one points at its own row.
        for (const auto& [id, row] : a)
            if (!b.count(id)) sink.Report("/", "ID", "no row with ID " + std::to_string(id) + " (" + plain.document + " has one)");
        for (const auto& [id, row] : b)
            if (!a.count(id)) sink.Report(row->path, "ID", std::to_string(id) + " has no row in " + plain.document);
    }
}

// [SECTION] Skins

// V95: skin ids index the ownership list, so they run 0 ... K-1.
void RuleSkinIds(const Tables& t, std::vector<Finding>& out) {
    RuleOut sink(out, 95, Severity::Error, t.skins.file);
    if (!t.skins.present) {
        sink.Report("/", "document", t.skins.problem);
        // Without this return, the checks for skin 0 and for an offered skin would fail too, on
        // rows that were never read.
        return;
    }
    std::set<int> ids;
    for (const Row& r : t.skins.rows) {
        auto id = ParseInt(r.Get("ID").value_or(""));
        if (!id) sink.Report(r.path, "ID", NotANumber(r.Get("ID").value_or("")));
        else if (!ids.insert(*id).second) sink.Report(r.path, "ID", std::to_string(*id) + " is listed twice (the first row wins)");
        for (const char* a : {"PrefabName", "SkinType"})
            if (!ParseInt(r.Get(a).value_or("")))
                sink.Report(r.path, a, NotANumber(r.Get(a).value_or("")));
    }
    // An empty set skips the loop, so size() - 1 in the message can't wrap around. With ids 0, 1,
    // 3 the size is 3 and the first gap is 2.
    for (int want = 0; want < static_cast<int>(ids.size()); ++want)
        if (!ids.count(want)) {
            sink.Report("/", "ID", "skin IDs must run 0 ... " + std::to_string(ids.size() - 1) + " without gaps; " +
                                       std::to_string(want) + " is missing");
            break;
        }
    // Uses the first row of each id. In the two checks below an unreadable number is an empty
    // optional: it differs from 0, so it fails the PrefabName check, and it doesn't equal 0, so it
    // can't count as an offered skin.
    auto rows = ById(t.skins);
    if (auto it = rows.find(0); it == rows.end() || ParseInt(it->second->Get("PrefabName").value_or("")) != 0)
        sink.Report(it == rows.end() ? "/" : it->second->path, "PrefabName", "skin 0 (the default look) must have PrefabName 0");
    bool offered = false;
    for (const auto& [id, row] : rows) offered = offered || (id > 0 && ParseInt(row->Get("SkinType").value_or("")) == 0);
    if (!offered) sink.Report("/", "SkinType", "no skin above 0 with SkinType 0: the random skin unlock has nothing to offer");
}

// V98: every console look above 0 has its six templates, levers and button with two parts.
void RuleSkinTemplates(const Tables& t, std::vector<Finding>& out) {
    if (!t.skins.present) return;
    RuleOut sink(out, 98, Severity::Error, t.skins.file);
    // Several skins may share a look. Each look is checked once, and its findings point at the
    // first row that names it.
    std::set<int> looks;
    for (const Row& r : t.skins.rows)
        if (auto n = ParseInt(r.Get("PrefabName").value_or("")); n && *n > 0 && looks.insert(*n).second) {
            std::string s = std::to_string(*n);
            // For look 2 these are GZT_2, CZG_2_R, CZG_2_Y, CZG_2_B, CZG_360_2 and Button_2.
            for (const std::string& name : {"GZT_" + s, "CZG_" + s + "_R", "CZG_" + s + "_Y", "CZG_" + s + "_B",
                                            "CZG_360_" + s, "Button_" + s}) {
                const GameObject* root = (*t.templates)("Prefab/" + name);
                if (!root) {
                    sink.Report(r.path, "PrefabName", "look " + s + " needs the template Resources/Prefab/" + name + ".json");
                    continue;
                }
                int children = root->transform().ChildCount();
                // rfind with position 0 tests for a prefix. The GZT_ template only has to exist;
                // its children aren't counted.
                if (name.rfind("GZT_", 0) != 0 && children != 2)
                    sink.Report(r.path, "PrefabName", "template Prefab/" + name + " has " + std::to_string(children) +
                                                          " children; a lever or button look has exactly two");
            }
        }
}

// [SECTION] Houses

// V96: house and style ids run 0, 1, 2 ... and stay below 10 (the unlock keys join them).
void RuleHouses(const Tables& t, std::vector<Finding>& out) {
    RuleOut sink(out, 96, Severity::Error, t.houses.file);
    if (!t.houses.present) {
        sink.Report("/", "document", t.houses.problem);
        return;
    }
    // A house is spread over several rows, one per style, grouped here by ID. The default
    // selection is taken from the first row; later rows need a readable DefaultSelectID, but its
    // value isn't used.
    struct House { const Row* first; int defaultSelect; std::set<int> styles; };
    std::map<int, House> houses;
    for (const Row& r : t.houses.rows) {
        auto id = ParseInt(r.Get("ID").value_or(""));
        auto small = ParseInt(r.Get("ID_Small").value_or(""));
        auto unlock = ParseInt(r.Get("UnlockType").value_or(""));
        auto select = ParseInt(r.Get("DefaultSelectID").value_or(""));
        // Only the first unreadable field is named, and the row is dropped, so its style can then
        // show up as a gap as well. UnlockType is left out of this test because a bad value there
        // doesn't stop the row from being counted.
        if (!id || !small || !select) {
            const char* field = !id ? "ID" : !small ? "ID_Small" : "DefaultSelectID";
            sink.Report(r.path, field, NotANumber(r.Get(field).value_or("")));
            continue;
        }
        // An unreadable value is an empty optional, unequal to both numbers, so it is reported
        // here too.
        if (unlock != 1 && unlock != 2) sink.Report(r.path, "UnlockType", "must be 1 (coins) or 2 (video)");
        auto [it, fresh] = houses.emplace(*id, House{&r, *select, {}});
        if (!it->second.styles.insert(*small).second)
            sink.Report(r.path, "ID_Small", "style " + std::to_string(*small) + " of house " + std::to_string(*id) + " is listed twice");
    }
    // Serves the styles of each house and then the house ids. The limit is tested only when there
    // is no gap, so it fires from eleven ids on: 0 ... 10 ends in 10. One digit each keeps joined
    // ids distinct; side by side, 1 and 11 read the same as 11 and 1.
    auto contiguous = [&](const std::set<int>& ids, const std::string& path, const char* field, const std::string& what) {
        for (int want = 0; want < static_cast<int>(ids.size()); ++want)
            if (!ids.count(want)) {
                sink.Report(path, field, what + " must run 0 ... " + std::to_string(ids.size() - 1) + " without gaps; " +
                                             std::to_string(want) + " is missing");
                return;
            }
        if (!ids.empty() && *ids.rbegin() > 9) sink.Report(path, field, what + " must stay below 10 (the unlock keys join the two ids)");
    };
    std::set<int> ids;
    for (const auto& [id, house] : houses) {
        ids.insert(id);
        contiguous(house.styles, house.first->path, "ID_Small", "styles of house " + std::to_string(id));
        // With three styles the accepted values are -1, 0, 1 and 2.
        if (house.defaultSelect < -1 || house.defaultSelect >= static_cast<int>(house.styles.size()))
            sink.Report(house.first->path, "DefaultSelectID",
                        std::to_string(house.defaultSelect) + " is not a style of house " + std::to_string(id) + " (or -1)");
    }
    contiguous(ids, "/", "ID", "house IDs");
}

// V99: the common templates the level and home code load by name.
void RuleCommonTemplates(const Tables& t, std::vector<Finding>& out) {
    for (const char* name : {"APPReview", "Somke", "MissMark"}) {
        const std::string path = std::string("Prefab/common/") + name;
        if ((*t.templates)(path)) continue;
        RuleOut sink(out, 99, Severity::Error, "Resources/" + path + ".json");
        sink.Report("/", "root", std::string("missing: the game loads the common template \"") + name + "\" by name");
    }
}

// [SECTION] Rule table

struct TableRule {
    // Only feeds TableRuleIds. The findings carry the id each check gives its own sink, so the two
    // must be kept in step.
    int id;
    void (*check)(const Tables&, std::vector<Finding>&);
};

// Parts of these rules that cannot be checked yet:
//   V93, V95, V96  sprites ("tool_k_0", "skinIndex_n", house atlases): there are no sprite atlases yet.
//   V96            house names matching the home scene's objects: the home scene is not written.
// V97 is V91-V93 on the "_New" documents: those findings carry its id.
const TableRule kTableRules[] = {
    {90, RuleOrderIds},   {91, RuleOrderTargets}, {94, RuleTitleLanguages},
    {95, RuleSkinIds},    {96, RuleHouses},       {98, RuleSkinTemplates},
    {99, RuleCommonTemplates},
};
// Ids reported by the checks above besides their own (RuleOrderTargets: V92, V93 and V97).
const int kAlsoReported[] = {92, 93, 97};

}  // namespace

// The order is that of kTableRules with the extra ids at the end, so the list isn't sorted.
std::vector<int> TableRuleIds() {
    std::vector<int> ids;
    for (const TableRule& rule : kTableRules) ids.push_back(rule.id);
    ids.insert(ids.end(), std::begin(kAlsoReported), std::end(kAlsoReported));
    return ids;
}

// Reads every document before the first rule runs, since some rules compare documents with each
// other. The Tables value lives only for this call, so the borrowed addresses of buildList and
// templates don't outlast the arguments.
void CheckTables(const std::filesystem::path& assetsDir, const std::vector<std::string>& buildList,
                 const TemplateLookup& templates, std::vector<Finding>& out) {
    Tables t;
    t.buildList = &buildList;
    t.templates = &templates;
    for (const Kind& k : kKinds) {
        for (const std::string& doc : OrderDocuments(k)) t.level[doc] = ReadTable(assetsDir, doc, k.orderRoot, k.orderRow);
        for (const std::string& doc : TitleDocuments(k)) t.level[doc] = ReadTable(assetsDir, doc, k.titleRoot, k.titleRow);
    }
    t.skins = ReadTable(assetsDir, "SkinData", "SkinDatas", "SkinData");
    t.houses = ReadTable(assetsDir, "HouseData", "HouseDatas", "HouseData");
    for (const TableRule& rule : kTableRules) rule.check(t, out);
}

}  // namespace hoist::validate
