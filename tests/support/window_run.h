#pragma once
// Runs the window build of `hoist` on a display: the real one where DISPLAY is set, else a
// virtual one from xvfb-run (Mesa's software GL). Tests skip where neither can be had.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/run_hoist.h"

namespace hoist::test {

/// What a test says when it skips for want of a display.
constexpr const char* kNoDisplayHint = "no display and no xvfb-run (scripts/setup installs xvfb)";
/// What a test says when it skips for want of libpng to read a screenshot with.
constexpr const char* kNoLibPngHint = "libpng16 is not installed (scripts/setup installs it)";

/// A GL flavour the window build can run on: its name for traces and the `env` that picks it.
struct GlContext {
    const char* what;
    const char* env;
};
/// Both flavours: a drawing test checks its picture on each.
inline constexpr GlContext kGlContexts[] = {{"OpenGL 3.3 core", ""}, {"OpenGL ES 3.0 shaders", "HOIST_GL=es"}};

/// The shell prefix that gives a command a display: "" where DISPLAY is set, an xvfb-run call
/// with a virtual screen of `screen` ("width x height x depth", e.g. "640x480x24") where
/// xvfb-run is installed; nullopt where there is neither.
inline std::optional<std::string> DisplayPrefix(const std::string& screen) {
    if (const char* d = std::getenv("DISPLAY"); d && *d) return std::string();
    if (access("/usr/bin/xvfb-run", X_OK) == 0) return "xvfb-run -a -s '-screen 0 " + screen + "' ";
    return std::nullopt;
}

/// Runs `hoist` behind `displayPrefix` with its store in `dataDir` and `arguments` after it;
/// `env` (NAME=value pairs, or "") goes in front. Driver leaks are not ours, so leak checks
/// are off. Standard output and standard error together.
/// `binary` is the game's executable unless a test plays the sandbox (HOIST_SANDBOX_BINARY).
inline RunResult RunWindowed(const std::string& displayPrefix, const std::string& env,
                             const std::filesystem::path& dataDir, const std::string& arguments,
                             const char* binary = HOIST_BINARY) {
    return RunCommand("ASAN_OPTIONS=detect_leaks=0 " + env + " " + displayPrefix + binary + " --data-dir " +
                      dataDir.string() + " " + arguments + " 2>&1");
}

/// True where a run failed because no window could be opened, not through a fault of ours.
inline bool NoDisplay(const RunResult& r) {
    return r.exitCode != 0 && (r.out.find("no display") != std::string::npos ||
                               r.out.find("cannot open a window") != std::string::npos ||
                               r.out.find("xvfb-run: error") != std::string::npos);
}

}  // namespace hoist::test
