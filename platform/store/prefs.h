#pragma once
// The preferences store: the player's profile as typed values (int, float, string) under
// string keys, kept in one SQLite file in the user's data folder.
//
//   Prefs prefs(DefaultDataDir() / "profile.db");
//   prefs.SetInt("CoinAllNum", prefs.GetInt("CoinAllNum") + 20);      // durable when it returns
//   prefs.Batch([&] { prefs.SetInt("CoinAllNum", 80); prefs.SetString("Skin_3", "True"); });
//
// Keys are byte-exact: " Coins", "Coins" and "Coins " are three keys; UTF-8 keys work as they are.
// Each key holds one value of one kind. Reading a key with a getter of another kind answers that
// getter's default (a key set by SetInt reads as `defaultValue` through GetString), and a setter of
// another kind replaces the old value and its kind.
//
// Durability: every setter, DeleteKey and DeleteAll outside a Batch is a committed transaction when
// it returns; a process killed at any moment afterwards (even SIGKILL) keeps it, and the file is
// never left unreadable. Flush() also makes it survive a power cut or an OS crash.
//
// Failures never throw. A write that fails (a full disk, a lock held too long by another process)
// is kept pending in memory, where reads see it, and is tried again with the next write, the next
// Flush() and when the store closes; the log says once that progress is not being saved, and
// Unsaved() counts what waits. Only a file SQLite calls damaged is moved aside; a file that cannot
// be written or opened for any other reason (a read-only folder, a full disk, an I/O error, too few
// file descriptors, a lock, a profile of a newer game, a symbolic link) is left exactly as it is:
// the stored profile is read into memory and played, or an empty one when even that fails, the
// log says so once, and every write of the run counts in Unsaved(). A read that fails keeps every
// later write out of the file the same way. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace hoist {

class Prefs {
public:
    /// Opens (or creates, with its missing parent folders) the store file. A file SQLite calls
    /// damaged (not a database, malformed) is moved aside to "<file>.broken-<N>" (smallest free N
    /// from 1, with its "-wal"/"-shm"/"-journal" companions) with an error line naming both paths,
    /// and an empty store is created in its place. A file that is a symbolic link, may not be
    /// written, or fails to open for another reason is never changed: its keys are copied into
    /// memory (or, if it cannot be read, the store starts empty in memory) with one error line, and
    /// OnDisk() is false. So is a file that cannot be created.
    /// With Access::ReadOnly the file is only read (never created, moved or written): its keys are
    /// copied into memory, and writes change only that copy.
    enum class Access { ReadWrite, ReadOnly };
    explicit Prefs(std::filesystem::path file, Access access = Access::ReadWrite);
    /// A store that lives in memory only, without a file and without log lines (for tests).
    static std::unique_ptr<Prefs> InMemory();
    /// Finish(), if it has not run.
    ~Prefs();
    /// The last try at saving what waits, then the file is closed cleanly (the write-ahead log is
    /// folded into it and removed). Returns Unsaved() as it stands then: what the file lacks of
    /// the run. Reads and writes after it see an empty store and are not kept.
    std::size_t Finish();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    /// The int stored under `key`, or `defaultValue` if the key is absent or holds a float or a string.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    /// The string stored under `key` (any bytes, "" allowed), or `defaultValue` if the key is absent
    /// or holds an int or a float.
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    /// The float stored under `key` (bit-exact, NaN and infinities included), or `defaultValue` if
    /// the key is absent or holds an int or a string.
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    /// Stores `value` under `key` as an int, replacing whatever the key held.
    void SetInt(std::string_view key, int value);
    /// Stores `value` (any bytes) under `key` as a string, replacing whatever the key held.
    void SetString(std::string_view key, std::string_view value);
    /// Stores `value` under `key` as a float, replacing whatever the key held.
    void SetFloat(std::string_view key, float value);
    /// True if `key` holds a value of any kind.
    bool HasKey(std::string_view key) const;
    /// Removes `key` and its value; nothing happens if it is absent.
    void DeleteKey(std::string_view key);
    /// Removes every key.
    void DeleteAll();
    /// Makes everything committed so far survive a power cut too (writes are already committed;
    /// this checkpoints the write-ahead log into the file). Cheap when nothing new was written.
    /// Inside a Batch it does nothing: the batch's own commit comes when the outermost Batch returns.
    void Flush();
    /// Runs `fn` with every write it makes in one all-or-nothing transaction, committed when `fn`
    /// returns (a purchase: coins + ownership + selection). A Batch inside a Batch joins the outer
    /// one: its writes are committed only with the outermost. If `fn` throws, none of its writes
    /// are kept (an inner Batch undoes only its own) and the exception propagates. If a write inside
    /// fails, the whole outermost batch is dropped with an error line. Reads inside see the writes.
    void Batch(const std::function<void()>& fn);

    /// One stored key for dumps: its value written as text (ints in decimal, floats in the
    /// shortest form that reads back to the same float, strings as they are).
    struct Entry {
        std::string key;
        enum class Kind { Int, Float, String } kind;
        std::string text;
    };
    /// Every key with its value, sorted by key bytes (the `hoist profile` dump).
    std::vector<Entry> All() const;
    /// The value of `key` whatever its kind, written as All() writes it (a value the file holds
    /// in another form than its kind's, edited by hand, as its bytes; NULL as ""); nullopt if
    /// the key is absent. For readers that must tell a broken value from a missing one.
    std::optional<Entry> Stored(std::string_view key) const;
    /// The file given to the constructor (also when the store fell back to memory); empty for InMemory().
    const std::filesystem::path& File() const { return file_; }
    /// True if writes go to File(); false for InMemory() and for a store that fell back to memory.
    bool OnDisk() const { return onDisk_; }
    /// True if the store plays on a copy of File() that it may not write (a read-only folder or
    /// Access::ReadOnly): the stored profile, and nothing saved.
    bool ReadOnlyCopy() const { return readOnlyCopy_; }
    /// Writes of this run that are not in the file: failed writes that wait to be saved, and every
    /// write made while the store plays on a copy or in memory in place of its file (0 when
    /// everything is on disk, and always for InMemory() and Access::ReadOnly).
    std::size_t Unsaved() const { return pending_.size() + notInFile_; }

private:
    enum Statement : int;
    struct OpenFailure;
    struct MemoryTag {};
    explicit Prefs(MemoryTag);

    // One write as the game asked for it, kept while it is not in the file.
    struct Write {
        enum class What { Set, Delete, DeleteAll } what;
        std::string key;
        Entry::Kind kind = Entry::Kind::Int;
        std::variant<std::int64_t, float, std::string> value;
    };
    bool OpenFile(OpenFailure& failure);
    bool OpenReadOnlyCopy(OpenFailure& failure);
    void OpenMemory();
    void PlayCopy(const std::string& why, const std::string& advice);
    void ReadFailed(const std::string& what) const;
    int Configure(bool onDisk, std::string& error);
    void Close();
    bool Find(std::string_view key, Entry::Kind kind) const;
    const Write* Overlay(std::string_view key) const;
    void Store(Write write);
    bool Apply(const Write& write, std::string& error);
    bool ApplyAll(const std::vector<Write>& writes, std::string& error);
    bool SavePending();
    void NoteUnsaved(const std::string& error);
    void NoteSaved();
    bool Run(Statement statement, const char* action);
    bool RunQuiet(Statement statement, std::string& error);
    void EndBatch(bool outermost, bool keep, std::size_t mark);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statements_[12] = {};
    bool onDisk_ = false;
    int batchDepth_ = 0;
    bool batchFailed_ = false;
    bool readOnlyCopy_ = false;
    bool fallback_ = false;             // a copy or memory stands in for the file this run
    bool finished_ = false;
    mutable bool writesHeld_ = false;   // a read failed: nothing more goes into the file
    mutable bool unsavedReported_ = false;
    std::size_t notInFile_ = 0;         // writes made while fallback_
    std::vector<Write> pending_;   // failed writes, oldest first, not yet in the file
    std::vector<Write> batchOps_;  // writes of the open batch, oldest first
};

/// An exclusive lock on a data folder, held for as long as the object lives (and released by the
/// kernel when the process ends, however it ends). Only one running copy of the game uses a
/// profile at a time.
class DataDirLock {
public:
    /// Takes the lock on `dir` without waiting. Null if it cannot: `inUse` true when another
    /// process holds it, else `error` says why.
    static std::unique_ptr<DataDirLock> Acquire(const std::filesystem::path& dir, bool& inUse, std::string& error);
    /// The sentence a second copy says when the profile in `dir` is taken.
    static std::string InUseText(const std::filesystem::path& dir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

private:
    explicit DataDirLock(int fd) : fd_(fd) {}
    int fd_;
};

/// Why `dir` cannot be a data folder ("" if it can): an empty name, or a path that exists and is
/// not a folder.
std::string DataDirProblem(const std::filesystem::path& dir);

/// The user's data folder: $XDG_DATA_HOME/hoist (when that is set to an absolute path), else
/// $HOME/.local/share/hoist; created if missing (an error line if that fails). Overridden by the
/// --data-dir option elsewhere.
std::filesystem::path DefaultDataDir();

}  // namespace hoist
