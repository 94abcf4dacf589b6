#pragma once
// Runs the built `hoist` executable and captures what it prints.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace hoist::test {

struct RunResult {
    int exitCode = -1;
    std::string out;       // what the command wrote to the pipe
    bool started = false;  // false: the shell could not be started at all
};

/// Runs `command` in a shell and reads its standard output to the end; exit code -1 if it
/// did not exit normally (or did not start).
inline RunResult RunCommand(const std::string& command) {
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    result.started = true;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
    int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

/// `arguments` is appended to the executable's path as it stands (quote as in a shell);
/// standard output and standard error together.
inline RunResult RunHoist(const std::string& arguments) {
    return RunCommand(std::string(HOIST_BINARY) + " --assets " + HOIST_SOURCE_DIR "/assets " + arguments + " 2>&1");
}

/// The browser build's module (out/web/hoist.js) when the test command has built it and says so
/// (HOIST_WEB_MODULE); empty otherwise.
inline std::string WebModule() {
    const char* v = std::getenv("HOIST_WEB_MODULE");
    return v ? v : "";
}

/// RunHoist with the browser build's module under Node (the same command line).
inline RunResult RunWebModule(const std::string& arguments) {
    return RunCommand("node " + WebModule() + " --assets " HOIST_SOURCE_DIR "/assets " + arguments + " 2>&1");
}

/// The same with the test-only executable that knows the engine's sandbox scenes ("Sandbox",
/// "Sandbox_2", tests/sandbox/) and nothing of the shipped content.
inline RunResult RunSandbox(const std::string& arguments) {
    return RunCommand(std::string(HOIST_SANDBOX_BINARY) + " --assets " + HOIST_SOURCE_DIR "/tests/sandbox/assets " +
                      arguments + " 2>&1");
}

/// The last line that starts with '{': the headless exit line.
inline std::string ExitLine(const std::string& out) {
    std::size_t end = out.size();
    while (end > 0) {
        std::size_t start = out.rfind('\n', end - 1);
        start = start == std::string::npos ? 0 : start + 1;
        std::string line = out.substr(start, end - start);
        if (!line.empty() && line[0] == '{') return line;
        if (start == 0) break;
        end = start - 1;
    }
    return {};
}

}  // namespace hoist::test
