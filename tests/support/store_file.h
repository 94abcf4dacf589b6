#pragma once
// Moves a running game onto a store file of its own, the profile as it is now saved whole in one
// transaction: a forked child does this before it plays on and is killed, so only the child ever
// writes the file (its parent plays on a store in memory).
//
//   if (!test::MoveOntoStoreFile(engine, dir / "prefs.sqlite")) _exit(2);

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/store/prefs.h"

namespace hoist::test {

/// True once `engine` plays on `file`, which holds every key its store held, and nothing waits
/// to be saved.
inline bool MoveOntoStoreFile(Engine& engine, const std::filesystem::path& file) {
    auto store = std::make_unique<Prefs>(file);
    if (!store->OnDisk()) return false;
    Prefs& prefs = *store;
    const std::vector<Prefs::Entry> now = engine.prefs().All();
    prefs.Batch([&] {
        for (const Prefs::Entry& e : now) {
            if (e.kind == Prefs::Entry::Kind::Int) prefs.SetInt(e.key, std::stoi(e.text));
            else if (e.kind == Prefs::Entry::Kind::Float) prefs.SetFloat(e.key, std::stof(e.text));
            else prefs.SetString(e.key, e.text);
        }
    });
    if (prefs.Unsaved() != 0) return false;
    const std::vector<Prefs::Entry> saved = prefs.All();
    if (saved.size() != now.size()) return false;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (saved[i].key != now[i].key || saved[i].kind != now[i].kind || saved[i].text != now[i].text) return false;
    engine.ReplacePrefs(std::move(store));
    return true;
}

}  // namespace hoist::test
