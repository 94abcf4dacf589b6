// Host messages: the bytes, split at NUL bytes into object, method and text, are delivered to a
// level scene that stays loaded between runs, and one frame handles them.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/engine/engine.h"
#include "platform/host/host_messages.h"

HOIST_FUZZ_TARGET(host_message) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < 3) parts.emplace_back();
        else parts.back().push_back(static_cast<char>(data[i]));
    }
    parts.resize(3);
    hoist::Engine& engine = hoist::fuzz::SharedEngine(true);
    hoist::HostMessages::Deliver(parts[0], parts[1], parts[2]);
    engine.Step(1.0f / 60.0f);
    return 0;
}
