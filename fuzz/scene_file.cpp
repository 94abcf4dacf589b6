// Scene and template files: the first byte chooses which reader gets the rest, so one corpus
// holds both kinds. Built in an engine on the shipped content, then torn down again.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/engine.h"
#include "platform/scene_file.h"

HOIST_FUZZ_TARGET(scene_file) {
    if (size == 0) return 0;
    hoist::Engine& engine = hoist::fuzz::SharedEngine(false);
    const bool asTemplate = data[0] & 1;
    const auto file = hoist::fuzz::ScratchDir() / (asTemplate ? "fuzz_template.json" : "fuzz_scene.json");
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    std::vector<std::string> errors;
    if (asTemplate) {
        if (hoist::GameObject* root = hoist::BuildTemplateFile(engine, file, "Fuzz/Template", errors))
            engine.DestroyImmediate(root);
    } else {
        hoist::Scene holder;
        for (hoist::GameObject* root : hoist::BuildSceneFile(engine, file, holder, errors)) engine.DestroyImmediate(root);
    }
    return 0;
}
