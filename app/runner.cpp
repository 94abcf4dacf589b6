#include "app/runner.h"

namespace hoist {
int RunMain(const std::vector<std::string>&) { return 0; }
}  // namespace hoist
