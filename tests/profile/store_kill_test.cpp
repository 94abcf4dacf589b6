// The profile's store killed (SIGKILL) at 200 random moments of a winning run: from the boot
// screen into a bonus level, won, its reward panel's coins, the next level won, the result
// panel's coins and the scene after it. After every kill the store file opens as the next start
// of the game would open it, and no record holds a value older than the one it had when the
// killed stretch began.
//
// One run plays in this process on a store in memory. At each chosen frame it forks: the child
// moves the game onto a store file of its own (the profile as it is at that frame, saved whole
// before it goes on), plays on and writes as the game does, and is killed, so only the child
// ever writes the file. Half the kills come after a random short time; the other half come at a
// chosen file-system write of the store itself (just before or just after one write of a
// transaction: in the middle of saving), the child forked a few frames before a frame that
// writes. A first run in memory finds those frames and what the profile holds after every frame.
//
// Sections: [SECTION] The winning run, [SECTION] Killing the child in the middle of a write,
//           [SECTION] The kills.

#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/input_script.h"
#include "platform/core/log.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui_service.h"
#include "profile/game_data.h"
#include "profile/scene_names.h"
#include "tests/support/child_process.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/store_file.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kSeed = 20261226;
constexpr int kKills = 200;
constexpr const char* kStartRecord = "11/100/1";  // level 11, 100 coins, bonus level 1
// After this long the killed stretch has surely run past its moment (the child then waits).
constexpr int kStretchFrames = 150;

// [SECTION] The winning run

/// Every record of a store, its kind and value as text.
using Snapshot = std::map<std::string, std::string>;

Snapshot Dump(const Prefs& prefs) {
    Snapshot out;
    for (const Prefs::Entry& e : prefs.All()) out[e.key] = std::to_string(static_cast<int>(e.kind)) + ":" + e.text;
    return out;
}

std::optional<InputScript> Replay(const std::string& scene, std::vector<std::string>& errors) {
    return InputScript::Load(std::string(HOIST_SOURCE_DIR) + "/tests/replays/" + scene + "/win.jsonl", errors);
}

/// Boot -> Loading -> Bonus_1 (the stored profile is in the bonus state), Bonus_1's winning
/// moves, the reward panel's coins, level 11 won, the result panel's coins, and a few frames of
/// the scene after it. Inputs reach the game as a player's would: the replays' touches from each
/// scene's first frame, and a click on a panel's take-the-coins button once it has grown.
/// Which scene level 11 plays is the order table's business: the run only needs a level with a
/// winning replay, so it plays the winning replay of whatever level scene follows the bonus.
class WinningRun {
public:
    explicit WinningRun(Engine& engine) : engine_(engine) {
        std::vector<std::string> errors;
        bonus_ = Replay("Bonus_1", errors);
        for (const std::string& e : errors) problem_ += e + "\n";
        engine_.beforeFrame = [this](Engine& e) { Drive(e); };
    }
    ~WinningRun() { engine_.beforeFrame = nullptr; }

    bool Done() const { return afterLast_ >= 30 || !problem_.empty() || frames_ > 4000; }
    const std::string& Problem() const { return problem_; }
    /// The scenes in the order they came.
    const std::vector<std::string>& Scenes() const { return scenes_; }
    /// The level scene played after the bonus ("" before it starts).
    const std::string& LevelScene() const { return levelScene_; }
    void Step() {
        ++frames_;
        engine_.Step(1.0f / 60.0f);
        if (scenes_.size() >= 5) ++afterLast_;
    }

private:
    void Drive(Engine& e) {
        const std::string& scene = e.ActiveScene().Name();
        if (scenes_.empty() || scenes_.back() != scene) {
            scenes_.push_back(scene);
            sceneStart_ = e.time().frameCount - 1;
            if (levelScene_.empty() && scene.starts_with(SceneName::LevelPrefix)) StartLevel(scene);
        }
        const std::int64_t frame = e.time().frameCount - sceneStart_;
        const InputScript* script = scene == "Bonus_1" ? &*bonus_ : scene == levelScene_ && level_ ? &*level_ : nullptr;
        if (script)
            for (const std::string& error : script->ApplyFrame(e, frame)) problem_ += error + "\n";
        if (scene == "Bonus_1") TakeCoins(e, "/UIRoot/AwardPanel/MultiCoin/NoVideoBtn", tookBonusCoins_);
        if (scene == levelScene_) TakeCoins(e, "/UIRoot/OverPanel/Success/MultiCoin/NoVideoBtn", tookLevelCoins_);
    }
    void StartLevel(const std::string& scene) {
        levelScene_ = scene;
        std::vector<std::string> errors;
        level_ = Replay(scene, errors);
        for (const std::string& e : errors) problem_ += e + "\n";
    }
    void TakeCoins(Engine& e, const char* button, bool& took) {
        GameObject* b = e.FindByPath(button);
        if (took || !b || !b->ActiveInHierarchy() || b->transform().LocalScale().x < 1) return;
        if (!e.Service<UiService>().CheckClickable(button).empty()) return;
        e.Service<UiService>().ClickByPath(button);
        took = true;
    }

    Engine& engine_;
    std::optional<InputScript> bonus_, level_;
    std::string problem_;
    std::vector<std::string> scenes_;
    std::string levelScene_;
    std::int64_t sceneStart_ = 0;
    bool tookBonusCoins_ = false, tookLevelCoins_ = false;
    int frames_ = 0, afterLast_ = 0;
};

// [SECTION] Killing the child in the middle of a write

// A file-system layer over the default one: it counts the writes that reach the store's files
// (the database and its log) once armed, and at the chosen one the process kills itself.
struct KillSwitch {
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
    long countdown = 0;  // 0: not armed
    bool after = false;  // kill just after the chosen write instead of just before it
    void Hit(const std::function<int()>& write, int& rc) {
        const bool now = countdown > 0 && --countdown == 0;
        if (now && !after) kill(getpid(), SIGKILL);
        rc = write();
        if (now) kill(getpid(), SIGKILL);
    }
};
KillSwitch g_switch;

struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
};
sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

int ShimClose(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int ShimRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), buf, n, at); }
int ShimWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
    int rc = SQLITE_OK;
    g_switch.Hit([&] { return Real(f)->pMethods->xWrite(Real(f), buf, n, at); }, rc);
    return rc;
}
int ShimTruncate(sqlite3_file* f, sqlite3_int64 size) {
    int rc = SQLITE_OK;
    g_switch.Hit([&] { return Real(f)->pMethods->xTruncate(Real(f), size); }, rc);
    return rc;
}
int ShimSync(sqlite3_file* f, int flags) {
    int rc = SQLITE_OK;
    g_switch.Hit([&] { return Real(f)->pMethods->xSync(Real(f), flags); }, rc);
    return rc;
}
int ShimFileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int ShimLock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int ShimUnlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int ShimCheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int ShimFileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int ShimSectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int ShimDeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShimShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShimShmLock(sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); }
void ShimShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShimShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }
int ShimFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return Real(f)->pMethods->xFetch(Real(f), at, n, out); }
int ShimUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), at, p); }

const sqlite3_io_methods kShimMethods = {
    3,           ShimClose,     ShimRead,     ShimWrite,        ShimTruncate,          ShimSync,
    ShimFileSize, ShimLock,     ShimUnlock,   ShimCheckReservedLock, ShimFileControl, ShimSectorSize,
    ShimDeviceCharacteristics, ShimShmMap, ShimShmLock, ShimShmBarrier, ShimShmUnmap, ShimFetch, ShimUnfetch,
};

int ShimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(f);
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    const int rc = g_switch.real->xOpen(g_switch.real, name, shim->real, flags, outFlags);
    shim->base.pMethods = shim->real->pMethods ? &kShimMethods : nullptr;
    return rc;
}

/// In the child only: every store opened from now on goes through the kill switch.
void InstallKillSwitch() {
    g_switch.real = sqlite3_vfs_find(nullptr);
    g_switch.vfs = *g_switch.real;
    g_switch.vfs.zName = "hoist-kill-switch";
    g_switch.vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_switch.real->szOsFile;
    g_switch.vfs.xOpen = ShimOpen;
    sqlite3_vfs_register(&g_switch.vfs, 1);
}

// [SECTION] The kills

struct Kill {
    int frame = 0;           // frames the parent had played when it forked
    bool atWrite = false;    // at a chosen write of the store, else after `delayUs`
    long write = 0;          // which write after the profile was saved (from 1)
    bool afterWrite = false;
    int delayUs = 0;
};

std::string Describe(const Kill& k) {
    return "fork after frame " + std::to_string(k.frame) +
           (k.atWrite ? ", killed just " + std::string(k.afterWrite ? "after" : "before") + " write " +
                            std::to_string(k.write)
                      : ", killed after " + std::to_string(k.delayUs) + " us");
}

/// The child: onto a store file of its own, the profile of this frame saved in one transaction,
/// reported; then it plays on until killed (or it waits, past its stretch).
[[noreturn]] void PlayOnUntilKilled(Engine& engine, WinningRun& run, const Kill& kill, const fs::path& file,
                                    int reportFd) {
    InstallKillSwitch();
    if (!test::MoveOntoStoreFile(engine, file)) _exit(3);
    if (kill.atWrite) {
        g_switch.after = kill.afterWrite;
        g_switch.countdown = kill.write;
    }
    const char saved = 'S';
    if (write(reportFd, &saved, 1) != 1) _exit(4);
    for (int i = 0; i < kStretchFrames && !run.Done(); ++i) run.Step();
    const char past = 'P';
    if (write(reportFd, &past, 1) != 1) _exit(4);
    for (;;) pause();
}

struct Outcome {
    Kill kill;
    bool atItsWrite = false;  // the child killed itself at the chosen write
    bool readable = false;
    std::string problem;
    Snapshot stored;
};

/// Opens the store as the next start of the game would, and reads it.
Outcome ReadBack(const Kill& kill, const fs::path& file) {
    Outcome out{kill};
    LogCapture capture;
    {
        Prefs store(file);
        out.readable = store.OnDisk() && !store.ReadOnlyCopy();
        out.stored = Dump(store);
    }
    for (const LogLine& line : capture.Lines())
        if (line.level >= LogLevel::Warning) out.problem += line.text + "\n";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec))
        if (entry.path().filename().string().find(".broken") != std::string::npos)
            out.problem += "moved aside: " + entry.path().string() + "\n";
    return out;
}

/// The main record as numbers: level, coins, bonus level.
std::vector<long> MainRecord(const Snapshot& s) {
    std::vector<long> parts;
    auto it = s.find(std::string(StringManager::GameMainData));
    if (it == s.end()) return parts;
    std::string text = it->second.substr(it->second.find(':') + 1) + "/";
    for (std::size_t at = 0, slash; (slash = text.find('/', at)) != std::string::npos; at = slash + 1)
        parts.push_back(std::strtol(text.substr(at, slash - at).c_str(), nullptr, 10));
    return parts;
}

/// Where the killed children's stores go: a folder in memory where the system has one (a kill
/// leaves in a file what the writes before it gave the kernel, on any file system; there only the
/// checks go faster).
fs::path KillsDir() {
    std::error_code ec;
    if (!fs::is_directory("/dev/shm", ec) || access("/dev/shm", W_OK) != 0) return test::MakeScratchDir("kills");
    const fs::path dir = fs::path("/dev/shm") / ("hoist-store-kills-" + std::to_string(getpid()));
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir;
}

class StoreKillTest : public test::GameSceneTest {
protected:
    /// Starts a run afresh at the boot screen, on a store in memory that starts from kStartRecord.
    void Boot() {
        // The run-wide state (tables, dates, the SDK stand-in) starts fresh for every run.
        TearDown();
        SetUp();
        MakeEngine();
        engine->prefs().SetString(StringManager::GameMainData, kStartRecord);
        engine->prefs().SetInt(StringManager::BonusState, 1);
        LoadNow("Boot");
        run = std::make_unique<WinningRun>(*engine);
    }
    void TearDown() override {
        run.reset();
        GameSceneTest::TearDown();
    }
    std::unique_ptr<WinningRun> run;
};

TEST_F(StoreKillTest, TwoHundredKillsAcrossAWinningRunLoseNothingAndNeverGoBack) {
    SCOPED_TRACE("seed " + std::to_string(kSeed));

    // The first run: what the profile holds after every frame, and the frames that write.
    std::vector<Snapshot> after;  // after[f]: after f frames
    std::vector<std::string> scenes;
    ASSERT_NO_FATAL_FAILURE(Boot());
    after.push_back(Dump(engine->prefs()));
    while (!run->Done()) {
        run->Step();
        after.push_back(Dump(engine->prefs()));
    }
    ASSERT_EQ(run->Problem(), "");
    scenes = run->Scenes();
    ASSERT_GE(scenes.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(scenes.begin(), scenes.begin() + 4),
              (std::vector<std::string>{"Boot", "Loading", "Bonus_1", run->LevelScene()}));
    const std::vector<long> last = MainRecord(after.back());
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[0], 12) << "level 11 won: level 12";
    EXPECT_GE(last[1], 100 + 500 + 500) << "both rewards paid";
    std::vector<int> writing;  // frames whose step writes the profile
    for (std::size_t f = 1; f < after.size(); ++f)
        if (after[f] != after[f - 1]) writing.push_back(static_cast<int>(f));
    ASSERT_GE(writing.size(), 10u);
    const int frames = static_cast<int>(after.size()) - 1;

    std::mt19937 random(kSeed);
    std::vector<Kill> kills(kKills);
    for (int i = 0; i < kKills; ++i) {
        Kill& k = kills[i];
        k.atWrite = i % 2 == 1;
        if (k.atWrite) {
            const int w = writing[random() % writing.size()];
            k.frame = std::max(0, w - 1 - static_cast<int>(random() % 4));
            k.write = 1 + static_cast<long>(random() % 4);  // a record's commit is a few writes
            k.afterWrite = random() % 2 == 1;
        } else {
            k.frame = static_cast<int>(random() % frames);
            k.delayUs = static_cast<int>(random() % 30000);
        }
    }
    std::sort(kills.begin(), kills.end(), [](const Kill& a, const Kill& b) { return a.frame < b.frame; });

    // The second run, forking at every chosen frame.
    const fs::path root = KillsDir();
    std::vector<Outcome> outcomes;
    ASSERT_NO_FATAL_FAILURE(Boot());
    int played = 0;
    for (std::size_t i = 0; i < kills.size(); ++i) {
        const Kill& kill = kills[i];
        while (played < kill.frame) {
            run->Step();
            ++played;
        }
        SCOPED_TRACE(Describe(kill));
        ASSERT_EQ(Dump(engine->prefs()), after[played]) << "the runs differ: the run is not deterministic";
        const fs::path file = root / std::to_string(i) / "prefs.sqlite";
        fs::create_directories(file.parent_path());
        test::Child child;
        int reportFd = -1;
        ASSERT_TRUE(test::ForkReporting(child, reportFd, [&](int fd) { PlayOnUntilKilled(*engine, *run, kill, file, fd); }));
        char report = 0;
        const bool saved = read(reportFd, &report, 1) == 1 && report == 'S';
        bool atItsWrite = false;
        if (saved && !kill.atWrite) std::this_thread::sleep_for(std::chrono::microseconds(kill.delayUs));
        if (saved && kill.atWrite) atItsWrite = read(reportFd, &report, 1) == 0;  // else past its stretch
        close(reportFd);
        child.KillAndReap();
        ASSERT_TRUE(saved) << "the child ended before it saved the profile, status " << child.status;
        ASSERT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGKILL) << child.status;
        outcomes.push_back(ReadBack(kill, file));
        outcomes.back().atItsWrite = atItsWrite;
        fs::remove_all(file.parent_path());
    }
    fs::remove_all(root);

    // Every record holds the value it had at the fork or one it took later in the run; the
    // level, the coins and the bonus level never go back. Coins land one picture at a time, a few
    // in one frame, so the main record may also hold a value between two frames' values.
    const std::string mainKey(StringManager::GameMainData);
    auto between = [&](const std::vector<long>& now, std::size_t from) {
        for (std::size_t f = from; f + 1 < after.size(); ++f) {
            const std::vector<long> lo = MainRecord(after[f]), hi = MainRecord(after[f + 1]);
            bool inside = lo.size() == 3 && hi.size() == 3;
            for (int part = 0; inside && part < 3; ++part)
                inside = std::min(lo[part], hi[part]) <= now[part] && now[part] <= std::max(lo[part], hi[part]);
            if (inside) return true;
        }
        return false;
    };
    // A landing coin moves from the reward owed into the coins in one write: coins and owed
    // together are what they were at some frame from the fork on.
    const std::string owedKey(StringManager::RewardOwed);
    auto owedCoins = [&](const Snapshot& snap) -> long {
        auto it = snap.find(owedKey);
        return it == snap.end() ? 0 : std::strtol(it->second.substr(it->second.find(':') + 1).c_str(), nullptr, 10);
    };
    auto owedTail = [](const std::string& value) { return value.substr(value.find('/')); };
    int changed = 0, midWrite = 0;
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(Describe(o.kill));
        EXPECT_TRUE(o.readable);
        EXPECT_EQ(o.problem, "");
        const Snapshot& base = after[o.kill.frame];
        if (o.stored != base) ++changed;
        if (o.atItsWrite) ++midWrite;
        const std::vector<long> was = MainRecord(base), now = MainRecord(o.stored);
        ASSERT_EQ(now.size(), 3u);
        for (int part = 0; part < 3; ++part) EXPECT_GE(now[part], was[part]) << "main record part " << part;
        std::map<std::string, bool> keys;
        for (const auto& [key, value] : base) keys[key] = true;
        for (const auto& [key, value] : o.stored) keys[key] = true;
        bool sumSeen = false;
        for (std::size_t f = o.kill.frame; f < after.size() && !sumSeen; ++f) {
            const std::vector<long> then = MainRecord(after[f]);
            sumSeen = then.size() == 3 && then[1] + owedCoins(after[f]) == now[1] + owedCoins(o.stored);
        }
        EXPECT_TRUE(sumSeen) << "coins " << now[1] << " and " << owedCoins(o.stored)
                             << " owed add up to no frame's sum: a coin was lost or paid twice";
        for (const auto& [key, unused] : keys) {
            auto it = o.stored.find(key);
            bool seen = key == mainKey && between(now, o.kill.frame);
            // The owed reward shrinks coin by coin with the main record; its level and kind stay.
            for (std::size_t f = o.kill.frame; key == owedKey && it != o.stored.end() && f < after.size() && !seen; ++f) {
                auto then = after[f].find(key);
                seen = then != after[f].end() && owedTail(then->second) == owedTail(it->second) &&
                       owedCoins(o.stored) <= owedCoins(after[f]);
            }
            for (std::size_t f = o.kill.frame; f < after.size() && !seen; ++f) {
                auto then = after[f].find(key);
                seen = it == o.stored.end() ? then == after[f].end() : then != after[f].end() && then->second == it->second;
            }
            EXPECT_TRUE(seen) << key << " = " << (it == o.stored.end() ? "(absent)" : it->second)
                              << ": a value the run did not have from that frame on";
        }
    }
    // The kills fell before, between and inside the run's writes (the kills at a write do not
    // depend on the machine's speed; how far a timed child gets does).
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, kKills);
    EXPECT_GT(midWrite, kKills / 4) << "kills at a write of the store";
    RecordProperty("frames", frames);
    RecordProperty("writing_frames", static_cast<int>(writing.size()));
    RecordProperty("kills_after_a_change", changed);
    RecordProperty("kills_in_a_write", midWrite);
}

}  // namespace
}  // namespace hoist
