// Animation files: the controller reader over any bytes (clips of other files answer nothing).
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/anim/animator.h"

HOIST_FUZZ_TARGET(anim_file) {
    std::vector<std::string> errors;
    hoist::ParseAnimController("Anim/Fuzz", hoist::fuzz::Text(data, size), errors,
                               [](std::string_view, std::vector<std::string>&) { return hoist::AnimControllerRef(); });
    return 0;
}
