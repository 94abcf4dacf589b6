#pragma once
// The level controller's designer lists, checked by one table for both of their readers: the
// controller logs every finding as an error line when its scene starts, and the content
// validator reports each under the rule id it carries.
//
//   for (const LevelListFinding& f : CheckLevelLists(gm, OptionFloor::Instance()))
//       log::Error(file + ": " + f.path + ": " + f.field + ": " + f.message);
//
// Only what both readers check lives here; the validator's further checks of the same rules
// (the load is kinematic, every rope has its cursor, ...) stay with it.

#include <string>
#include <vector>

namespace hoist {

class GameManager;
class OptionFloor;

struct LevelListFinding {
    std::string path;     ///< object path of the component the finding is about
    std::string field;    ///< "GameManager.ropeList[1]"
    std::string message;  ///< what is wrong, in a designer's words
};

struct LevelListRule {
    int id;  ///< the validator's rule number (21 for V21)
    void (*check)(const GameManager& gm, const OptionFloor* floor, std::vector<LevelListFinding>& out);
};

/// Every rule of the table, in rule-number order.
const std::vector<LevelListRule>& LevelListRules();

/// The findings of rule `id`, or of every rule for id 0, in table order.
std::vector<LevelListFinding> CheckLevelLists(const GameManager& gm, const OptionFloor* floor, int id = 0);

}  // namespace hoist
