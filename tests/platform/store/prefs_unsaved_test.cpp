// The store on unlucky disks: a full disk, a lock held by another process, a read-only folder,
// and the data folder lock that keeps a second copy of the game away.

#include "platform/store/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "platform/core/log.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/hostile_disk.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

// The tests count log entries by this text, to tell one warning per outage from one per write.
constexpr const char* kNotSaved = "progress is not saved for now";

// A store on a small disk of its own (a 512 KiB tmpfs; skipped where none can be mounted).
class PrefsOnSmallDisk : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the bodies can take the small disk as
    // given.
    void SetUp() override {
        if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    // Members are built in the order declared: disk and file both use dir, so dir has to stay
    // first. They are destroyed in reverse.
    const fs::path dir = test::MakeScratchDir("disk");
    test::SmallDisk disk{dir, 512 * 1024};
    const fs::path file = dir / "prefs.sqlite";
    LogCapture logs;
};

TEST_F(PrefsOnSmallDisk, AFullDiskKeepsWritesPendingAndSavesThemWhenSpaceReturns) {
    {
        Prefs prefs(file);
        ASSERT_TRUE(prefs.OnDisk());
        // These two writes reach the file before the disk fills. They are what the read-only copy
        // must still see later.
        prefs.SetInt("CoinAllNum", 50);
        prefs.SetString("GameMainData_Velmora", "1/50/1");
        disk.Fill();

        // A win and a purchase while the disk is full: all kept in memory, none half.
        prefs.SetString("GameMainData_Velmora", "2/550/1");
        // A small value and a large one go in as one unit. If the batch could be split, the coins
        // might be stored without the skin, which the second copy below would show as 400 instead
        // of 50.
        prefs.Batch([&] {
            prefs.SetInt("CoinAllNum", 400);
            prefs.SetString("Skin_3", std::string(64 * 1024, 'x'));
        });
        prefs.DeleteKey("levelFail");
        EXPECT_GT(prefs.Unsaved(), 0u);
        EXPECT_EQ(prefs.GetString("GameMainData_Velmora"), "2/550/1");
        EXPECT_EQ(prefs.GetInt("CoinAllNum"), 400);
        EXPECT_EQ(prefs.GetString("Skin_3").size(), 64u * 1024);
        EXPECT_EQ(logs.Count(kNotSaved), 1) << "said once, not per write";
        // A flush that still finds no space must neither drop the waiting writes nor count them as
        // saved.
        prefs.Flush();
        EXPECT_GT(prefs.Unsaved(), 0u);

        // Another copy of the store sees only what was saved: nothing went backwards, nothing half.
        {
            Prefs other(file, Prefs::Access::ReadOnly);
            EXPECT_EQ(other.GetString("GameMainData_Velmora"), "1/50/1");
            EXPECT_EQ(other.GetInt("CoinAllNum"), 50);
            EXPECT_FALSE(other.HasKey("Skin_3"));
        }

        disk.Free();
        // This is the retry: the same writes that failed above now go through, and the count falls
        // to 0.
        prefs.Flush();
        EXPECT_EQ(prefs.Unsaved(), 0u);
        EXPECT_TRUE(logs.Contains(LogLevel::Info, "the progress that waited is saved"));
    }
    // The first store is closed by now, so these values can come only from the file, not from its
    // memory.
    Prefs reopened(file);
    EXPECT_EQ(reopened.GetString("GameMainData_Velmora"), "2/550/1");
    EXPECT_EQ(reopened.GetInt("CoinAllNum"), 400);
    EXPECT_EQ(reopened.GetString("Skin_3").size(), 64u * 1024);
}

TEST_F(PrefsOnSmallDisk, PendingWritesAreTriedAgainWhenTheStoreCloses) {
    {
        Prefs prefs(file);
        prefs.SetInt("levelFinish", 1);
        disk.Fill();
        prefs.SetString("big", std::string(128 * 1024, 'y'));
        // The file holds 1 for this key and memory holds 2, so the reopened store shows whether
        // the newer value won.
        prefs.SetInt("levelFinish", 2);
        ASSERT_GT(prefs.Unsaved(), 0u);
        // No Flush follows. The destructor at the end of this block is the only chance left to
        // save.
        disk.Free();  // space returns just before the game quits
    }
    Prefs reopened(file);
    EXPECT_EQ(reopened.GetInt("levelFinish"), 2);
    EXPECT_EQ(reopened.GetString("big").size(), 128u * 1024);
}

TEST_F(PrefsOnSmallDisk, ADiskFullAtTheStartLeavesTheProfileWhereItIs) {
    {
        Prefs prefs(file);
        prefs.SetString("GameMainData_Velmora", "7/900/2");
    }
    // The first store is already closed, so this time the disk is full before the store opens, not
    // while it runs.
    disk.Fill();
    {
        Prefs prefs(file);
        EXPECT_FALSE(prefs.OnDisk());
        EXPECT_EQ(prefs.GetString("GameMainData_Velmora"), "7/900/2") << "the stored profile plays";
        prefs.SetString("GameMainData_Velmora", "8/950/2");
        // Finish answers how many writes did not reach the file: here the one changed key. That is
        // why the last open finds 7/900/2 and not 8/950/2.
        EXPECT_EQ(prefs.Finish(), 1u);
    }
    // A full disk must not be taken for a damaged file, so nothing may appear under the name for a
    // broken store.
    EXPECT_FALSE(fs::exists(dir / "prefs.sqlite.broken-1"));
    disk.Free();
    Prefs prefs(file);
    EXPECT_TRUE(prefs.OnDisk());
    EXPECT_EQ(prefs.GetString("GameMainData_Velmora"), "7/900/2");
}

// Another connection holding the store's write lock until Release().
struct WriteLock {
    sqlite3* other = nullptr;
    bool held = false;
    explicit WriteLock(const fs::path& file) {
        // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the
        // first write. If either step fails, held stays false and the test stops at its assertion.
        held = sqlite3_open(file.c_str(), &other) == SQLITE_OK &&
               sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void Release() {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // Clearing the pointer keeps the destructor from closing the connection a second time
        // after a release by hand.
        other = nullptr;
    }
    ~WriteLock() {
        // The test is on the handle and not on held, because sqlite3_open usually gives a handle
        // that needs closing even when it fails.
        if (other) Release();
    }
};

TEST(PrefsUnsaved, AStoreLockedByAnotherProcessKeepsTheBatchPendingWithoutLongWaits) {
    const fs::path file = test::MakeScratchDir("locked") / "prefs.sqlite";
    LogCapture logs;
    Prefs prefs(file);
    prefs.SetInt("CoinAllNum", 10);
    // Taken after the first write, so that 10 is already in the file. Being declared after the
    // store, the lock also goes away before the store closes if an assertion ends the test early.
    WriteLock lock(file);
    ASSERT_TRUE(lock.held);

    prefs.Batch([&] {
        prefs.SetInt("CoinAllNum", 0);
        prefs.SetString("Skin_2", "True");
    });
    EXPECT_EQ(prefs.Unsaved(), 2u) << "the whole batch waits, nothing is dropped";
    EXPECT_EQ(prefs.GetString("Skin_2"), "True");
    EXPECT_EQ(logs.Count(kNotSaved), 1);

    lock.Release();
    prefs.SetInt("levelFinish", 3);  // the next write takes the waiting ones along
    EXPECT_EQ(prefs.Unsaved(), 0u);
    Prefs copy(file, Prefs::Access::ReadOnly);
    // The default of -1 tells a stored 0 from a key that is not there.
    EXPECT_EQ(copy.GetInt("CoinAllNum", -1), 0);
    EXPECT_EQ(copy.GetString("Skin_2"), "True");
    EXPECT_EQ(copy.GetInt("levelFinish"), 3);
}

TEST(PrefsUnsaved, AReadOnlyFolderPlaysTheStoredProfileAndSaysOnceItIsNotSaved) {
    const fs::path dir = test::MakeScratchDir("readonly");
    const fs::path file = dir / "prefs.sqlite";
    { Prefs(file).SetString("GameMainData_Velmora", "7/900/2"); }
    // The profile has to be written before this line, since afterwards the folder takes no new
    // files.
    test::ReadOnlyFolder readOnly(dir);
    if (!readOnly.Usable()) GTEST_SKIP() << "cannot make a folder read-only here";
    LogCapture logs;
    Prefs prefs(file);
    EXPECT_TRUE(prefs.ReadOnlyCopy());
    EXPECT_FALSE(prefs.OnDisk());
    EXPECT_EQ(prefs.GetString("GameMainData_Velmora"), "7/900/2");
    prefs.SetString("GameMainData_Velmora", "8/950/2");
    prefs.Flush();
    EXPECT_EQ(prefs.GetString("GameMainData_Velmora"), "8/950/2");
    EXPECT_EQ(logs.Count("progress will not be saved"), 1);
    // Memory already answers 8/950/2, yet the write still counts as unsaved after the flush.
    EXPECT_EQ(prefs.Unsaved(), 1u) << "the write is not in the file";
}

TEST(PrefsUnsaved, AWriteThatGoesThroughAtTheCloseIsNotCountedAsUnsaved) {
    const fs::path file = test::MakeScratchDir("close") / "prefs.sqlite";
    LogCapture logs;
    Prefs prefs(file);
    prefs.SetInt("CoinAllNum", 10);
    WriteLock lock(file);
    ASSERT_TRUE(lock.held);
    prefs.SetInt("CoinAllNum", 15);
    // The lock is still held, so this attempt fails and 15 stays in memory while the file keeps
    // 10.
    prefs.Flush();
    EXPECT_EQ(prefs.Unsaved(), 1u);
    lock.Release();
    // Finish tries once more before it counts, so a write that succeeds at the last moment is not
    // reported as lost.
    EXPECT_EQ(prefs.Finish(), 0u) << "the file holds the last coins";
    EXPECT_EQ(Prefs(file, Prefs::Access::ReadOnly).GetInt("CoinAllNum"), 15);
}

// A file layer over the default one whose reads fail while `failing` is set.
struct FailingReads {
    // All state is static because SQLite calls the layer through plain function pointers. Only one
    // FailingReads can therefore be in use at a time.
    static inline sqlite3_vfs* real = nullptr;
    static inline sqlite3_vfs vfs{};
    static inline const sqlite3_io_methods* realMethods = nullptr;
    static inline sqlite3_io_methods methods{};
    static inline bool failing = false;

    static int Read(sqlite3_file* f, void* buffer, int n, sqlite3_int64 at) {
        return failing ? SQLITE_IOERR_READ : realMethods->xRead(f, buffer, n, at);
    }
    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        // The real layer is passed its own vfs, not the wrapper SQLite called with.
        const int rc = real->xOpen(real, name, f, flags, outFlags);
        if (rc == SQLITE_OK && f->pMethods) {
            // The first file opened supplies the method table, which is copied with only xRead
            // replaced. Files that come with a different table are left alone, since Read forwards
            // to this one.
            if (!realMethods) {
                realMethods = f->pMethods;
                methods = *realMethods;
                methods.xRead = Read;
            }
            if (f->pMethods == realMethods) f->pMethods = &methods;
        }
        return rc;
    }
    FailingReads() {
        real = sqlite3_vfs_find(nullptr);
        // Copying the whole struct keeps the real layer's file size and other functions, so the
        // file objects SQLite allocates still fit it.
        vfs = *real;
        vfs.zName = "hoist-failing-reads";
        vfs.xOpen = Open;
        // The 1 makes this the default layer, so connections opened without naming a layer go
        // through it.
        sqlite3_vfs_register(&vfs, 1);
    }
    ~FailingReads() {
        failing = false;
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(real, 1);
    }
};

TEST(PrefsUnsaved, AReadThatFailsKeepsEveryLaterWriteOutOfTheFile) {
    const fs::path file = test::MakeScratchDir("reads") / "prefs.sqlite";
    { Prefs(file).SetString("GameMainData_Velmora", "7/900/2"); }
    // Registered after the profile is stored and before the store under test opens. It is
    // destroyed after that store, so no file is still open through it when it is unregistered.
    FailingReads layer;
    LogCapture logs;
    Prefs prefs(file);
    ASSERT_TRUE(prefs.OnDisk());
    // Another writer makes the store read the file again at its next read.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // The values are matched by position, so this insert depends on the table having exactly three
    // columns.
    ASSERT_EQ(sqlite3_exec(other, "INSERT INTO prefs VALUES('Other', 0, 1)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    FailingReads::failing = true;
    EXPECT_EQ(prefs.GetString("GameMainData_Velmora"), "") << "a read that fails answers the default";
    FailingReads::failing = false;
    // The game would now take itself for a new player and write that over the stored level.
    prefs.SetString("GameMainData_Velmora", "1/50/1");
    prefs.Batch([&] { prefs.SetInt("CoinAllNum", 50); });
    EXPECT_EQ(prefs.GetString("GameMainData_Velmora"), "1/50/1");
    // Reads work again by now, but the store still refuses to save: both keys, the level and the
    // coins, are counted as unsaved.
    EXPECT_EQ(prefs.Finish(), 2u);
    EXPECT_EQ(logs.Count("so that nothing it could not read is written over"), 1);
    EXPECT_EQ(logs.Count(kNotSaved), 0) << "said once, by the read";
    EXPECT_EQ(Prefs(file, Prefs::Access::ReadOnly).GetString("GameMainData_Velmora"), "7/900/2");
}

TEST(PrefsUnsaved, TheDataFolderLockAdmitsOneHolderAtATime) {
    const fs::path dir = test::MakeScratchDir("lock");
    // Starting from true shows that a successful Acquire sets it to false itself.
    bool inUse = true;
    std::string error;
    auto first = DataDirLock::Acquire(dir, inUse, error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(inUse);
    EXPECT_FALSE(DataDirLock::Acquire(dir, inUse, error));
    EXPECT_TRUE(inUse);
    first.reset();
    // The holder returned here is a temporary, so the lock is free again at the end of the line.
    EXPECT_TRUE(DataDirLock::Acquire(dir, inUse, error));
    // A folder that does not exist fails for another reason than a second holder: inUse must be
    // false, and the error names the path.
    EXPECT_FALSE(DataDirLock::Acquire(dir / "missing", inUse, error));
    EXPECT_FALSE(inUse);
    EXPECT_NE(error.find("missing"), std::string::npos);
}

}  // namespace
}  // namespace hoist
