#include "fuzz/fuzz_target.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "profile/data_manager.h"

namespace hoist::fuzz {

namespace fs = std::filesystem;

namespace {
// Removed when the process ends normally (after the harnesses' engines, made later, are gone).
struct Scratch {
    fs::path dir;
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};
}  // namespace

fs::path ScratchDir() {
    static const Scratch scratch = [] {
        // In memory where the system has a tmpfs for it: the harnesses write a file per input,
        // and on a disk each rewrite costs more than the reader it feeds.
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                                  ? fs::path("/dev/shm")
                                  : fs::temp_directory_path();
        fs::path d = base / ("hoist-fuzz-" + std::to_string(getpid()));
        fs::create_directories(d);
        // Harness runs are quiet (millions of error lines would only slow them down) unless
        // HOIST_FUZZ_LOG is set, to look at what one input does.
        if (!std::getenv("HOIST_FUZZ_LOG")) log::SetStderrEnabled(false);
        return Scratch{d};
    }();
    return scratch.dir;
}

fs::path FuzzAssets(const std::string& bootScene) {
    const fs::path shipped = fs::path(HOIST_SOURCE_DIR) / "assets";
    const fs::path assets = ScratchDir() / "assets";
    std::error_code ec;
    if (!fs::exists(assets / "project.json")) {
        // A copy (the resource lookup does not follow links); small enough to make per process.
        fs::create_directories(assets);
        fs::copy(shipped / "Resources", assets / "Resources", fs::copy_options::recursive, ec);
        fs::copy(shipped / "Scenes", assets / "Scenes", fs::copy_options::recursive, ec);
        std::ifstream project(shipped / "project.json");
        std::string text((std::istreambuf_iterator<char>(project)), std::istreambuf_iterator<char>());
        // The boot scene of the harnesses goes first in the build list.
        const auto at = text.find('[');
        if (at != std::string::npos) text.insert(at + 1, "\"FuzzBoot\", ");
        std::ofstream(assets / "project.json") << text;
    }
    if (!bootScene.empty()) std::ofstream(assets / "Scenes" / "FuzzBoot.json", std::ios::trunc) << bootScene;
    return assets;
}

namespace {
std::unique_ptr<Engine>& Shared() {
    static std::unique_ptr<Engine> engine;
    return engine;
}
}  // namespace

Engine& SharedEngine(bool withLevel) {
    std::unique_ptr<Engine>& engine = Shared();
    if (!engine) {
        EngineOptions options;
        options.assetsDir = FuzzAssets("");
        options.inMemoryPrefs = true;
        engine = std::make_unique<Engine>(options);
    }
    if (withLevel && engine->ActiveScene().Name() == "Untitled")
        if (auto index = engine->BuildIndexOf("Scene_1")) engine->LoadSceneNow(*index);
    return *engine;
}

std::unique_ptr<Engine> OwnEngine(const fs::path& assets) {
    Shared().reset();
    EngineOptions options;
    options.assetsDir = assets;
    options.inMemoryPrefs = true;
    auto engine = std::make_unique<Engine>(options);
    DataManager::ResetForTests();
    return engine;
}

}  // namespace hoist::fuzz
