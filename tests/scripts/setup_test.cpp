// scripts/setup for a normal user, with every outside command it calls stood in for: without
// sudo, or with a sudo that refuses, it prints the one line to run as root and installs nothing;
// with everything installed it does nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/engine_fixture.h"
#include "tests/support/run_hoist.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

void StandInTool(const fs::path& dir, const std::string& name, const std::string& body) {
    test::WriteFile(dir / name, "#!/bin/bash\n" + body + "\n");
    fs::permissions(dir / name, fs::perms::owner_all);
}

TEST(Setup, ANormalUserWhoCannotInstallIsToldTheLineToRun) {
    const struct {
        const char* what;
        bool installed;
        const char* sudo;  // the stand-in sudo's body, null for none
        int exitCode;
        const char* says;
    } kCases[] = {
        {"no sudo", false, nullptr, 1, "apt-get update && apt-get install -y --no-install-recommends build-essential cmake"},
        {"a sudo that refuses", false, "echo 'tester is not in the sudoers file.' >&2; exit 1", 1,
         "run that line as root (or with sudo)"},
        {"everything installed", true, nullptr, 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const fs::path bin = test::MakeScratchDir("setup") / "bin";
        const fs::path calls = bin.parent_path() / "apt-get-calls";
        StandInTool(bin, "id", "echo 1000");
        StandInTool(bin, "dpkg-query", c.installed ? "echo 'install ok installed'" : "exit 1");
        StandInTool(bin, "apt-get", "echo \"$*\" >> '" + calls.string() + "'");
        StandInTool(bin, "grep", "exec /bin/grep \"$@\"");
        if (c.sudo) StandInTool(bin, "sudo", c.sudo);
        auto run = test::RunCommand("PATH='" + bin.string() + "' /bin/bash " HOIST_SOURCE_DIR "/scripts/setup </dev/null 2>&1");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        if (c.installed) {
            EXPECT_EQ(run.out, "");
        }
        EXPECT_FALSE(fs::exists(calls)) << "apt-get ran: " << test::ReadFile(calls);
    }
}

}  // namespace
}  // namespace hoist
