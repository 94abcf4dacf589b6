// Feeds files to the fuzz harnesses, built with the ordinary compiler: every committed seed and
// every input that once crashed runs as a test, so a fixed crash never returns.
//
//   hoist_fuzz_regress CORPUS_DIR            every harness over CORPUS_DIR/<harness>/
//   hoist_fuzz_regress HARNESS FILE|DIR...   one harness over the given inputs

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace hoist::fuzz {

// The map is built on the first call, so harnesses can register from static initialisers in other
// source files whatever order those run in. Being sorted by name, it also fixes the order in which
// harnesses run.
std::map<std::string, Target>& Targets() {
    static std::map<std::string, Target> targets;
    return targets;
}

// The result exists so that a static bool can be initialised with the call; a repeated name
// replaces the earlier harness.
bool Register(const char* name, Target target) {
    Targets()[name] = target;
    return true;
}

}  // namespace hoist::fuzz

namespace {

namespace fs = std::filesystem;

// A path that does not exist gives an empty list, which callers see as no inputs. Sorting makes
// runs repeatable, since directory order is unspecified.
std::vector<fs::path> Inputs(const fs::path& where) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_regular_file(where, ec)) files.push_back(where);
    if (fs::is_directory(where, ec))
        for (const auto& entry : fs::recursive_directory_iterator(where, ec))
            if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A crash ends the process before the summary is printed, so that line means every input came
// through. The harness's own return value is ignored.
int Feed(const std::string& name, hoist::fuzz::Target target, const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%s: %zu inputs, no crash\n", name.c_str(), files.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto& targets = hoist::fuzz::Targets();
    if (argc == 2) {
        int missing = 0;
        for (const auto& [name, target] : targets) {
            auto files = Inputs(fs::path(argv[1]) / name);
            if (files.empty()) {
                std::fprintf(stderr, "%s: no inputs under %s\n", name.c_str(), argv[1]);
                // The other harnesses still run, but the exit code becomes 1, so a harness without
                // a corpus folder fails the test.
                ++missing;
            }
            Feed(name, target, files);
        }
        return missing ? 1 : 0;
    }
    // The name check also protects the lookup at the end, where operator[] would insert a null
    // function for an unknown harness.
    if (argc < 3 || !targets.count(argv[1])) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR | %s HARNESS FILE|DIR...\nharnesses:", argv[0], argv[0]);
        for (const auto& [name, target] : targets) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<fs::path> files;
    for (int i = 2; i < argc; ++i) {
        // Inputs are sorted within each argument while the arguments keep their order; a file
        // named twice is fed twice.
        auto more = Inputs(argv[i]);
        files.insert(files.end(), more.begin(), more.end());
    }
    return Feed(argv[1], targets[argv[1]], files);
}
