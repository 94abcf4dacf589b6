#pragma once
// One fuzz harness: a function that takes any bytes and must never crash, leak or run into
// undefined behaviour on them.
//
//   HOIST_FUZZ_TARGET(anim_file) { ParseAnimController("Anim/Fuzz", Text(data, size), errors, nullptr); return 0; }
//
// Built with HOIST_FUZZ_STANDALONE (clang, -fsanitize=fuzzer) each harness is its own libFuzzer
// program; otherwise the harnesses register by name with the regression driver (driver.cpp),
// which feeds them the committed corpus files as an ordinary test.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace hoist {
class Engine;
}

namespace hoist::fuzz {

using Target = int (*)(const std::uint8_t* data, std::size_t size);
bool Register(const char* name, Target target);

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// A scratch folder of this process for files the harness must hand over by path.
std::filesystem::path ScratchDir();
/// A copy of the shipped assets in ScratchDir(), made once per process, whose build list starts
/// with "FuzzBoot": Scenes/FuzzBoot.json is `bootScene` (rewritten when given). Harnesses may
/// replace its files.
std::filesystem::path FuzzAssets(const std::string& bootScene);

/// An engine on a copy of the shipped content (in-memory profile) that lives for the whole
/// process; with `withLevel` it has Scene_1 loaded (again, if an input left no scene).
Engine& SharedEngine(bool withLevel);
/// An engine of the harness's own on `assets` (in-memory profile, content tables not yet read);
/// the shared engine ends first, as only one engine runs at a time.
std::unique_ptr<Engine> OwnEngine(const std::filesystem::path& assets);

}  // namespace hoist::fuzz

#ifdef HOIST_FUZZ_STANDALONE
#define HOIST_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#else
#define HOIST_FUZZ_TARGET(name)                                                              \
    static int FuzzTarget_##name(const std::uint8_t* data, std::size_t size);                \
    [[maybe_unused]] static const bool kRegistered_##name =                                  \
        ::hoist::fuzz::Register(#name, FuzzTarget_##name);                                   \
    static int FuzzTarget_##name(const std::uint8_t* data, std::size_t size)
#endif
