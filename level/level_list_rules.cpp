/*
 * Checks a level controller's designer-set fields and lists through a table of small functions.
 * CheckLevelLists walks the table and hands each matching function the controller, the option
 * floor and one shared result vector, to which the function appends a finding per problem. The
 * functions read the scene objects without changing them and do not depend on one another's
 * results, so a failed check does not stop the later ones. The level kind decides whether levers
 * and tools are counted against the ropes.
 */
#include "level/level_list_rules.h"

#include <set>

#include "level/game_manager.h"
#include "level/option_floor.h"

namespace hoist {
namespace {

using ToolType = GameManager::ToolType;
using Out = std::vector<LevelListFinding>;

std::string PathOf(const Component& c) { return c.gameObject().Path(); }
std::string Item(const char* list, std::size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

// A Plane level has tools and target points but is not a rope level, so its tools are counted
// against the ropes while its levers are not.
bool RopeLevel(const GameManager& gm) { return gm.levelType == ToolType::XiPan || gm.levelType == ToolType::GouZi; }
bool ToolsAndTargets(const GameManager& gm) { return RopeLevel(gm) || gm.levelType == ToolType::Plane; }

// V21: the level kind.
void LevelType(const GameManager& gm, const OptionFloor*, Out& out) {
    // Compared as a number because a stored value need not be a named kind. An unknown kind also
    // makes RopeLevel and ToolsAndTargets false, so V29 and V30 report nothing until it is
    // corrected.
    const int kind = static_cast<int>(gm.levelType);
    if (kind < 1 || kind > 5)
        out.push_back({PathOf(gm), "GameManager.levelType",
                       "is " + std::to_string(kind) + "; use XiPan 1, GouZi 2, KuangZi 3, JiaZi 4 or Plane 5"});
}

// V22: camera poses.
void CameraPoses(const GameManager& gm, const OptionFloor*, Out& out) {
    if (!gm.cameraPos_hang)
        out.push_back({PathOf(gm), "GameManager.cameraPos_hang", "not set: every level moves the camera there on start"});
    if (!gm.cameraPos_banlance)
        out.push_back({PathOf(gm), "GameManager.cameraPos_banlance",
                       "not set: the camera moves there when the option floor rises"});
    if (gm.isNeedFinalCamera_after123 && !gm.finalCameraPos)
        out.push_back({PathOf(gm), "GameManager.finalCameraPos", "not set but isNeedFinalCamera_after123 is on"});
}

// V23: the load.
void Load(const GameManager& gm, const OptionFloor*, Out& out) {
    if (!gm.car_rigi) out.push_back({PathOf(gm), "GameManager.car_rigi", "not set: name the load's Rigidbody"});
}

// V24: the ropes.
void Ropes(const GameManager& gm, const OptionFloor*, Out& out) {
    if (gm.ropeList.empty())
        out.push_back({PathOf(gm), "GameManager.ropeList", "empty: a level hangs its load from at least one rope"});
    for (std::size_t i = 0; i < gm.ropeList.size(); ++i)
        if (!gm.ropeList[i]) out.push_back({PathOf(gm), "GameManager." + Item("ropeList", i), "empty entry"});
}

// V29: one lever per rope, in rope order.
void LeverPerRope(const GameManager& gm, const OptionFloor* floor, Out& out) {
    // Without an option floor the whole rule is skipped, including the limit of three ropes below.
    if (!floor || !RopeLevel(gm)) return;
    const std::size_t levers = floor->optionSelectTransList.size(), ropes = gm.ropeList.size();
    // The two tests are independent: 3 levers with 4 ropes give both findings, one on the floor
    // and one on the controller, while 4 levers with 4 ropes give just the second.
    if (levers != ropes)
        out.push_back({PathOf(*floor), "OptionFloor.optionSelectTransList",
                       std::to_string(levers) + " levers for " + std::to_string(ropes) + " ropes: lever i drives rope i"});
    if (ropes > 3)
        out.push_back({PathOf(gm), "GameManager.ropeList", std::to_string(ropes) + " ropes; the desk has three levers"});
}

// V30: a tool per rope.
void ToolPerRope(const GameManager& gm, const OptionFloor*, Out& out) {
    if (!ToolsAndTargets(gm)) return;
    const std::size_t tools = gm.suckerTransList.size(), ropes = gm.ropeList.size();
    if (tools != ropes)
        out.push_back({PathOf(gm), "GameManager.suckerTransList",
                       std::to_string(tools) + " tools for " + std::to_string(ropes) + " ropes: tool i hangs on rope i"});
}

// V37 (the index part): wrong target points are target points, each listed once.
void WrongPointIndices(const GameManager& gm, const OptionFloor*, Out& out) {
    const int points = static_cast<int>(gm.suckerPosTransList.size());
    auto indices = [&](const std::vector<int>& list, const char* name) {
        // Made anew for each list, so an index present in both lists is no finding. With 4 points,
        // {1, 4, 1} reports entry 1 as out of range and entry 2 as listed twice; out-of-range
        // values are not remembered, so {9, 9} gives two range findings.
        std::set<int> seen;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const int p = list[k];
            if (p < 0 || p >= points)
                out.push_back({PathOf(gm), "GameManager." + Item(name, k),
                               std::to_string(p) + " is not an index of suckerPosTransList (" + std::to_string(points) +
                                   " points)"});
            else if (!seen.insert(p).second)
                out.push_back({PathOf(gm), "GameManager." + Item(name, k), std::to_string(p) + " is listed twice"});
        }
    };
    indices(gm.wrong_index_list, "wrong_index_list");
    indices(gm.wrong_index_list_other, "wrong_index_list_other");
}

}  // namespace

const std::vector<LevelListRule>& LevelListRules() {
    static const std::vector<LevelListRule> rules = {
        {21, LevelType}, {22, CameraPoses}, {23, Load},         {24, Ropes},
        {29, LeverPerRope}, {30, ToolPerRope}, {37, WrongPointIndices},
    };
    return rules;
}

std::vector<LevelListFinding> CheckLevelLists(const GameManager& gm, const OptionFloor* floor, int id) {
    std::vector<LevelListFinding> out;
    // Id 0 selects the whole table, so no rule may use 0 as its number; an id that matches no rule
    // gives an empty result.
    for (const LevelListRule& rule : LevelListRules())
        if (id == 0 || rule.id == id) rule.check(gm, floor, out);
    return out;
}

}  // namespace hoist
