#pragma once
// Rules on the content tables of Resources/Config (V90-V97) and on the skin templates they
// name (V98).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "validate/validate.h"

namespace hoist {
class GameObject;
}

namespace hoist::validate {

/// The built template at a resource path ("Prefab/GZT_1"), or null when there is none or it
/// does not build.
using TemplateLookup = std::function<const GameObject*(const std::string& resourcePath)>;

/// The table rules' ids (all errors), in table order, with the ids their checks also report.
std::vector<int> TableRuleIds();

/// Reads the XML documents under `assetsDir`/Resources/Config and checks them against each other,
/// against the build list and against the templates.
void CheckTables(const std::filesystem::path& assetsDir, const std::vector<std::string>& buildList,
                 const TemplateLookup& templates, std::vector<Finding>& out);

}  // namespace hoist::validate
