// Scene and template files: the first byte chooses which reader gets the rest, so one corpus
// holds both kinds. Built in an engine on the shipped content, then torn down again. The
// libFuzzer build also mutates the JSON as a tree (below).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_target.h"
#include "platform/engine/engine.h"
#include "platform/core/json_read.h"
#include "platform/engine/scene_file.h"
#include "platform/physics/rope.h"

namespace {
// The ropes of what was built, as the rope service builds and steps them: their chains from the
// file's lengths and ends, two steps with the ends held where the file puts them.
void PlayRopes(const std::vector<hoist::GameObject*>& roots) {
    for (hoist::GameObject* root : roots)
        for (hoist::SimRope* rope : root->GetComponentsInChildren<hoist::SimRope>(true)) {
            rope->LengthProblem();
            hoist::RopeDef def = rope->def;
            def.restLength = rope->RestLength();
            hoist::RopeChain chain(def, rope->HangPosition(), rope->AttachPosition());
            chain.PinEnd(rope->AttachPosition());
            for (int step = 0; step < 2; ++step) hoist::StepRopes(1.0f / 60.0f, {&chain}, {}, {});
        }
}
}  // namespace

HOIST_FUZZ_TARGET(scene_file) {
    if (size == 0) return 0;
    hoist::Engine& engine = hoist::fuzz::SharedEngine(false);
    const bool asTemplate = data[0] & 1;
    const auto file = hoist::fuzz::ScratchDir() / (asTemplate ? "fuzz_template.json" : "fuzz_scene.json");
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    std::vector<std::string> errors;
    if (asTemplate) {
        if (hoist::GameObject* root = hoist::BuildTemplateFile(engine, file, "Fuzz/Template", errors)) {
            PlayRopes({root});
            engine.DestroyImmediate(root);
        }
    } else {
        hoist::Scene holder;
        const std::vector<hoist::GameObject*> roots = hoist::BuildSceneFile(engine, file, holder, errors);
        PlayRopes(roots);
        for (hoist::GameObject* root : roots) engine.DestroyImmediate(root);
    }
    // An empty frame lets the engine drop its handles on what was destroyed, as every frame of the
    // game does; else they pile up, and libFuzzer takes each input for a leak and scans the heap.
    engine.Step(1.0f / 60.0f);
    return 0;
}

#ifdef HOIST_FUZZ_STANDALONE
// Structure-aware mutation: half the time an input that parses is changed as a tree (a value
// replaced by another kind, a member or entry dropped or doubled, a key renamed) and written
// back, so that the readers behind the JSON parser see many well-formed scenes.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {
using Json = nlohmann::json;

Json* PickNode(Json& root, std::mt19937& random) {
    Json* node = &root;
    while ((node->is_object() || node->is_array()) && !node->empty() && random() % 3 != 0) {
        auto it = node->begin();
        std::advance(it, random() % node->size());
        node = &*it;
    }
    return node;
}

Json RandomValue(std::mt19937& random, const Json& like) {
    switch (random() % 8) {
        case 0: return nullptr;
        case 1: return random() % 2 == 0;
        case 2: return static_cast<std::int64_t>(random()) - (std::int64_t{1} << 31);
        case 3: return std::ldexp(1.0, static_cast<int>(random() % 2000) - 1000);
        case 4: return std::string(random() % 4, 'a' + random() % 26);
        case 5: return Json::array({like, like});
        case 6: return Json::object({{"name", "x"}, {"children", Json::array({like})}});
        default: return "/" + std::string(1, 'A' + random() % 26);
    }
}
}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    std::mt19937 random(seed);
    if (size < 2 || random() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    // Only documents the readers would take: copying and writing back a tree is recursive.
    std::string error;
    std::optional<Json> parsed =
        hoist::ParseOutsideJson<Json>(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), error);
    if (!parsed) return LLVMFuzzerMutate(data, size, maxSize);
    Json& doc = *parsed;
    Json* node = PickNode(doc, random);
    switch (random() % 4) {
        case 0: *node = RandomValue(random, *node); break;
        case 1:
            if (node->is_array() && !node->empty()) node->erase(random() % node->size());
            else if (node->is_object() && !node->empty()) node->erase(node->begin());
            break;
        case 2:
            if (node->is_array() && !node->empty()) node->push_back((*node)[random() % node->size()]);
            break;
        default:
            if (node->is_object() && !node->empty()) {
                Json value = node->begin().value();
                std::string key = node->begin().key();
                node->erase(node->begin());
                (*node)[key + static_cast<char>('a' + random() % 26)] = std::move(value);
            }
    }
    const std::string text = doc.dump();
    if (text.size() + 1 > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::copy(text.begin(), text.end(), data + 1);
    return text.size() + 1;
}
#endif
