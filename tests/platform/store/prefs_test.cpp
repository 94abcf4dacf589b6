// Sections: [SECTION] Helpers, [SECTION] Keys and values, [SECTION] Batches,
//           [SECTION] Opening broken, locked and unwritable files, [SECTION] Killed writer,
//           [SECTION] Data folder.

#include "platform/store/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "tests/support/child_process.h"

namespace hoist {
namespace {

namespace fs = std::filesystem;

// [SECTION] Helpers

struct TempDir {
    fs::path path;
    // mkdtemp creates the folder and writes its unique name over the six X's, so it needs a
    // writable buffer; pattern.data() gives one. path is set only once the folder exists.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "hoist-prefs-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    // Owner permissions go back on first, because a folder without write permission would keep its
    // entries from being removed. Both calls take an error_code, so a failed clean-up cannot throw
    // out of the destructor.
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
};

class PrefsFile : public ::testing::Test {
protected:
    TempDir dir;
    // file is built from dir.path, so dir has to be declared before it. Stores opened in a test
    // body are closed before the fixture, and with it the folder, goes away.
    fs::path file = dir.path / "profile.db";
};

// path's += joins the text without a separator, which / would add: "profile.db" and "-wal" give
// "profile.db-wal", the name SQLite uses for the write-ahead log beside the database.
fs::path Suffixed(const fs::path& path, const std::string& suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so callers
// that must tell the two apart check that the file exists.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole content. The stream closes on return, so the bytes are in the file before the
// caller opens it as a database.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A second, independent connection to the file: what another process would find there now.
struct RawDb {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error and is not made, so the file must
    // exist first: tests either open a Prefs on it or write an empty file there.
    explicit RawDb(const fs::path& path) { sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr); }
    // sqlite3_close does nothing for a null handle, so a test may close the connection early and
    // set db to null.
    ~RawDb() { sqlite3_close(db); }
    // sqlite3_exec runs several statements separated by semicolons and stops at the first that
    // fails; the result is true only when all of them succeeded.
    bool Exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Returns the first column of the first row as text. No row and SQL that does not compile both
    // give nullopt, while a NULL value gives an empty string.
    std::optional<std::string> Text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::optional<std::string> result;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            result = text ? reinterpret_cast<const char*>(text) : "";
        }
        // The text pointer belongs to the statement, so finalizing has to wait until result holds
        // its own copy. Finalizing a null statement, as after a failed prepare, does nothing.
        sqlite3_finalize(statement);
        return result;
    }
    /// The committed value of `key`, if any ("key" is a plain ASCII test key).
    std::optional<std::string> Committed(const std::string& key) {
        // Reading through Text turns a stored integer into its decimal digits, so a value set as
        // 80 compares equal to "80". The key goes into the SQL unescaped, so it must not contain a
        // quote.
        return Text("SELECT value FROM prefs WHERE key = '" + key + "'");
    }
};

int ErrorLines(const LogCapture& capture) {
    int errors = 0;
    for (const LogLine& line : capture.Lines()) errors += line.level == LogLevel::Error;
    return errors;
}

// [SECTION] Keys and values

// Every key here is a different key: blanks, case, Unicode normalisation and embedded NULs count.
const std::string kDistinctKeys[] = {
    "HouseSortRealState",
    " HouseSortRealState",
    "HouseSortRealState ",
    " HouseSortRealState ",
    "housesortrealstate",
    "HouseLock 112",
    "HouseLock 11",
    "HouseLock 1 12",
    "HouseLock112",
    "金币",
    "Монеты",
    "\xC3\xA9",   // é precomposed
    "e\xCC\x81",  // e + combining acute
    "",
    std::string("a\0b", 3),
    std::string("a\0c", 3),
    "a",
    "'; DROP TABLE prefs; --",
};

TEST_F(PrefsFile, KeysAreByteExactAndSurviveReopen) {
    {
        Prefs prefs(file);
        // Key number i gets 1000 + i, so two keys that were treated as one would show up as a
        // wrong value as well as a wrong count.
        for (size_t i = 0; i < std::size(kDistinctKeys); ++i) prefs.SetInt(kDistinctKeys[i], 1000 + int(i));
        // The house code builds keys by concatenation; the result must be the same key as the literal.
        prefs.SetInt(std::string("HouseLock ") + std::to_string(1) + std::to_string(12), 77);
        // A default-constructed view has no data pointer at all; it is still the key "".
        prefs.SetInt(std::string_view(), 55);
    }
    Prefs prefs(file);
    // The two extra sets above must overwrite existing entries, not add new ones, so the count
    // stays that of the table.
    ASSERT_EQ(prefs.All().size(), std::size(kDistinctKeys));
    for (size_t i = 0; i < std::size(kDistinctKeys); ++i) {
        // "HouseLock 112" was first given 1005 by the loop and then 77 through the concatenated
        // key; the empty key was given 1013 and then 55. The others keep the loop's value.
        const int expected = kDistinctKeys[i] == "HouseLock 112" ? 77 : kDistinctKeys[i].empty() ? 55 : 1000 + int(i);
        EXPECT_EQ(prefs.GetInt(kDistinctKeys[i], -1), expected) << "key [" << kDistinctKeys[i] << "]";
    }
    EXPECT_FALSE(prefs.HasKey("HouseSortRealState  "));
    // Two bytes, an 'a' and a NUL. A lookup that stopped at the NUL would find the stored key "a",
    // and one that matched prefixes would find "a\0b".
    EXPECT_FALSE(prefs.HasKey(std::string("a\0", 2)));
}

TEST_F(PrefsFile, StringValuesRoundTripByteForByte) {
    // The value with NULs is built with an explicit length, since a plain literal would end at its
    // first byte. The long one, 200000 bytes, checks that size does not cut a value short.
    const std::string values[] = {
        "",
        "True/False/True",
        "7/120/3",
        "it's \"quoted\"",
        "'); DELETE FROM prefs; --",
        "数据有误",
        std::string("\0x\0", 3),
        std::string(200000, 'z'),
    };
    {
        Prefs prefs(file);
        for (size_t i = 0; i < std::size(values); ++i) prefs.SetString("v" + std::to_string(i), values[i]);
    }
    Prefs prefs(file);
    ASSERT_EQ(prefs.All().size(), std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) {
        // The default "absent" tells a lost entry from value 0, which is itself the empty string.
        EXPECT_EQ(prefs.GetString("v" + std::to_string(i), "absent"), values[i]) << "value " << i;
    }
}

TEST(PrefsDefaults, AbsentKeysAnswerTheDefault) {
    auto prefs = Prefs::InMemory();
    prefs->SetInt("gone", 5);
    prefs->SetString("gone too", "x");
    prefs->DeleteKey("gone");
    prefs->DeleteKey("gone too");
    // Deleting a key that was not set must be harmless, and it must leave the answers for the
    // other keys as they are.
    prefs->DeleteKey("never there");
    for (const char* key : {"missing", "gone", "gone too"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(prefs->HasKey(key));
        EXPECT_EQ(prefs->GetInt(key), 0);
        EXPECT_EQ(prefs->GetInt(key, -1), -1);
        EXPECT_EQ(prefs->GetInt(key, 10), 10);
        EXPECT_EQ(prefs->GetString(key), "");
        EXPECT_EQ(prefs->GetString(key, "False"), "False");
        EXPECT_EQ(prefs->GetFloat(key), 0.0f);
        EXPECT_EQ(prefs->GetFloat(key, 0.8f), 0.8f);
    }
}

// A key answers only the getter of the kind it was last set with; the other two give their default.
TEST(PrefsTypes, WrongKindReadsTheDefaultAndSettingAnotherKindReplaces) {
    enum class Kind { Int, Float, String };
    struct Case {
        const char* name;
        std::function<void(Prefs&)> set;
        Kind kind;
    };
    // All three cases store a five, as a number or as text, so a getter that converted between
    // kinds would return 5 and not the default that the checks expect.
    const Case cases[] = {
        {"int", [](Prefs& p) { p.SetInt("k", 5); }, Kind::Int},
        {"float", [](Prefs& p) { p.SetFloat("k", 5.0f); }, Kind::Float},
        {"string", [](Prefs& p) { p.SetString("k", "5"); }, Kind::String},
    };
    auto prefs = Prefs::InMemory();
    // Each case overwrites the previous one's kind, so every replacement pair is exercised.
    for (int round = 0; round < 2; ++round) {
        // The store is not cleared between cases, so the kinds follow each other as int, float,
        // string, int, float, string. The second round is what adds the step from string back to
        // int.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            c.set(*prefs);
            EXPECT_TRUE(prefs->HasKey("k"));
            EXPECT_EQ(prefs->GetInt("k", -1), c.kind == Kind::Int ? 5 : -1);
            EXPECT_EQ(prefs->GetFloat("k", -1.0f), c.kind == Kind::Float ? 5.0f : -1.0f);
            EXPECT_EQ(prefs->GetString("k", "default"), c.kind == Kind::String ? "5" : "default");
            // One entry means the new kind took the old one's place; an entry kept beside it under
            // the same key would make two.
            ASSERT_EQ(prefs->All().size(), 1u);
            // Kind here is a local enum, so the two are compared by number. Its enumerators must
            // stay in the same order as those of Prefs::Entry::Kind.
            EXPECT_EQ(static_cast<int>(prefs->All()[0].kind), static_cast<int>(c.kind));
        }
    }
}

TEST_F(PrefsFile, EveryKindSurvivesReopenAndDumpsSorted) {
    {
        Prefs prefs(file);
        prefs.SetInt("min", INT_MIN);
        prefs.SetInt("max", INT_MAX);
        prefs.SetFloat("tenth", 0.1f);
        // Negative zero compares equal to zero, so a lost sign shows only in the bits or in the
        // dumped text; both are checked below.
        prefs.SetFloat("negzero", -0.0f);
        prefs.SetFloat("inf", -std::numeric_limits<float>::infinity());
        prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        prefs.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        prefs.SetString("Skins", "True/False");
        prefs.SetString(" lead", "blank first");
    }
    LogCapture capture;
    Prefs prefs(file);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(capture.Lines().empty()) << capture.Lines().front().text;
    EXPECT_TRUE(prefs.OnDisk());
    EXPECT_EQ(prefs.File(), file);
    EXPECT_EQ(prefs.GetInt("min"), INT_MIN);
    EXPECT_EQ(prefs.GetInt("max"), INT_MAX);
    // Comparing bits demands the very same float back: a value that was rounded on its way through
    // the file would differ in its last bits.
    EXPECT_EQ(std::bit_cast<uint32_t>(prefs.GetFloat("tenth")), std::bit_cast<uint32_t>(0.1f));
    EXPECT_EQ(std::bit_cast<uint32_t>(prefs.GetFloat("negzero", 1)), std::bit_cast<uint32_t>(-0.0f));
    EXPECT_EQ(prefs.GetFloat("inf"), -std::numeric_limits<float>::infinity());
    // NaN is not equal to itself, so EXPECT_EQ would fail even on a correct round trip.
    EXPECT_TRUE(std::isnan(prefs.GetFloat("nan")));
    EXPECT_EQ(prefs.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());

    using K = Prefs::Entry::Kind;
    struct Expected {
        const char* key;
        K kind;
        const char* text;
    };
    // Byte order: blank, then upper case, then lower case.
    const Expected expected[] = {
        {" lead", K::String, "blank first"}, {"Skins", K::String, "True/False"}, {"inf", K::Float, "-inf"},
        {"max", K::Int, "2147483647"},       {"min", K::Int, "-2147483648"},    {"nan", K::Float, "nan"},
        {"negzero", K::Float, "-0"},         {"tenth", K::Float, "0.1"},        {"tiny", K::Float, "1e-45"},
    };
    const std::vector<Prefs::Entry> all = prefs.All();
    // ASSERT stops the test on a wrong count, because the loop below indexes expected by the size
    // of all.
    ASSERT_EQ(all.size(), std::size(expected));
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].key, expected[i].key);
        EXPECT_EQ(all[i].kind, expected[i].kind) << all[i].key;
        EXPECT_EQ(all[i].text, expected[i].text) << all[i].key;
    }
}

TEST_F(PrefsFile, DeleteAllEmptiesTheFileForGood) {
    {
        Prefs prefs(file);
        prefs.SetInt("CoinAllNum", 500);
        prefs.SetString("Skin_1", "True");
        prefs.SetFloat("volume", 0.5f);
        prefs.DeleteAll();
        EXPECT_FALSE(prefs.HasKey("CoinAllNum"));
        // The checks before the next SetInt see the emptied store itself; the reopen further down
        // shows that the old entries do not come back from the file.
        EXPECT_TRUE(prefs.All().empty());
        prefs.SetInt("LevelID", 1);  // the store stays usable
    }
    Prefs prefs(file);
    ASSERT_EQ(prefs.All().size(), 1u);
    EXPECT_EQ(prefs.GetInt("LevelID"), 1);
}

TEST_F(PrefsFile, FlushPutsCommittedWritesIntoTheMainFile) {
    Prefs prefs(file);
    prefs.SetInt("CoinAllNum", 42);
    prefs.Flush();
    // The main file alone, without its write-ahead log, is what survives a power cut.
    const fs::path copy = dir.path / "copy.db";
    // Only the main file is copied while prefs is still open. Had Flush left the write in the log,
    // the copy would lack it and the read below would give -1.
    fs::copy_file(file, copy);
    Prefs copied(copy);
    EXPECT_EQ(copied.GetInt("CoinAllNum", -1), 42);
}

// [SECTION] Batches

TEST_F(PrefsFile, BatchCommitsTogetherOnlyWhenItReturns) {
    {
        Prefs prefs(file);
        // The second connection is opened after the store because it does not create files. It
        // sees committed data only, which makes it the witness for when a batch is published.
        RawDb other(file);
        prefs.Batch([&] {
            prefs.SetInt("CoinAllNum", 80);
            prefs.SetString("Skin_3", "True");
            prefs.SetInt("SelectSkin", 3);
            EXPECT_EQ(prefs.GetInt("CoinAllNum"), 80);  // reads inside see the batch
            EXPECT_FALSE(other.Committed("CoinAllNum")) << "a write inside a batch was committed early";
        });
        // The same query that found nothing inside the batch finds the value as soon as Batch has
        // returned, with prefs still open and no Flush called.
        EXPECT_EQ(other.Committed("CoinAllNum"), "80");
    }
    Prefs prefs(file);
    EXPECT_EQ(prefs.GetInt("CoinAllNum"), 80);
    EXPECT_EQ(prefs.GetString("Skin_3"), "True");
    EXPECT_EQ(prefs.GetInt("SelectSkin"), 3);
}

TEST_F(PrefsFile, BatchThatThrowsKeepsNothingAndRethrows) {
    {
        Prefs prefs(file);
        prefs.SetInt("CoinAllNum", 100);
        prefs.SetString("Skin_1", "True");
        try {
            prefs.Batch([&] {
                prefs.SetInt("CoinAllNum", 50);
                prefs.SetString("Skin_3", "True");
                prefs.DeleteKey("Skin_1");
                // This changes the key's kind as well as its value. Undoing the batch must bring
                // back both: if the entry stayed a float, GetInt below would answer 0 instead of
                // 100.
                prefs.SetFloat("CoinAllNum", 1.5f);
                throw std::runtime_error("purchase failed");
            });
            // Reached only if Batch swallowed the exception. Without this line the test would pass
            // over that case in silence.
            ADD_FAILURE() << "the exception did not propagate";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "purchase failed");
        }
        // These reads come from the same open store, so they check its own view after the failure;
        // the reopen at the end checks the file.
        EXPECT_EQ(prefs.GetInt("CoinAllNum"), 100);
        EXPECT_FALSE(prefs.HasKey("Skin_3"));
        EXPECT_EQ(prefs.GetString("Skin_1"), "True");

        // The store left the transaction: a later plain write commits on its own.
        prefs.SetInt("LevelID", 2);
        EXPECT_EQ(RawDb(file).Committed("LevelID"), "2");

        // A DeleteAll inside a failed batch is undone too.
        EXPECT_THROW(prefs.Batch([&] {
            prefs.DeleteAll();
            // An int is not derived from std::exception, so this holds Batch to undoing its writes
            // and rethrowing for any thrown type.
            throw 7;
        }),
                     int);
        // The three are CoinAllNum, Skin_1 and LevelID, all set outside the failed batches.
        EXPECT_EQ(prefs.All().size(), 3u);
    }
    Prefs prefs(file);
    EXPECT_EQ(prefs.GetInt("CoinAllNum"), 100);
    EXPECT_FALSE(prefs.HasKey("Skin_3"));
    EXPECT_EQ(prefs.GetInt("LevelID"), 2);
}

TEST_F(PrefsFile, NestedBatchesJoinTheOutermost) {
    struct Case {
        const char* name;
        std::function<void(Prefs&)> run;
        // The keys expected after a reopen, in the sorted order in which All() lists them, since
        // the two vectors are compared as they stand.
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"inner and outer succeed",
         [](Prefs& p) {
             p.Batch([&] {
                 p.SetInt("a", 1);
                 p.Batch([&] { p.SetInt("b", 1); });
                 p.SetInt("c", 1);
             });
         },
         {"a", "b", "c"}},
        {"inner throws, outer catches and goes on",
         [](Prefs& p) {
             p.Batch([&] {
                 p.SetInt("a", 1);
                 try {
                     p.Batch([&] {
                         p.SetInt("b", 1);
                         // The inner batch undoes a write of the outer one. When it throws, "b"
                         // must go and "a" must come back, while the outer batch stays open and
                         // can still take "c".
                         p.DeleteKey("a");
                         throw std::runtime_error("inner");
                     });
                 } catch (const std::runtime_error&) {
                 }
                 p.SetInt("c", 1);
             });
         },
         {"a", "c"}},
        {"inner succeeds, outer throws",
         [](Prefs& p) {
             try {
                 p.Batch([&] {
                     p.SetInt("a", 1);
                     p.Batch([&] { p.SetInt("b", 1); });
                     // The inner batch has returned by now, but that did not commit it: its write
                     // belongs to the outer batch and is dropped with it.
                     throw std::runtime_error("outer");
                 });
             } catch (const std::runtime_error&) {
             }
         },
         {}},
        {"three deep, the middle one throws",
         [](Prefs& p) {
             p.Batch([&] {
                 p.SetInt("a", 1);
                 try {
                     p.Batch([&] {
                         // This innermost batch succeeds, yet "b" is lost because the middle batch
                         // around it throws. "a", written before the middle batch, and "c", from a
                         // later one, are kept.
                         p.Batch([&] { p.SetInt("b", 1); });
                         throw std::runtime_error("middle");
                     });
                 } catch (const std::runtime_error&) {
                 }
                 p.Batch([&] { p.SetInt("c", 1); });
             });
         },
         {"a", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Each case starts without the file, so keys kept by the case before cannot count here.
        // The earlier store was closed when its loop pass ended.
        fs::remove(file, ec);
        {
            LogCapture capture;
            Prefs prefs(file);
            c.run(prefs);
            // Undoing a batch because its body threw is normal work and must not be logged as an
            // error.
            EXPECT_EQ(ErrorLines(capture), 0);
        }
        Prefs prefs(file);
        std::vector<std::string> kept;
        for (const Prefs::Entry& entry : prefs.All()) kept.push_back(entry.key);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(PrefsFile, InnerBatchIsNotCommittedBeforeTheOuterReturns) {
    Prefs prefs(file);
    RawDb other(file);
    prefs.Batch([&] {
        prefs.Batch([&] { prefs.SetInt("inner", 1); });
        EXPECT_FALSE(other.Committed("inner"));
        prefs.Flush();  // must not publish the open batch either
        EXPECT_FALSE(other.Committed("inner"));
    });
    EXPECT_EQ(other.Committed("inner"), "1");
}

// [SECTION] Opening broken, locked and unwritable files

TEST_F(PrefsFile, ADamagedFileIsMovedAsideAndTheGameStartsEmpty) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> breakFile;
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const fs::path& f) {
             std::string garbage;
             // The number varies the text in a fixed way, the same in each run: i = 0 gives 0, i =
             // 1 gives 7919 % 256 = 239, i = 2 gives 222. The result does not begin with SQLite's
             // header.
             for (int i = 0; i < 300; ++i) garbage += "not a database " + std::to_string(i * 7919 % 256);
             WriteBytes(f, garbage);
         }},
        {"a damaged page behind a good header",
         [](const fs::path& f) {
             {
                 Prefs prefs(f);
                 for (int i = 0; i < 50; ++i) prefs.SetString("key" + std::to_string(i), std::string(40, 'v'));
             }
             std::string bytes = ReadBytes(f);
             // An ASSERT in a lambda leaves only the lambda. It guards the fill below, which
             // writes up to byte 8192 and would run past the end of a shorter file.
             ASSERT_GE(bytes.size(), 8192u);
             // The first 4096 bytes, which hold the database header, stay intact. The file
             // therefore still looks like a database, and the damage shows only when the content
             // behind the header is read.
             std::fill(bytes.begin() + 4096, bytes.begin() + 8192, '\x5A');
             WriteBytes(f, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the folder also removes the ".broken-1" of the case before, so the numbering
        // starts at 1 again.
        for (const fs::path& p : fs::directory_iterator(dir.path)) fs::remove_all(p);
        c.breakFile(file);
        const std::string before = ReadBytes(file);
        // The log must move together with its database. Left under its old name it would lie
        // beside the new, empty file, where SQLite looks for that file's own log.
        WriteBytes(Suffixed(file, "-wal"), "stale log of the broken file");
        const fs::path aside = Suffixed(file, ".broken-1");

        {
            LogCapture capture;
            Prefs prefs(file);
            // ASSERT, because the next line takes the first captured line and needs one to be
            // there.
            ASSERT_EQ(ErrorLines(capture), 1);
            const std::string& line = capture.Lines().front().text;
            EXPECT_NE(line.find(file.string()), std::string::npos) << line;
            EXPECT_NE(line.find(aside.string()), std::string::npos) << line;
            EXPECT_TRUE(prefs.OnDisk());
            EXPECT_TRUE(prefs.All().empty());
            prefs.SetInt("LevelID", 1);
            // The new file really takes writes: the store is not running in memory, so nothing
            // counts as unsaved.
            EXPECT_EQ(prefs.Unsaved(), 0u);
        }
        EXPECT_EQ(ReadBytes(aside), before) << "the broken file must be kept as it was";
        EXPECT_EQ(ReadBytes(Suffixed(aside, "-wal")), "stale log of the broken file");

        LogCapture capture;
        Prefs prefs(file);
        EXPECT_EQ(ErrorLines(capture), 0);
        EXPECT_EQ(prefs.GetInt("LevelID"), 1);
        EXPECT_EQ(prefs.All().size(), 1u);
    }
}

// Files SQLite reads without complaint, but that this game may not or cannot write: each is left
// exactly as it is, its profile (when it can be read) plays from a copy, the log says so once, and
// every write of the run counts as unsaved.
TEST_F(PrefsFile, AFileThatIsNotDamagedIsNeverMovedOrChanged) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> setUp;
        int coins;         // what the copy reads for "CoinAllNum": -1 when nothing can be read
        const char* says;  // a piece of the one error line
    };
    const Case cases[] = {
        {"a prefs table of another shape",
         [](const fs::path& f) {
             // An empty file is written first because RawDb does not create one; SQLite accepts a
             // file of zero bytes as an empty database.
             WriteBytes(f, "");
             RawDb raw(f);
             ASSERT_TRUE(raw.Exec("CREATE TABLE prefs(k TEXT, v TEXT); INSERT INTO prefs VALUES('CoinAllNum', '9')"));
         },
         -1, "the file is left as it is"},
        {"a profile of a newer game",
         [](const fs::path& f) {
             { Prefs(f).SetInt("CoinAllNum", 9); }
             // user_version is a number SQLite keeps in the database header for the application's
             // use. The temporary connection closes at the end of the statement, before the store
             // opens the file.
             ASSERT_TRUE(RawDb(f).Exec("PRAGMA user_version = 99"));
         },
         9, "written by a newer version of the game (profile format 99"},
        {"a folder where the write-ahead log goes",
         [](const fs::path& f) {
             { Prefs(f).SetInt("CoinAllNum", 9); }
             // A folder under this name keeps SQLite from opening its log there, although the
             // database file itself is sound.
             fs::create_directory(Suffixed(f, "-wal"));
         },
         9, "the file is left as it is"},
        {"a symbolic link to another program's database",
         [](const fs::path& f) {
             const fs::path other = f.parent_path() / "other.sqlite";
             WriteBytes(other, "");
             // This database can be read but has no prefs table, so the case expects 0: a copy
             // exists, yet it holds no coins.
             ASSERT_TRUE(RawDb(other).Exec("CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('keep me')"));
             fs::create_symlink(other, f);
         },
         0, "is a symbolic link (to "},
        {"a symbolic link to a profile elsewhere",
         [](const fs::path& f) {
             const fs::path elsewhere = f.parent_path() / "elsewhere.sqlite";
             { Prefs(elsewhere).SetInt("CoinAllNum", 9); }
             fs::create_symlink(elsewhere, f);
         },
         9, "is a symbolic link (to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& p : fs::directory_iterator(dir.path)) fs::remove_all(p);
        c.setUp(file);
        // The bytes of every file there (through the link, too).
        auto snapshot = [&] {
            std::map<std::string, std::string> files;
            // is_regular_file and ReadBytes follow links, so a link is recorded with its target's
            // bytes. The map sorts by name, as a directory is listed in no fixed order.
            for (const fs::path& p : fs::directory_iterator(dir.path))
                files[p.filename().string()] = fs::is_regular_file(p) ? ReadBytes(p) : "(folder)";
            return files;
        };
        const auto before = snapshot();
        {
            LogCapture capture;
            Prefs prefs(file);
            EXPECT_EQ(ErrorLines(capture), 1);
            EXPECT_TRUE(capture.Contains(LogLevel::Error, c.says)) << capture.Lines().front().text;
            EXPECT_TRUE(capture.Contains(LogLevel::Error, "progress will not be saved this run"));
            EXPECT_FALSE(prefs.OnDisk());
            EXPECT_EQ(prefs.ReadOnlyCopy(), c.coins >= 0);
            // 9 expects 9. Both 0 (a copy without the key) and -1 (no copy) expect the default,
            // -1; the line above tells these two apart.
            EXPECT_EQ(prefs.GetInt("CoinAllNum", -1), c.coins >= 0 && c.coins != 0 ? c.coins : -1);
            prefs.SetInt("CoinAllNum", 500);
            prefs.Batch([&] {
                prefs.SetInt("CoinAllNum", 400);
                prefs.SetString("Skin_3", "True");
            });
            EXPECT_EQ(prefs.GetInt("CoinAllNum"), 400);
            // Writes are counted, not keys or commits: one plain SetInt and two sets in the batch
            // make 3, although CoinAllNum is written twice.
            EXPECT_EQ(prefs.Unsaved(), 3u);
            prefs.Flush();
            EXPECT_EQ(prefs.Finish(), 3u);
            EXPECT_EQ(ErrorLines(capture), 1) << "said once";
        }
        const auto after = snapshot();
        for (const auto& [name, bytes] : before) {
            auto it = after.find(name);
            EXPECT_TRUE(it != after.end() && it->second == bytes) << name << " was changed, moved or removed";
        }
        // SQLite may leave an empty log and its index beside a write-ahead-log file it read.
        for (const auto& [name, bytes] : after)
            EXPECT_TRUE(before.count(name) || (name.size() > 4 && name.substr(name.size() - 4) == "-shm") ||
                        (name.size() > 4 && name.substr(name.size() - 4) == "-wal" && bytes.empty()))
                << name << " was made";
    }
}

TEST_F(PrefsFile, BrokenCopiesAreNumberedAndNeverOverwritten) {
    // With number 1 taken, the damaged file has to go to ".broken-2", and the content of the first
    // copy must stay as it is.
    WriteBytes(Suffixed(file, ".broken-1"), "first");
    WriteBytes(file, "second garbage, long enough to not look like an empty database........");
    {
        LogCapture capture;
        Prefs prefs(file);
        EXPECT_TRUE(capture.Contains(LogLevel::Error, Suffixed(file, ".broken-2").string()));
    }
    EXPECT_EQ(ReadBytes(Suffixed(file, ".broken-1")), "first");
    EXPECT_EQ(ReadBytes(Suffixed(file, ".broken-2")), "second garbage, long enough to not look like an empty database........");
}

TEST_F(PrefsFile, FileLockedByAnotherWriterIsLeftAlone) {
    { Prefs prefs(file); prefs.SetInt("CoinAllNum", 300); }
    RawDb other(file);
    // A rollback-journal connection in exclusive mode keeps its lock until it closes.
    ASSERT_TRUE(other.Exec("PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"));
    {
        LogCapture capture;
        Prefs prefs(file);
        EXPECT_TRUE(capture.Contains(LogLevel::Error, file.string()));
        EXPECT_FALSE(prefs.OnDisk());
        EXPECT_EQ(prefs.GetInt("CoinAllNum"), 300) << "the stored profile plays, read as it stands";
        prefs.SetInt("CoinAllNum", 1);  // goes to memory only
        EXPECT_EQ(prefs.Unsaved(), 1u);
    }
    // A lock held by someone else is not damage, so the file must not be moved aside.
    EXPECT_FALSE(fs::exists(Suffixed(file, ".broken-1")));
    other.Exec("COMMIT; PRAGMA locking_mode=NORMAL;");
    sqlite3_close(other.db);
    // Clearing the handle keeps RawDb's destructor from closing it a second time. The connection
    // has to be gone before the store below can open the file normally.
    other.db = nullptr;
    Prefs prefs(file);
    EXPECT_EQ(prefs.GetInt("CoinAllNum"), 300);
}

TEST_F(PrefsFile, TooFewFileDescriptorsLeaveTheFileAsItIs) {
    { Prefs prefs(file); prefs.SetInt("CoinAllNum", 300); }
    const std::string before = ReadBytes(file);
    test::Child child;
    // The descriptors are used up in a forked child, so the test process keeps its own and can go
    // on to open files.
    child.pid = fork();
    if (child.pid == 0) {
        // Every descriptor but one taken: the file opens, its write-ahead log cannot.
        std::vector<int> taken;
        // dup returns a new descriptor until the process reaches its limit and then gives -1,
        // which ends the loop.
        for (int fd; (fd = dup(0)) >= 0;) taken.push_back(fd);
        if (taken.empty()) _exit(9);
        close(taken.back());
        log::SetStderrEnabled(false);
        Prefs prefs(file);
        if (prefs.OnDisk()) _exit(2);
        prefs.SetInt("CoinAllNum", 1);
        // The exit code carries the result: 0 is good, 2 means the store claimed to be on disk, 3
        // a wrong unsaved count, 9 that no descriptor could be taken. _exit skips the destructors
        // and the test framework's exit work.
        _exit(prefs.Unsaved() == 1 ? 0 : 3);
    }
    waitpid(child.pid, &child.status, 0);
    // waitpid has already collected this child, so its number is dropped; the system may give it
    // to another process.
    child.pid = -1;
    ASSERT_TRUE(WIFEXITED(child.status));
    EXPECT_EQ(WEXITSTATUS(child.status), 0);
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_FALSE(fs::exists(Suffixed(file, ".broken-1")));
    EXPECT_EQ(Prefs(file).GetInt("CoinAllNum"), 300);
}

TEST_F(PrefsFile, UnwritableLocationRunsInMemoryWithAnError) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& dir)> place;
        bool needsPermissions;
    };
    const Case cases[] = {
        {"under a regular file",
         [](const fs::path& d) {
             // "plain" is a file, so no path below it can exist or be created, whatever the user's
             // permissions.
             WriteBytes(d / "plain", "x");
             return d / "plain" / "x.db";
         },
         false},
        {"in a read-only folder",
         [](const fs::path& d) {
             fs::create_directory(d / "locked");
             // Read and execute allow listing and entering the folder, but without write
             // permission no file can be made in it.
             fs::permissions(d / "locked", fs::perms::owner_read | fs::perms::owner_exec);
             return d / "locked" / "x.db";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && geteuid() == 0) continue;  // root writes anywhere
        const fs::path target = c.place(dir.path);
        LogCapture capture;
        Prefs prefs(target);
        EXPECT_TRUE(capture.Contains(LogLevel::Error, target.string()));
        EXPECT_FALSE(prefs.OnDisk());
        // File() still names the path that was asked for, even though the store runs in memory.
        EXPECT_EQ(prefs.File(), target);
        prefs.SetInt("CoinAllNum", 20);
        prefs.Batch([&] { prefs.SetString("Skin_2", "True"); });
        prefs.Flush();
        EXPECT_EQ(prefs.GetInt("CoinAllNum"), 20);
        EXPECT_EQ(prefs.GetString("Skin_2"), "True");
        EXPECT_EQ(prefs.Unsaved(), 2u) << "neither write is in a file";
        std::error_code ec;
        EXPECT_FALSE(fs::exists(target, ec));
    }
}

// [SECTION] Killed writer

using test::Child;
using test::ForkReporting;

// The child writes as fast as it can and reports each write that has returned; it is killed at
// an arbitrary point in its burst. Every reported write must be in the file, the writes that made
// it must be a prefix (no holes, no half batches), and the file must open cleanly.
TEST_F(PrefsFile, KilledWriterLosesNoAcknowledgedWrite) {
    struct Case {
        const char* name;
        bool batched;  // each step writes two keys in one Batch
        int killAfter;  // acknowledgements read before the kill
    };
    const Case cases[] = {
        {"single writes, early kill", false, 1},
        {"single writes", false, 200},
        {"single writes, late kill", false, 1500},
        {"batches", true, 200},
        {"batches, late kill", true, 900},
    };
    // All rounds share one file: each round starts from the file the previous kill left behind.
    for (int round = 0; round < int(std::size(cases)); ++round) {
        const Case& c = cases[round];
        SCOPED_TRACE(c.name);
        // The rounds share one file, so each marks its keys, such as "r2_17", and can be counted
        // apart from the keys of earlier rounds.
        const std::string prefix = "r" + std::to_string(round) + "_";
        Child child;
        int reportFd = -1;
        ASSERT_TRUE(ForkReporting(child, reportFd, [&](int fd) {
            // The child only opens the store, writes and reports; _exit skips every exit handler.
            Prefs prefs(file);
            if (!prefs.OnDisk()) _exit(2);
            // The limit is far above the highest killAfter, so the kill is meant to come first.
            // Exit codes tell the other endings apart: 2 not on disk, 3 a failed report, 4 the
            // loop ran out.
            for (int i = 0; i < 1000000; ++i) {
                const std::string key = prefix + std::to_string(i);
                if (c.batched) {
                    prefs.Batch([&] {
                        prefs.SetInt(key + "a", i);
                        prefs.SetInt(key + "b", i);
                    });
                } else {
                    prefs.SetInt(key, i);
                }
                // The report goes out only after the write has returned, so having read i proves
                // that step i was acknowledged. An int is small enough for a pipe to take in one
                // piece.
                if (write(fd, &i, sizeof i) != sizeof i) _exit(3);
            }
            _exit(4);
        }));
        int acknowledged = 0;
        int index = 0;
        // Stops at the wanted count, or at a short read when the child has ended early; the checks
        // after the kill catch the second case.
        while (acknowledged < c.killAfter && read(reportFd, &index, sizeof index) == sizeof index) {
            // Reports come in order from 0, so the number of reports read so far is also the index
            // expected next.
            ASSERT_EQ(index, acknowledged);
            ++acknowledged;
        }
        // The child must be gone before the store is opened here, or it could still write to the
        // file and hold its locks.
        child.KillAndReap();
        // Reports written before the kill are acknowledgements too.
        while (read(reportFd, &index, sizeof index) == sizeof index) ++acknowledged;
        close(reportFd);
        ASSERT_TRUE(WIFSIGNALED(child.status)) << "the writer ended by itself, code " << WEXITSTATUS(child.status);
        ASSERT_GE(acknowledged, c.killAfter);

        LogCapture capture;
        Prefs prefs(file);
        EXPECT_TRUE(capture.Lines().empty()) << capture.Lines().front().text;
        ASSERT_TRUE(prefs.OnDisk());
        EXPECT_FALSE(fs::exists(Suffixed(file, ".broken-1")));
        int stored = 0;
        // Walks up from step 0 to the first missing one, so stored is the length of the unbroken
        // run of steps.
        for (int i = 0;; ++i) {
            const std::string key = prefix + std::to_string(i);
            const bool present = c.batched ? prefs.HasKey(key + "a") : prefs.HasKey(key);
            if (c.batched) {
                ASSERT_EQ(prefs.HasKey(key + "b"), present) << "half a batch survived at " << i;
            }
            if (!present) break;
            EXPECT_EQ(prefs.GetInt(c.batched ? key + "b" : key, -1), i);
            ++stored;
        }
        // At most the one write in flight when the kill came may be there without its report.
        EXPECT_GE(stored, acknowledged);
        // With 200 reports, steps 0 to 199 must be there. Step 200 may have been committed just
        // before the kill cut off its report, so 201 is allowed and 202 is not.
        EXPECT_LE(stored, acknowledged + 1);
        const size_t perStep = c.batched ? 2 : 1;
        size_t ofRound = 0;
        // Counts the round's keys without regard to order. If step 5 were missing and step 6
        // present, stored would be 5 but this count, for single writes, at least 6.
        for (const Prefs::Entry& e : prefs.All()) ofRound += e.key.rfind(prefix, 0) == 0;
        EXPECT_EQ(ofRound, size_t(stored) * perStep) << "writes after a hole";
        EXPECT_EQ(RawDb(file).Text("PRAGMA integrity_check"), "ok");
    }
}

// [SECTION] Data folder

TEST(PrefsDataDir, FollowsXdgThenHome) {
    struct Env {
        const char* name;
        // nullopt stands for a variable that was not set, which differs from one set to an empty
        // string, so the destructor can restore either state.
        std::optional<std::string> saved;
        explicit Env(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) saved = v;
        }
        ~Env() { saved ? setenv(name, saved->c_str(), 1) : unsetenv(name); }
        void Set(const std::optional<std::string>& v) { v ? setenv(name, v->c_str(), 1) : unsetenv(name); }
    };
    Env xdg("XDG_DATA_HOME");
    Env home("HOME");
    TempDir dir;
    const std::string root = dir.path.string();
    // A relative XDG_DATA_HOME taken by mistake would land in the working folder: make that ours.
    struct WorkingDir {
        fs::path saved = fs::current_path();
        // saved is initialised before this body runs, so it holds the folder from before the
        // change.
        explicit WorkingDir(const fs::path& to) { fs::current_path(to); }
        // workingDir is declared after dir and so destroyed first: the process leaves the
        // temporary folder before that is removed.
        ~WorkingDir() { fs::current_path(saved); }
    } workingDir(dir.path);
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        std::string expected;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME wins", root + "/xdg", root + "/xdg/hoist"},
        {"no XDG_DATA_HOME", std::nullopt, root + "/home/.local/share/hoist"},
        {"empty XDG_DATA_HOME", std::string(), root + "/home/.local/share/hoist"},
        {"relative XDG_DATA_HOME is ignored", std::string("relative/data"), root + "/home/.local/share/hoist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xdg.Set(c.xdg);
        home.Set(root + "/home");
        LogCapture capture;
        const fs::path result = DefaultDataDir();
        EXPECT_EQ(result, fs::path(c.expected));
        // Nothing in the test makes these folders, so the first case for each path shows that the
        // call itself creates it, parents included.
        EXPECT_TRUE(fs::is_directory(result));
        EXPECT_TRUE(capture.Lines().empty());
    }
    // The process is working in dir.path, so a relative value taken as it stands would have left
    // its folder here.
    EXPECT_FALSE(fs::exists(dir.path / "relative"));
}

}  // namespace
}  // namespace hoist
