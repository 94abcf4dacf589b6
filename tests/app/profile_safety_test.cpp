// The profile against unlucky and hostile surroundings, end to end through the `hoist` command:
// two copies on one data folder, a full disk, a read-only folder, bad data folders and input
// scripts, a broken main record and outside text in the log.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <unistd.h>

#include "platform/store/prefs.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/first_run.h"
#include "tests/support/hostile_disk.h"
#include "tests/support/run_hoist.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Drives the game command as a child process on scratch data folders and judges it from outside:
// by exit status, by its printed text, by the exit line parsed as JSON, and by the main record
// read back through a separate `profile` run. Most tests prepare a folder, sometimes writing the
// record directly through Prefs, then run the game and compare. Here status 0 goes with a normal
// end, 2 with refused arguments or scripts, 3 with a folder in use and 4 with progress that could
// not be stored. A record such as "3/700/1" begins with the level and the coins that the exit line
// reports.
constexpr const char* kMainRecord = "GameMainData_Velmora";
// Scene_1 played with its winning moves and the result panel's coins, started with --scene.
constexpr int kWinFrames = test::kWinClickFrame + 200;

// Parsing runs with exceptions off, so output without a usable exit line gives a discarded value
// and fails the object check with the whole output shown. That check does not end the test; a
// later value() call on a non-object throws, which gtest also counts as a failure.
Json ExitOf(const test::RunResult& run) {
    Json exit = Json::parse(test::ExitLine(run.out), nullptr, false);
    EXPECT_TRUE(exit.is_object()) << run.out;
    return exit;
}

// Cuts the output at its first '{', so log lines ahead of the JSON do no harm as long as they hold
// no brace. Output without any brace gives a null Json.
Json StoredProfile(const fs::path& data) {
    auto run = test::RunHoist("profile --data-dir " + data.string());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const auto brace = run.out.find('{');
    return brace == std::string::npos ? Json() : Json::parse(run.out.substr(brace), nullptr, false);
}

// extraFrames only lengthens the run after the win; the input stays the same.
std::string WinArgs(const fs::path& data, const fs::path& scriptDir, int extraFrames = 0) {
    return "--headless --scene Scene_1 --frames " + std::to_string(kWinFrames + extraFrames) + " --input " +
           test::WinningScript(scriptDir, 0) + " --data-dir " + data.string();
}

// The first copy runs on another thread and holds the folder while the second start, the look and
// the reset are tried. Only first.get() waits for its end, so nothing that needs the folder in use
// may move below it.
TEST(ProfileSafety, ASecondCopyOnTheSameDataFolderRefusesAndTheFirstCopysWinIsStored) {
    const fs::path dir = test::MakeScratchDir("copies");
    const fs::path data = dir / "data";
    fs::create_directories(data);
    // The first copy plays on for a while after its win, so the second surely starts meanwhile.
    auto first = std::async(std::launch::async, [&] { return test::RunHoist(WinArgs(data, dir, 1500)); });
    // Waits up to 3000 x 10 ms = 30 s for the store's file, the sign that the first copy has
    // reached the folder. Without the wait the second copy could get there first and the roles
    // would swap.
    for (int i = 0; i < 3000 && !fs::exists(data / "prefs.sqlite"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Leaving the test here is fine for the thread: a future from std::async with launch::async
    // waits in its destructor, and it is destroyed before the paths its lambda refers to.
    ASSERT_TRUE(fs::exists(data / "prefs.sqlite"));

    auto second = test::RunHoist("--headless --scene Scene_1 --frames 5 --data-dir " + data.string());
    EXPECT_EQ(second.exitCode, 3) << second.out;
    EXPECT_NE(second.out.find("is in use by another running copy of the game"), std::string::npos) << second.out;
    EXPECT_EQ(test::ExitLine(second.out), "") << "the second copy never played";
    // Looking at the profile only reads it; clearing it must wait.
    auto look = test::RunHoist("profile --data-dir " + data.string());
    EXPECT_EQ(look.exitCode, 0) << look.out;
    auto clear = test::RunHoist("profile --reset --yes --data-dir " + data.string());
    EXPECT_EQ(clear.exitCode, 3) << clear.out;
    EXPECT_NE(clear.out.find("in use by another running copy"), std::string::npos) << clear.out;

    auto won = first.get();
    ASSERT_EQ(won.exitCode, 0) << won.out;
    EXPECT_EQ(ExitOf(won).value("levelId", 0), 2);
    // A new profile starts as "1/50/1", so the win takes level 1 to 2 and adds 500 coins. Finding
    // exactly this also shows that the refused start and the refused reset changed nothing.
    EXPECT_EQ(StoredProfile(data).value(kMainRecord, ""), "2/550/1");
}

// The browser build under Node, whose file locks lock nothing: a lock file naming the running
// copy's process does the refusing, and one left by a copy that is gone (a crash) does not keep
// the profile from being played.
TEST(ProfileSafety, TheBrowserBuildRefusesADataFolderWhoseLockFileNamesARunningCopy) {
    if (test::WebModule().empty()) GTEST_SKIP() << "no browser build (the test command sets HOIST_WEB_MODULE)";
    const fs::path dir = test::MakeScratchDir("web-copies");
    const fs::path data = dir / "data";
    fs::create_directories(data);
    const std::string args = "--headless --scene Scene_1 --frames 5 --data-dir " + data.string();
    // A whole win comes first, so the folder holds level 2; the last start below is recognised by
    // playing on from it.
    auto played = test::RunWebModule(WinArgs(data, dir));
    ASSERT_EQ(played.exitCode, 0) << played.out;
    EXPECT_FALSE(fs::exists(data / "hoist.lock")) << "the lock goes with its copy";

    // This test's own process stands for a copy that is running.
    std::ofstream(data / "hoist.lock") << getpid() << "\n";
    auto second = test::RunWebModule(args);
    EXPECT_EQ(second.exitCode, 3) << second.out;
    EXPECT_NE(second.out.find("is in use by another running copy of the game"), std::string::npos) << second.out;
    EXPECT_EQ(test::ExitLine(second.out), "") << "the second copy never played";
    EXPECT_TRUE(fs::exists(data / "hoist.lock")) << "the running copy's lock is left alone";

    // A process that has ended.
    auto gone = test::RunCommand("sh -c 'echo $$'");
    ASSERT_EQ(gone.exitCode, 0);
    // The id is the one sh printed for itself through $$; the single quotes kept an outer shell
    // from filling in its own. With echo's newline it has the same form as the line written for
    // the running process.
    std::ofstream(data / "hoist.lock") << gone.out;
    auto after = test::RunWebModule(args);
    EXPECT_EQ(after.exitCode, 0) << after.out;
    EXPECT_EQ(ExitOf(after).value("levelId", 0), 2) << "the stored win is played on";
    EXPECT_FALSE(fs::exists(data / "hoist.lock"));
}

TEST(ProfileSafety, AWinOnAFullDiskIsReportedUnsavedAndIsSavedOnceSpaceReturns) {
    const fs::path dir = test::MakeScratchDir("full");
    const fs::path data = dir / "data";
    // Mounted before the first run, so the store itself lies on the 1 MiB disk.
    test::SmallDisk disk(data, 1024 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    auto start = test::RunHoist("--headless --scene Scene_1 --frames 3 --data-dir " + data.string());
    ASSERT_EQ(start.exitCode, 0) << start.out;
    const std::string before = StoredProfile(data).value(kMainRecord, "");
    EXPECT_EQ(before, "1/50/1");

    // Filled only after a first short run has stored "1/50/1"; that record is what must still be
    // there afterwards.
    disk.Fill();
    auto full = test::RunHoist(WinArgs(data, dir));
    EXPECT_EQ(full.exitCode, 4) << full.out;
    Json exit = ExitOf(full);
    EXPECT_EQ(exit.value("levelId", 0), 2) << "the game went on with its profile in memory";
    EXPECT_GT(exit.value("unsaved", 0), 0) << test::ExitLine(full.out);
    std::size_t said = 0;
    // Counts the message by searching on from one character past each hit. It must appear once,
    // however many writes fail during the run.
    for (std::size_t at = 0; (at = full.out.find("progress is not saved for now", at)) != std::string::npos; ++at) ++said;
    EXPECT_EQ(said, 1u) << full.out;

    disk.Free();
    EXPECT_EQ(StoredProfile(data).value(kMainRecord, ""), before) << "nothing half-written, nothing went back";
    // The lost win left the record at level 1, so the same script plays the same level again and
    // ends at the same "2/550/1".
    auto again = test::RunHoist(WinArgs(data, dir));
    ASSERT_EQ(again.exitCode, 0) << again.out;
    // The word must be missing from the exit line altogether; a count of zero would not do.
    EXPECT_EQ(test::ExitLine(again.out).find("unsaved"), std::string::npos);
    EXPECT_EQ(StoredProfile(data).value(kMainRecord, ""), "2/550/1");
}

TEST(ProfileSafety, AReadOnlyDataFolderPlaysTheStoredLevel) {
    const fs::path data = test::MakeScratchDir("readonly");
    { Prefs(data / "prefs.sqlite").SetString(kMainRecord, "3/700/1"); }
    // Comes after the record is written, since the store could not be filled once the folder is
    // read-only. It stays in force to the end of the test, so the final look at the profile also
    // reads from a read-only folder.
    test::ReadOnlyFolder readOnly(data);
    if (!readOnly.Usable()) GTEST_SKIP() << "cannot make a folder read-only here";
    auto run = test::RunHoist("--headless --scene Scene_1 --frames 3 --data-dir " + data.string());
    EXPECT_EQ(run.exitCode, 4) << run.out;
    Json exit = ExitOf(run);
    EXPECT_EQ(exit.value("levelId", 0), 3);
    EXPECT_EQ(exit.value("coins", 0), 700);
    EXPECT_GT(exit.value("unsaved", 0), 0) << "the new sound record is not in the file";
    EXPECT_NE(run.out.find("progress will not be saved"), std::string::npos) << run.out;
    EXPECT_EQ(StoredProfile(data).value(kMainRecord, ""), "3/700/1");
}

// A good profile that cannot be written or opened for reasons that say nothing about what it
// holds (a full disk at the start, too few file descriptors and a lock are tested on the store
// itself): the stored level plays, the exit line says what is unsaved (status 4), nothing is moved
// aside, and once the cause is gone the next start plays on from the same level.
TEST(ProfileSafety, AGoodProfileIsNeverMovedAsideForAnErrorThatIsNotDamage) {
    // One obstacle: spoil puts it in the way of a good profile, says is text the game must print
    // about it, and mend takes it away again. A null mend ends the case after the first run.
    struct Case {
        const char* what;
        std::function<void(const fs::path& data)> spoil, mend;
        const char* says;
    };
    const Case kCases[] = {
        {"a folder where the write-ahead log goes",
         [](const fs::path& d) { fs::create_directory(d / "prefs.sqlite-wal"); },
         [](const fs::path& d) { fs::remove(d / "prefs.sqlite-wal"); }, "the file is left as it is"},
        {"a profile of a newer game",
         [](const fs::path& d) {
             // user_version is a number SQLite keeps in the database file for the application's
             // use; 99 makes the game take the file for a newer one's, with the record inside
             // untouched.
             sqlite3* db = nullptr;
             sqlite3_open((d / "prefs.sqlite").c_str(), &db);
             sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         nullptr, "written by a newer version of the game"},
        {"prefs.sqlite a link to another program's database",
         [](const fs::path& d) {
             // The good profile is set aside under another name so that mend can bring it back.
             // The link then leads to a valid database that holds only a foreign table.
             fs::rename(d / "prefs.sqlite", d / "mine.sqlite");
             sqlite3* db = nullptr;
             sqlite3_open((d / "theirs.sqlite").c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE notes(text TEXT)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
             fs::create_symlink(d / "theirs.sqlite", d / "prefs.sqlite");
         },
         [](const fs::path& d) {
             // remove() takes away the link and not the file it leads to, which frees the name for
             // the rename.
             fs::remove(d / "prefs.sqlite");
             fs::rename(d / "mine.sqlite", d / "prefs.sqlite");
         },
         "is a symbolic link (to "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const fs::path data = test::MakeScratchDir("good") / "data";
        { Prefs(data / "prefs.sqlite").SetString(kMainRecord, "3/700/1"); }
        // The temporary Prefs above is already destroyed, so this test no longer has the store
        // open when its files are changed.
        c.spoil(data);
        auto run = test::RunHoist("--headless --scene Scene_1 --frames 3 --data-dir " + data.string());
        EXPECT_EQ(run.exitCode, 4) << run.out;
        Json exit = ExitOf(run);
        // The case's own description picks the expected level: only the third contains "link", and
        // there the game starts a new profile at level 1 instead of the stored 3. Rewording a
        // description can change what is expected.
        EXPECT_EQ(exit.value("levelId", 0), std::string(c.what).find("link") == std::string::npos ? 3 : 1);
        EXPECT_GT(exit.value("unsaved", 0), 0);
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        for (const auto& entry : fs::directory_iterator(data))
            EXPECT_EQ(entry.path().filename().string().find(".broken"), std::string::npos) << entry.path();
        if (!c.mend) continue;
        c.mend(data);
        auto again = test::RunHoist("--headless --scene Scene_1 --frames 3 --data-dir " + data.string());
        EXPECT_EQ(again.exitCode, 0) << again.out;
        // Level 3 again even in the link case, whose first run played level 1: that run's progress
        // did not end up in the profile set aside.
        EXPECT_EQ(ExitOf(again).value("levelId", 0), 3);
    }
}

// A data folder that cannot be made or written: the game plays a new profile in memory and says
// at its end that none of it is saved.
TEST(ProfileSafety, ANewProfileThatCannotBeStoredEndsUnsaved) {
    const fs::path dir = test::MakeScratchDir("nowhere");
    // A folder cannot be made beneath a plain file whatever the user's rights, so this case runs
    // everywhere, unlike the read-only one.
    test::WriteFile(dir / "plain", "a file, not a folder");
    fs::create_directories(dir / "locked");
    test::ReadOnlyFolder readOnly(dir / "locked");
    // The usable flag drops a single case; GTEST_SKIP would end the test for both.
    struct Case {
        const char* what;
        fs::path data;
        bool usable;
    } kCases[] = {
        {"under a file", dir / "plain" / "data", true},
        {"under a read-only folder", dir / "locked" / "data", readOnly.Usable()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        if (!c.usable) continue;
        auto run = test::RunHoist("--headless --scene Scene_1 --frames 3 --data-dir " + c.data.string());
        EXPECT_EQ(run.exitCode, 4) << run.out;
        EXPECT_GT(ExitOf(run).value("unsaved", 0), 0);
        EXPECT_NE(run.out.find("progress will not be saved this run"), std::string::npos) << run.out;
    }
}

TEST(ProfileSafety, BadDataFoldersAndInputScriptsAreErrorsWithExitTwo) {
    const fs::path dir = test::MakeScratchDir("bad");
    test::WriteFile(dir / "plain", "not a folder");
    test::WriteFile(dir / "long.jsonl", std::string(10 * 1024 * 1024, ' ') + "\n");
    fs::create_directories(dir / "scripts.d");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. A game that opened it in the ordinary way would hang instead of ending with
    // status 2.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Added to the script cases so that their data folder is a usable name and the script is the
    // only thing to refuse.
    const std::string data = " --data-dir " + (dir / "data").string();
    const struct {
        const char* what;
        std::string args;
        const char* says;
    } kCases[] = {
        {"empty data folder", "--headless --scene Scene_1 --frames 3 --data-dir ''", "--data-dir: the data folder must be named"},
        {"a file as data folder", "--headless --scene Scene_1 --frames 3 --data-dir " + (dir / "plain").string(),
         "plain is not a folder"},
        {"profile: empty data folder", "profile --data-dir ''", "--data-dir: the data folder must be named"},
        {"profile: a file as data folder", "profile --data-dir " + (dir / "plain").string(), "plain is not a folder"},
        {"a script of 10 MB on one line", "--headless --scene Scene_1 --frames 3 --input " + (dir / "long.jsonl").string() + data,
         "long.jsonl:1: line longer than 65536 bytes"},
        {"a device", "--headless --scene Scene_1 --frames 3 --input /dev/zero" + data,
         "/dev/zero: is a device, not an input script"},
        {"a pipe no one writes to", "--headless --scene Scene_1 --frames 3 --input " + (dir / "pipe").string() + data,
         "pipe: is a pipe, not an input script"},
        {"a folder as script", "--headless --scene Scene_1 --frames 3 --input " + (dir / "scripts.d").string() + data,
         "scripts.d: is a folder, not an input script"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto run = test::RunHoist(c.args);
        EXPECT_EQ(run.exitCode, 2) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    }
}

// Names from the command line, a recording's header and the data folder's path in the error
// lines: every control character written as an escape, so none can forge a line or drive the
// terminal.
TEST(ProfileSafety, OutsideTextInErrorLinesIsEscaped) {
    const fs::path dir = test::MakeScratchDir("names");
    // A newline followed by what looks like a log line, the terminal sequence that clears the
    // screen, a bell and a carriage return. The hex escape ends at '[' because that is no hex
    // digit.
    const std::string forged = "x\n[info] forged\x1b[2J\a\r";
    // The doubled backslashes put JSON escapes into the file, so the control characters arise only
    // when the game decodes the header. A NUL can be tried only this way, as a command-line
    // argument ends at one.
    test::WriteFile(dir / "header.jsonl", "# record: {\"scene\": \"Scene_\\u0000\\n[info] forged\\u001b[2J\", "
                                          "\"seed\": 1, \"lang\": \"en\", \"screen\": [1080, 1920]}\n");
    const fs::path taken = dir / ("data" + forged);
    fs::create_directories(taken);
    bool inUse = false;
    std::string error;
    // This process holds the folder itself, which gives the third case its status 3. The lock must
    // live until the loop is done.
    auto lock = DataDirLock::Acquire(taken, inUse, error);
    ASSERT_TRUE(lock) << error;
    // Single quotes make the shell pass newlines and control characters on unchanged; the text
    // itself must hold no single quote.
    auto quoted = [](const std::string& text) { return "'" + text + "'"; };
    const struct {
        const char* what;
        std::string args;
        int exitCode;
        const char* says;
    } kCases[] = {
        {"a scene named on the command line", "--headless --frames 3 --scene " + quoted("Scene_" + forged) +
                                                  " --data-dir " + (dir / "d1").string(),
         2, "unknown scene 'Scene_x\\n[info] forged\\x1b[2J\\x07\\r'"},
        {"a scene named in a recording's header", "--headless --frames 3 --input " + (dir / "header.jsonl").string() +
                                                      " --data-dir " + (dir / "d2").string(),
         2, "unknown scene 'Scene_\\x00\\n[info] forged\\x1b[2J'"},
        {"a data folder in use", "--headless --frames 3 --scene Scene_1 --data-dir " + quoted(taken.string()), 3,
         "datax\\n[info] forged\\x1b[2J\\x07\\r is in use by another running copy"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto run = test::RunHoist(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        // The escaped form has a backslash and an 'n' before "[info] forged", so this matches only
        // if a real newline got through. Newline and carriage return are expected as \n and \r,
        // the others as two hex digits: the bell becomes \x07.
        EXPECT_EQ(run.out.find("\n[info] forged"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find('\a'), std::string::npos) << run.out;
    }
}

TEST(ProfileSafety, ABrokenMainRecordIsKeptAsideAndOutsideTextCannotForgeLogLines) {
    const fs::path dir = test::MakeScratchDir("broken");
    const fs::path data = dir / "data";
    // Starts with a number like a real record, but what follows is not one.
    const std::string broken = "12/garbage\n[error] forged line\x1b[2J";
    { Prefs(data / "prefs.sqlite").SetString(kMainRecord, broken); }
    // Inside the raw string \n is a JSON escape that the game decodes into a real newline; the
    // "\n" after it ends the script line. The run's 5 frames leave room for this event in frame 2.
    test::WriteFile(dir / "host.jsonl", R"({"frame": 2, "host": ["Nobody", "Hello", "x\n[info] forged too"]})" "\n");
    auto run = test::RunHoist("--headless --scene Scene_1 --frames 5 --input " + (dir / "host.jsonl").string() +
                              " --data-dir " + data.string());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out.find("\n[error] forged line"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\n[info] forged too"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("12/garbage\\n[error] forged line\\x1b[2J"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("x\\n[info] forged too"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("is kept under GameMainData_Velmora.broken"), std::string::npos) << run.out;

    Json stored = StoredProfile(data);
    // The backup must equal the raw bytes, newline and escape character included. Only the log
    // shows the escaped form.
    EXPECT_EQ(stored.value("GameMainData_Velmora.broken", ""), broken);
    // A second start with the record still broken keeps the one backup.
    { Prefs(data / "prefs.sqlite").SetString(kMainRecord, broken); }
    auto rerun = test::RunHoist("--headless --scene Scene_1 --frames 3 --data-dir " + data.string());
    ASSERT_EQ(rerun.exitCode, 0) << rerun.out;
    stored = StoredProfile(data);
    EXPECT_EQ(stored.value("GameMainData_Velmora.broken", ""), broken);
    // The second start met the same broken text, so the backup already there serves and no
    // numbered one may appear.
    EXPECT_FALSE(stored.contains("GameMainData_Velmora.broken-2"));
}

}  // namespace
}  // namespace hoist
