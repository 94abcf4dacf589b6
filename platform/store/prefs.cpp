// Sections: [SECTION] File format and durability,
//           [SECTION] Opening, and what happens to a broken file, [SECTION] Reads,
//           [SECTION] Writes and batches, [SECTION] Data folder.

#include "platform/store/prefs.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <system_error>
#include <variant>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/core/log.h"

namespace hoist {

namespace fs = std::filesystem;

// [SECTION] File format and durability
//
// One table, one row per key. `kind` is Entry::Kind as a number (0 int, 1 float, 2 string) and
// `value` has no declared type, so SQLite keeps each value exactly as bound: an INTEGER for an int,
// a REAL for a float (a float widens to a double without loss), TEXT for a string. SQLite cannot
// store a NaN double (it binds as NULL), so a float NaN is a NULL value of kind 1.
//
// Keys are TEXT compared with the default BINARY collation, i.e. memcmp: no trimming, no case or
// Unicode folding, and ORDER BY key is byte order.
//
// Durability choice: journal_mode=WAL with synchronous=NORMAL. A commit in WAL mode is complete
// once its frames are appended to the -wal file with write(); the bytes then sit in the kernel's
// page cache, which outlives the process, so a SIGKILL at any moment after a setter returns loses
// nothing, and a kill in the middle of a commit leaves a torn frame that recovery ignores (the
// frame checksums fail), so the file always opens at its last complete commit. synchronous=FULL
// would add an fsync to every commit; that only helps against a power cut or kernel crash and costs
// milliseconds per write on phone flash, which a game that writes on every coin cannot afford.
// Flush() buys power-cut safety when the game wants it (going to the background): a checkpoint
// fsyncs the WAL, copies it into the file and fsyncs the file.
namespace {
constexpr int kSchemaVersion = 1;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, "
    "kind INTEGER NOT NULL CHECK (kind BETWEEN 0 AND 2), "
    "value) WITHOUT ROWID";

constexpr int KindCode(Prefs::Entry::Kind kind) { return static_cast<int>(kind); }
}  // namespace

enum Prefs::Statement : int {
    kGet,
    kSet,
    kHas,
    kDelete,
    kDeleteAll,
    kAll,
    kBegin,
    kCommit,
    kRollback,
    kSavepoint,
    kRelease,
    kRollbackTo,
    kStatementCount
};

namespace {
// Indexed by Prefs::Statement; prepared once per store and kept for its whole life.
constexpr const char* kStatementSql[] = {
    "SELECT kind, value FROM prefs WHERE key = ?1",
    ("INSERT INTO prefs(key, kind, value) VALUES (?1, ?2, ?3) "
     "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"),
    "SELECT 1 FROM prefs WHERE key = ?1",
    "DELETE FROM prefs WHERE key = ?1",
    "DELETE FROM prefs",
    "SELECT key, kind, value FROM prefs ORDER BY key",
    // IMMEDIATE takes the write lock at the start, so a batch never fails half-way for want of it.
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    // Savepoints of one name stack: RELEASE and ROLLBACK TO act on the innermost one.
    "SAVEPOINT batch",
    "RELEASE batch",
    "ROLLBACK TO batch",
};

// Binds a key or string value by pointer, without a copy; the caller's bytes outlive the step.
// An empty string_view may carry a null pointer, which SQLite would bind as NULL, not as "".
void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                        SQLITE_UTF8);
}

// Readies a statement for its next use when a read or write is done with it.
struct ResetOnExit {
    sqlite3_stmt* statement;
    ~ResetOnExit() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

// Steps a statement that returns no rows; on failure sets `error` (taken before the reset, which
// may overwrite the connection's message).
bool StepDone(sqlite3_stmt* statement, std::string& error) {
    ResetOnExit reset{statement};
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    error = sqlite3_errmsg(sqlite3_db_handle(statement));
    return false;
}

std::string Quoted(std::string_view key) {
    std::string text = "'";
    text.append(log::Outside(key));
    text.push_back('\'');
    return text;
}

std::string FloatText(double stored) {
    char buffer[32];
    // Shortest text that reads back to the same float (0.1f prints "0.1", not 0.100000001).
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(stored));
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// The text of one row of a one-column query (a PRAGMA); false with `error` set if it fails.
bool QueryText(sqlite3* db, const char* sql, std::string& out, std::string& error) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        out = text ? reinterpret_cast<const char*>(text) : "";
    } else if (rc == SQLITE_DONE) {
        out.clear();
    } else {
        error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

bool Exec(sqlite3* db, const char* sql, std::string& error) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error = sqlite3_errmsg(db);
    return false;
}
}  // namespace

// [SECTION] Opening, and what happens to a broken file

// Why a file could not be used. `code` is SQLite's primary result code.
struct Prefs::OpenFailure {
    int code = SQLITE_OK;
    std::string reason;
};

namespace {

// What SQLite itself calls a damaged file. Only such a file is moved aside: any other failure
// (a full disk, an I/O error, permissions, a lock, too few file descriptors, a profile of a newer
// game or of another shape) says nothing bad about what the file holds, so it is left alone.
bool IsCorrupt(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }

bool PathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

// The companions SQLite keeps beside a database. A stale -wal or hot -journal left beside a new,
// empty file would be replayed into it, so they travel with the broken file.
constexpr std::string_view kCompanions[] = {"-wal", "-shm", "-journal"};

fs::path FreeBrokenName(const fs::path& file) {
    for (int n = 1;; ++n) {
        fs::path candidate = WithSuffix(file, ".broken-" + std::to_string(n));
        if (!PathExists(candidate)) return candidate;
    }
}

bool MoveAside(const fs::path& file, const fs::path& aside, std::string& error) {
    std::error_code ec;
    // Companions first: if one cannot be moved, the file stays untouched and whole.
    for (std::string_view suffix : kCompanions) {
        const fs::path companion = WithSuffix(file, suffix);
        if (!PathExists(companion)) continue;
        fs::rename(companion, WithSuffix(aside, suffix), ec);
        if (ec) {
            error = ec.message();
            return false;
        }
    }
    fs::rename(file, aside, ec);
    if (ec) error = ec.message();
    return !ec;
}
}  // namespace

namespace {
// True if this process may change files in the folder of `file` and the file itself (access()
// also answers for read-only mounts, which permission bits do not show).
bool MayWrite(const fs::path& file) {
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    return access(dir.c_str(), W_OK) == 0 && (!PathExists(file) || access(file.c_str(), W_OK) == 0);
}

bool IsSymlink(const fs::path& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

constexpr const char* kNotSavedThisRun = "progress will not be saved this run";
}  // namespace

Prefs::Prefs(fs::path file, Access access) : file_(std::move(file)) {
    const std::string path = log::Outside(file_.string());
    if (access == Access::ReadOnly) {
        OpenFailure failure;
        if (OpenReadOnlyCopy(failure)) return;
        log::Error("prefs: cannot read " + path + " (" + log::Outside(failure.reason) + ")");
        OpenMemory();
        return;
    }
    // The store's own file is what the folder lock guards and what is written: never a link
    // through to a file somewhere else (another program's database, another data folder's).
    if (IsSymlink(file_)) {
        std::error_code ec;
        const std::string target = log::Outside(fs::read_symlink(file_, ec).string());
        PlayCopy(path + " is a symbolic link (to " + target + "), and the game writes only a file of its own",
                 "put the profile file itself in its place, or choose another folder with --data-dir");
        return;
    }
    if (PathExists(file_) && !MayWrite(file_)) {
        PlayCopy(path + " is read-only", "make the folder writable or choose another with --data-dir");
        return;
    }
    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);  // open reports failure

    OpenFailure first;
    if (OpenFile(first)) return;

    const std::string inMemory = "; the profile is kept in memory and ";
    if (!PathExists(file_)) {
        log::Error("prefs: cannot create " + path + " (" + log::Outside(first.reason) + ")" + inMemory +
                   kNotSavedThisRun + ": make the folder writable or choose another with --data-dir");
        OpenMemory();
        fallback_ = true;
        return;
    }
    if (!IsCorrupt(first.code)) {
        if (first.code == SQLITE_FORMAT)
            PlayCopy(path + " was " + log::Outside(first.reason) + "; it is left as it is",
                     "play it with the newer game, or choose another folder with --data-dir");
        else
            PlayCopy("cannot open " + path + " (" + log::Outside(first.reason) + "); the file is left as it is",
                     "free some disk space, fix its permissions or close any other program using it");
        return;
    }

    const fs::path aside = FreeBrokenName(file_);
    std::string moveError;
    if (!MoveAside(file_, aside, moveError)) {
        log::Error("prefs: " + path + " is damaged (" + log::Outside(first.reason) + ") and could not be moved to " +
                   log::Outside(aside.string()) + " (" + moveError + ")" + inMemory + kNotSavedThisRun);
        OpenMemory();
        fallback_ = true;
        return;
    }
    log::Error("prefs: " + path + " is damaged (" + log::Outside(first.reason) + "); moved it to " +
               log::Outside(aside.string()) + " and started an empty profile");

    OpenFailure second;
    if (OpenFile(second)) return;
    log::Error("prefs: cannot create " + path + " (" + log::Outside(second.reason) + ")" + inMemory + kNotSavedThisRun);
    OpenMemory();
    fallback_ = true;
}

// Plays the stored profile from a copy when the file may not be written, with one line that says
// why (`why`) and what to do (`advice`); in memory when even reading fails.
void Prefs::PlayCopy(const std::string& why, const std::string& advice) {
    OpenFailure failure;
    if (OpenReadOnlyCopy(failure)) {
        log::Error("prefs: " + why + "; playing on the stored profile, but " + kNotSavedThisRun + ": " + advice);
    } else {
        log::Error("prefs: " + why + ", and it cannot be read either (" + log::Outside(failure.reason) +
                   "); the profile is kept in memory and " + kNotSavedThisRun + ": " + advice);
        OpenMemory();
    }
    fallback_ = true;
}

Prefs::Prefs(MemoryTag) { OpenMemory(); }

std::unique_ptr<Prefs> Prefs::InMemory() { return std::unique_ptr<Prefs>(new Prefs(MemoryTag{})); }

Prefs::~Prefs() { Finish(); }

std::size_t Prefs::Finish() {
    if (finished_) return Unsaved();
    // The last chance for writes that failed so far.
    if (batchDepth_ == 0 && !pending_.empty() && !SavePending())
        log::Error("prefs: " + std::to_string(pending_.size()) + " write(s) could not be saved to " +
                   log::Outside(file_.string()) + "; the progress they held is lost");
    Close();
    finished_ = true;
    return Unsaved();
}

namespace {
// The file as an SQLite URI that opens it immutable: read as it stands, without locks, without
// the shared index beside a write-ahead log, without looking for a journal to replay.
std::string ImmutableUri(const fs::path& file) {
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        if (c == '?' || c == '#' || c == '%' || c < 0x20) {
            static const char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?immutable=1";
}
}  // namespace

// Reads the whole file into a store in memory. The file is opened read-only and never changed:
// no schema is created, no journal mode switched, nothing moved aside.
bool Prefs::OpenReadOnlyCopy(OpenFailure& failure) {
    sqlite3* source = nullptr;
    int rc = sqlite3_open_v2(file_.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::string text;
    if (rc == SQLITE_OK) sqlite3_busy_timeout(source, 100);
    if (rc != SQLITE_OK || !QueryText(source, "PRAGMA user_version", text, failure.reason)) {
        // A write-ahead-log file in a folder nobody may write (SQLite cannot make the shared index
        // beside it), a lock held by another program, a folder in the way of the log: the file is
        // read as it stands. Closed cleanly, such a file holds everything.
        const int first = source ? sqlite3_errcode(source) & 0xff : rc;
        sqlite3_close(source);
        source = nullptr;
        rc = IsCorrupt(first) ? first
                              : sqlite3_open_v2(ImmutableUri(file_).c_str(), &source,
                                                SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
        failure.reason.clear();
    }
    if (rc == SQLITE_OK) {
        if (!QueryText(source, "PRAGMA quick_check", text, failure.reason)) rc = sqlite3_errcode(source);
        else if (text != "ok") rc = SQLITE_CORRUPT, failure.reason = "damaged: " + text;
    } else if (failure.reason.empty()) {
        failure.reason = source ? sqlite3_errmsg(source) : sqlite3_errstr(rc);
    }
    if (rc == SQLITE_OK && sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
                               SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(db_, "main", source, "main");
        rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(db_);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        if (rc != SQLITE_OK) failure.reason = sqlite3_errstr(rc);
        if (backup) sqlite3_backup_finish(backup);
        if (rc == SQLITE_OK) rc = Configure(false, failure.reason);
    }
    sqlite3_close(source);
    failure.code = rc & 0xff;
    if (rc != SQLITE_OK) {
        Close();
        return false;
    }
    readOnlyCopy_ = true;
    return true;
}

bool Prefs::OpenFile(OpenFailure& failure) {
    // NOFOLLOW: a link put in place after the check in the constructor is refused all the same.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
    if (rc == SQLITE_OK) {
        // Another process may hold the lock for a moment (a profile dump reading). The wait stays
        // well under a frame budget's worth of stalls: past it the write waits in memory instead.
        sqlite3_busy_timeout(db_, 100);
        rc = Configure(true, failure.reason);
    } else {
        failure.reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    }
    if (rc == SQLITE_OK) {
        onDisk_ = true;
        return true;
    }
    failure.code = rc & 0xff;
    // A rejected file goes aside as found: no checkpoint folds its log into it, nothing deletes the log.
    if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Close();
    return false;
}

void Prefs::OpenMemory() {
    onDisk_ = false;
    std::string error;
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
        Configure(false, error) == SQLITE_OK) {
        return;
    }
    log::Error("prefs: cannot even open a store in memory (" + error + "); nothing will be stored");
    Close();
}

// Checks that the file can really be read and then sets the connection up. SQLite reads a file
// lazily, so a file of garbage only fails here. Everything up to the journal mode switch only
// reads, so a file that is rejected is moved aside exactly as it was found. Returns SQLite's
// result code, with `error` set on failure.
int Prefs::Configure(bool onDisk, std::string& error) {
    auto fail = [&](int code, std::string reason) {
        error = std::move(reason);
        return code;
    };
    auto failFromDb = [&]() { return fail(sqlite3_errcode(db_), sqlite3_errmsg(db_)); };
    auto prepareAll = [&]() {
        static_assert(std::size(kStatementSql) == kStatementCount);
        static_assert(std::size(decltype(statements_){}) == kStatementCount);
        for (int i = 0; i < kStatementCount; ++i) {
            if (sqlite3_prepare_v3(db_, kStatementSql[i], -1, SQLITE_PREPARE_PERSISTENT, &statements_[i],
                                   nullptr) != SQLITE_OK) {
                // A prefs table of another shape (a missing column, no key constraint) lands here.
                return fail(sqlite3_errcode(db_), std::string("unreadable schema: ") + sqlite3_errmsg(db_));
            }
        }
        return SQLITE_OK;
    };

    std::string text;
    if (onDisk) {
        // Also catches damage inside a file whose header is fine; a profile is a few pages, so it is quick.
        if (!QueryText(db_, "PRAGMA quick_check", text, error)) return failFromDb();
        if (text != "ok") return fail(SQLITE_CORRUPT, "damaged: " + text);
    }
    if (!QueryText(db_, "PRAGMA user_version", text, error)) return failFromDb();
    int version = 0;
    std::from_chars(text.data(), text.data() + text.size(), version);
    // A newer game's file is never written by this one; a copy of it is read where its table
    // still has the columns this game knows.
    if (onDisk && version > kSchemaVersion) {
        return fail(SQLITE_FORMAT, "written by a newer version of the game (profile format " + text +
                                       "; this one writes format " + std::to_string(kSchemaVersion) + ")");
    }
    if (!QueryText(db_, "SELECT count(*) FROM sqlite_schema WHERE name = 'prefs'", text, error)) return failFromDb();
    const bool hasTable = text != "0";
    if (hasTable) {
        if (int rc = prepareAll(); rc != SQLITE_OK) return rc;
    }

    // A new store holds nothing that could be lost, so setting it up (the switch to the log, the
    // table, the schema version) waits for no disk flush; the durability above starts with its
    // first record. A store left torn by a power cut in between is moved aside at the next open.
    const bool fresh = onDisk && !hasTable && version == 0;
    const char* synchronous = "PRAGMA synchronous=NORMAL";
    if (onDisk) {
        if (fresh && !Exec(db_, "PRAGMA synchronous=OFF", error)) return failFromDb();
        if (!QueryText(db_, "PRAGMA journal_mode=WAL", text, error)) return failFromDb();
        if (text != "wal") {
            // No WAL on this file system (no shared memory): a rollback journal needs FULL to be
            // as safe against a kill as WAL is with NORMAL.
            log::Warning("prefs: " + log::Outside(file_.string()) + " cannot use a write-ahead log (journal mode " + text +
                         "); every write will wait for the disk");
            synchronous = "PRAGMA synchronous=FULL";
        }
        if (!fresh && !Exec(db_, synchronous, error)) return failFromDb();
    }
    if (!hasTable) {
        if (!Exec(db_, kCreateTable, error)) return failFromDb();
        if (int rc = prepareAll(); rc != SQLITE_OK) return rc;
    }
    if (version == 0 && !Exec(db_, "PRAGMA user_version=1", error)) return failFromDb();
    if (fresh && !Exec(db_, synchronous, error)) return failFromDb();
    return SQLITE_OK;
}

void Prefs::Close() {
    for (sqlite3_stmt*& statement : statements_) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    if (!db_) return;
    // Closing the last connection checkpoints the WAL into the file, syncs it and deletes the -wal
    // and -shm files; an open batch (a store destroyed inside Batch) is rolled back.
    if (sqlite3_close(db_) != SQLITE_OK) {
        log::Error("prefs: closing " + log::Outside(file_.string()) + " failed (" + sqlite3_errmsg(db_) + ")");
        sqlite3_close_v2(db_);
    }
    db_ = nullptr;
    onDisk_ = false;
}

// [SECTION] Reads

// The newest unsaved or batched write that decides `key`, or null if the file decides it.
const Prefs::Write* Prefs::Overlay(std::string_view key) const {
    for (const auto* list : {&batchOps_, &pending_})
        for (auto it = list->rbegin(); it != list->rend(); ++it)
            if (it->what == Write::What::DeleteAll || it->key == key) return &*it;
    return nullptr;
}

bool Prefs::Find(std::string_view key, Entry::Kind kind) const {
    sqlite3_stmt* statement = statements_[kGet];
    BindText(statement, 1, key);
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) return sqlite3_column_int(statement, 0) == KindCode(kind);
    if (rc != SQLITE_DONE) ReadFailed("read " + Quoted(key));
    return false;
}

void Prefs::ReadFailed(const std::string& what) const {
    const std::string error = sqlite3_errmsg(db_);
    if (writesHeld_) return;
    // What could not be read might be overwritten by a default the game then saves: nothing more
    // goes into the file this run, and the writes wait in memory (counted as unsaved).
    writesHeld_ = true;
    unsavedReported_ = true;
    log::Error("prefs: cannot " + what + " from " + log::Outside(file_.string()) + " (" + error +
               "); the game goes on with defaults for what it cannot read, and " + kNotSavedThisRun +
               " so that nothing it could not read is written over");
}

int Prefs::GetInt(std::string_view key, int defaultValue) const {
    if (!db_) return defaultValue;
    if (const Write* w = Overlay(key)) {
        const auto* i = std::get_if<std::int64_t>(&w->value);
        return w->what == Write::What::Set && w->kind == Entry::Kind::Int && i ? static_cast<int>(*i) : defaultValue;
    }
    sqlite3_stmt* statement = statements_[kGet];
    ResetOnExit reset{statement};
    if (!Find(key, Entry::Kind::Int) || sqlite3_column_type(statement, 1) != SQLITE_INTEGER) return defaultValue;
    const sqlite3_int64 value = sqlite3_column_int64(statement, 1);
    // Only SetInt writes this kind, but the file may have been edited by hand.
    if (value < INT_MIN || value > INT_MAX) return defaultValue;
    return static_cast<int>(value);
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
    if (!db_) return std::string(defaultValue);
    if (const Write* w = Overlay(key)) {
        const auto* text = std::get_if<std::string>(&w->value);
        if (w->what == Write::What::Set && w->kind == Entry::Kind::String && text) return *text;
        return std::string(defaultValue);
    }
    sqlite3_stmt* statement = statements_[kGet];
    ResetOnExit reset{statement};
    if (!Find(key, Entry::Kind::String) || sqlite3_column_type(statement, 1) != SQLITE_TEXT) {
        return std::string(defaultValue);
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, 1)));
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
    if (!db_) return defaultValue;
    if (const Write* w = Overlay(key)) {
        const auto* f = std::get_if<float>(&w->value);
        return w->what == Write::What::Set && w->kind == Entry::Kind::Float && f ? *f : defaultValue;
    }
    sqlite3_stmt* statement = statements_[kGet];
    ResetOnExit reset{statement};
    if (!Find(key, Entry::Kind::Float)) return defaultValue;
    switch (sqlite3_column_type(statement, 1)) {
        case SQLITE_FLOAT: return static_cast<float>(sqlite3_column_double(statement, 1));
        case SQLITE_NULL: return std::numeric_limits<float>::quiet_NaN();
        default: return defaultValue;
    }
}

bool Prefs::HasKey(std::string_view key) const {
    if (!db_) return false;
    if (const Write* w = Overlay(key)) return w->what == Write::What::Set;
    sqlite3_stmt* statement = statements_[kHas];
    ResetOnExit reset{statement};
    BindText(statement, 1, key);
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) ReadFailed("read " + Quoted(key));
    return rc == SQLITE_ROW;
}

namespace {
// The text of a value column as a dump shows it, for a row of `kind`.
std::string ValueText(sqlite3_stmt* statement, int column, Prefs::Entry::Kind kind) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT: return FloatText(sqlite3_column_double(statement, column));
        case SQLITE_NULL: return kind == Prefs::Entry::Kind::Float ? "nan" : "";
        default: {
            const auto* text = static_cast<const char*>(sqlite3_column_blob(statement, column));
            return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, column)));
        }
    }
}

Prefs::Entry::Kind KindOf(int code) {
    if (code == KindCode(Prefs::Entry::Kind::Int)) return Prefs::Entry::Kind::Int;
    if (code == KindCode(Prefs::Entry::Kind::Float)) return Prefs::Entry::Kind::Float;
    return Prefs::Entry::Kind::String;
}

std::string WriteText(const std::variant<std::int64_t, float, std::string>& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&value)) return std::isnan(*f) ? "nan" : FloatText(*f);
    return std::get<std::string>(value);
}
}  // namespace

std::optional<Prefs::Entry> Prefs::Stored(std::string_view key) const {
    if (!db_) return std::nullopt;
    if (const Write* w = Overlay(key)) {
        if (w->what != Write::What::Set) return std::nullopt;
        return Entry{w->key, w->kind, WriteText(w->value)};
    }
    sqlite3_stmt* statement = statements_[kGet];
    ResetOnExit reset{statement};
    BindText(statement, 1, key);
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) ReadFailed("read " + Quoted(key));
        return std::nullopt;
    }
    const Entry::Kind kind = KindOf(sqlite3_column_int(statement, 0));
    return Entry{std::string(key), kind, ValueText(statement, 1, kind)};
}

std::vector<Prefs::Entry> Prefs::All() const {
    std::vector<Entry> entries;
    if (!db_) return entries;
    sqlite3_stmt* statement = statements_[kAll];
    ResetOnExit reset{statement};
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        Entry entry;
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        entry.key.assign(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
        entry.kind = KindOf(sqlite3_column_int(statement, 1));
        entry.text = ValueText(statement, 2, entry.kind);
        entries.push_back(std::move(entry));
    }
    if (rc != SQLITE_DONE) ReadFailed("list the keys");
    if (pending_.empty() && batchOps_.empty()) return entries;
    // Unsaved and batched writes over what the file holds.
    std::map<std::string, Entry> merged;
    for (Entry& e : entries) merged.emplace(e.key, std::move(e));
    for (const auto* list : {&pending_, &batchOps_})
        for (const Write& w : *list) {
            if (w.what == Write::What::DeleteAll) merged.clear();
            if (w.what == Write::What::Delete) merged.erase(w.key);
            if (w.what != Write::What::Set) continue;
            merged[w.key] = Entry{w.key, w.kind, WriteText(w.value)};
        }
    entries.clear();
    for (auto& [key, e] : merged) entries.push_back(std::move(e));
    return entries;
}

// [SECTION] Writes and batches
//
// Outside a batch every write statement runs in SQLite's autocommit mode: it is its own transaction,
// committed before sqlite3_step returns. A write that fails joins `pending_`; while anything is
// pending, each new write is saved together with all pending ones in one transaction, oldest first,
// so the file only ever moves forward through states the game was in. Inside a batch the writes are
// also remembered in `batchOps_`: if any of them fails, the transaction is rolled back and the whole
// batch joins the pending writes, so a purchase is saved whole or not yet, never half.

bool Prefs::Apply(const Write& write, std::string& error) {
    if (writesHeld_) {
        error = "writes are held after a failed read";
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    switch (write.what) {
        case Write::What::DeleteAll: statement = statements_[kDeleteAll]; break;
        case Write::What::Delete:
            statement = statements_[kDelete];
            BindText(statement, 1, write.key);
            break;
        case Write::What::Set:
            statement = statements_[kSet];
            BindText(statement, 1, write.key);
            sqlite3_bind_int(statement, 2, KindCode(write.kind));
            if (const auto* i = std::get_if<std::int64_t>(&write.value)) {
                sqlite3_bind_int64(statement, 3, *i);
            } else if (const auto* f = std::get_if<float>(&write.value)) {
                if (std::isnan(*f)) sqlite3_bind_null(statement, 3);
                else sqlite3_bind_double(statement, 3, *f);
            } else {
                BindText(statement, 3, std::get<std::string>(write.value));
            }
            break;
    }
    return StepDone(statement, error);
}

bool Prefs::ApplyAll(const std::vector<Write>& writes, std::string& error) {
    for (const Write& w : writes)
        if (!Apply(w, error)) return false;
    return true;
}

void Prefs::NoteUnsaved(const std::string& error) {
    if (unsavedReported_) return;
    unsavedReported_ = true;
    log::Error("prefs: cannot write " + log::Outside(file_.string()) + " (" + error +
               "); progress is not saved for now: the game goes on and tries again with the next write");
}

void Prefs::NoteSaved() {
    if (!unsavedReported_) return;
    unsavedReported_ = false;
    log::Info("prefs: " + log::Outside(file_.string()) + " is written again; the progress that waited is saved");
}

// One transaction with every pending write; true if they are all in the file now.
bool Prefs::SavePending() {
    if (pending_.empty()) return true;
    if (!db_ || writesHeld_) return false;
    std::string error;
    if (RunQuiet(kBegin, error)) {
        if (ApplyAll(pending_, error) && RunQuiet(kCommit, error)) {
            pending_.clear();
            NoteSaved();
            return true;
        }
        std::string rollbackError;
        if (!sqlite3_get_autocommit(db_)) RunQuiet(kRollback, rollbackError);
    }
    NoteUnsaved(error);
    return false;
}

void Prefs::Store(Write write) {
    if (!db_) return;
    // A copy or a store in memory in place of the file: every write is one the file lacks.
    if (fallback_ && batchDepth_ == 0) ++notInFile_;
    std::string error;
    if (batchDepth_ > 0) {
        if (!batchFailed_ && !Apply(write, error)) {
            batchFailed_ = true;
            NoteUnsaved(error);
        }
        batchOps_.push_back(std::move(write));
        return;
    }
    if (!pending_.empty()) {
        pending_.push_back(std::move(write));
        SavePending();
        return;
    }
    if (Apply(write, error)) return;
    pending_.push_back(std::move(write));
    NoteUnsaved(error);
}

void Prefs::SetInt(std::string_view key, int value) {
    Store({Write::What::Set, std::string(key), Entry::Kind::Int, std::int64_t{value}});
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    Store({Write::What::Set, std::string(key), Entry::Kind::String, std::string(value)});
}

void Prefs::SetFloat(std::string_view key, float value) {
    Store({Write::What::Set, std::string(key), Entry::Kind::Float, value});
}

void Prefs::DeleteKey(std::string_view key) { Store({Write::What::Delete, std::string(key), {}, {}}); }

void Prefs::DeleteAll() {
    // Older unsaved writes are overruled by this one.
    if (batchDepth_ == 0) pending_.clear();
    Store({Write::What::DeleteAll, {}, {}, {}});
}

void Prefs::Flush() {
    if (!db_ || !onDisk_ || batchDepth_ > 0) return;
    if (!SavePending()) return;
    // PASSIVE never waits for other connections; with only ours it completes, and it returns at
    // once when the log holds nothing new.
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_OK) {
        log::Error("prefs: cannot flush " + log::Outside(file_.string()) + " (" + sqlite3_errmsg(db_) + ")");
    }
}

bool Prefs::RunQuiet(Statement statement, std::string& error) { return StepDone(statements_[statement], error); }

bool Prefs::Run(Statement statement, const char* action) {
    std::string error;
    if (RunQuiet(statement, error)) return true;
    log::Error(std::string("prefs: cannot ") + action + " in " + log::Outside(file_.string()) + " (" + error + ")");
    return false;
}

void Prefs::Batch(const std::function<void()>& fn) {
    if (!db_) {
        fn();
        return;
    }
    const bool outermost = batchDepth_ == 0;
    const std::size_t mark = batchOps_.size();
    std::string error;
    if (outermost) {
        batchFailed_ = false;
        // Unsaved writes go first, in the same transaction as the batch.
        if (!RunQuiet(kBegin, error) || !ApplyAll(pending_, error)) {
            batchFailed_ = true;
            NoteUnsaved(error);
        }
    } else if (!batchFailed_ && !RunQuiet(kSavepoint, error)) {
        // A batch inside a failed batch opens no savepoint: the outermost rollback discards it all.
        batchFailed_ = true;
        NoteUnsaved(error);
    }
    ++batchDepth_;
    try {
        fn();
    } catch (...) {
        --batchDepth_;
        EndBatch(outermost, false, mark);
        throw;
    }
    --batchDepth_;
    EndBatch(outermost, true, mark);
}

void Prefs::EndBatch(bool outermost, bool keep, std::size_t mark) {
    std::string error;
    if (!keep) batchOps_.resize(mark);
    if (!outermost) {
        if (batchFailed_) return;
        // ROLLBACK TO undoes the savepoint's writes but leaves it open; RELEASE then closes it.
        if ((!keep && !RunQuiet(kRollbackTo, error)) || !RunQuiet(kRelease, error)) {
            batchFailed_ = true;
            NoteUnsaved(error);
        }
        return;
    }
    if (fallback_ && keep) notInFile_ += batchOps_.size();
    const bool failed = batchFailed_;
    batchFailed_ = false;
    if (keep && !failed && RunQuiet(kCommit, error)) {
        pending_.clear();
        batchOps_.clear();
        NoteSaved();
        return;
    }
    // A failed write may already have ended the transaction (SQLite rolls back on a full disk).
    std::string rollbackError;
    if (!sqlite3_get_autocommit(db_)) RunQuiet(kRollback, rollbackError);
    if (keep) {
        if (!failed) NoteUnsaved(error);
        pending_.insert(pending_.end(), std::make_move_iterator(batchOps_.begin()),
                        std::make_move_iterator(batchOps_.end()));
    }
    batchOps_.clear();
}

// [SECTION] Data folder

fs::path DefaultDataDir() {
    fs::path base;
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* user = getpwuid(getuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (home && *home) {
            base = fs::path(home) / ".local" / "share";
        } else {
            log::Warning("prefs: neither XDG_DATA_HOME nor HOME is set; keeping the data in the current folder");
            base = ".";
        }
    }
    fs::path dir = base / "hoist";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        log::Error("prefs: cannot create the data folder " + log::Outside(dir.string()) + " (" + ec.message() +
                   "); pass --data-dir with a writable folder");
    }
    return dir;
}

std::string DataDirProblem(const fs::path& dir) {
    if (dir.empty()) return "the data folder must be named (an empty name would mean the current folder)";
    std::error_code ec;
    const auto status = fs::status(dir, ec);
    if (fs::exists(status) && !fs::is_directory(status)) return dir.string() + " is not a folder";
    return {};
}

#ifdef __EMSCRIPTEN__
namespace {
// The browser build's file locks lock nothing. In a page the page holds the profile's lock (Web
// Locks) for its tab and says false here when another tab has it. Under Node the data folder is
// the machine's own: a lock file made with O_EXCL by Node itself (so that of two copies
// starting at once only one makes it) holds the running copy's process id and goes when the
// process exits; one whose process is gone was left by a crash and is taken over.
// 1: the profile is ours; 0: another copy has it; -1: no lock file can be made (played on).
int TakeBrowserBuildLock(const fs::path& dir) {
    return EM_ASM_INT(
        {
            if (typeof process !== 'object' || !process.versions || !process.versions.node)
                return Module.profileLockHeld === false ? 0 : 1;
            var fs = require('fs');
            var file = UTF8ToString($0);
            for (var attempt = 0; attempt < 2; attempt++) {
                try {
                    var fd = fs.openSync(file, 'wx');
                    fs.writeSync(fd, process.pid + '\n');
                    fs.closeSync(fd);
                    process.on('exit', function() {
                        try {
                            if (parseInt(fs.readFileSync(file, 'utf8'), 10) === process.pid) fs.unlinkSync(file);
                        } catch (e) {
                        }
                    });
                    return 1;
                } catch (e) {
                    if (e.code !== 'EEXIST') return -1;
                }
                var pid = NaN;
                try {
                    pid = parseInt(fs.readFileSync(file, 'utf8'), 10);
                } catch (e) {
                }
                if (pid > 0 && pid !== process.pid) {
                    try {
                        process.kill(pid, 0);
                        return 0;
                    } catch (e) {
                        if (e.code === 'EPERM') return 0;
                    }
                }
                try {
                    fs.unlinkSync(file);
                } catch (e) {
                }
            }
            return 0;
        },
        (dir / "hoist.lock").c_str());
}
}  // namespace
#endif

std::unique_ptr<DataDirLock> DataDirLock::Acquire(const fs::path& dir, bool& inUse, std::string& error) {
    inUse = false;
#ifdef __EMSCRIPTEN__
    const int taken = TakeBrowserBuildLock(dir);
    if (taken == 0) {
        inUse = true;
        return nullptr;
    }
    if (taken < 0) {
        error = "cannot make the lock file in the data folder " + dir.string();
        return nullptr;
    }
#endif
    // The folder itself is locked, so that a read-only folder can be locked too and no lock file
    // is ever left behind.
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the data folder " + log::Outside(dir.string()) + " (" + std::strerror(errno) + ")";
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        close(fd);
        if (code == EWOULDBLOCK) inUse = true;
        else error = "cannot lock the data folder " + log::Outside(dir.string()) + " (" + std::strerror(code) + ")";
        return nullptr;
    }
    return std::unique_ptr<DataDirLock>(new DataDirLock(fd));
}

std::string DataDirLock::InUseText(const fs::path& dir) {
    return "the profile in " + log::Outside(dir.string()) + " is in use by another running copy of the game; close it first";
}

DataDirLock::~DataDirLock() { close(fd_); }

}  // namespace hoist
