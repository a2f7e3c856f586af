// The record store against real database files: the layout players' files have (checked
// and made with plain SQL, not through the store), the main paths across a restart, and
// the mends: root and record rows kept apart, whole-store deletes, transactions, refused
// indexes and file names, and stores bound to the file they were opened from.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "classes/engine/api/Rms.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/platform/foundation/HostileFiles.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

using platform::Bytes;

// One row of the rms table as plain SQL reads it. The defaulted == lets a whole table be compared
// to an expected vector in one EXPECT_EQ.
struct Row {
    std::string name;
    int64_t isRoot;
    Bytes data;
    bool operator==(const Row&) const = default;
};

// Lets gtest print rows in failure messages, with bytes as decimal numbers. A fresh root row
// prints as {save, 1, 48}.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    out << "{" << row.name << ", " << row.isRoot << ",";
    for (uint8_t b : row.data)
        out << " " << int(b);
    return out << "}";
}

// Plain SQL on a database file, outside the record store.
class RawDatabase {
  public:
    // sqlite3_open creates a missing file. A failed open only records a test failure, so later
    // calls still run on whatever handle came back.
    explicit RawDatabase(const std::filesystem::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open " << file;
    }
    ~RawDatabase() { sqlite3_close(db_); }

    // A failing statement is reported with its SQL and SQLite's message. The message buffer
    // belongs to SQLite and is freed here.
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
            sqlite3_free(error);
        }
    }
    // Writes a row the way an older file would hold it, with every value bound. SQLITE_TRANSIENT
    // makes SQLite copy the text and blob before the call returns.
    void insert(const std::string& name, int isRoot, const Bytes& data) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO rms (rms_name, is_root, byte_data) VALUES (?, ?, ?)", -1, &st,
                           nullptr);
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, isRoot);
        sqlite3_bind_blob(st, 3, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    // Every row, in pk order.
    std::vector<Row> rows() {
        std::vector<Row> out;
        sqlite3_stmt* st = nullptr;
        // Ordering by pk keeps rows in insertion order, so expected vectors list new rows last.
        // That is why hero_2_dat comes after other in the older-file test.
        sqlite3_prepare_v2(db_, "SELECT rms_name, is_root, byte_data FROM rms ORDER BY pk", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // SQLite gives a null pointer for a zero-length blob, so an empty record reads back as
            // empty Bytes rather than failing.
            const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(st, 2));
            const int size = sqlite3_column_bytes(st, 2);
            out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                           sqlite3_column_int64(st, 1), blob ? Bytes(blob, blob + size) : Bytes()});
        }
        sqlite3_finalize(st);
        return out;
    }
    // Builds one "name type" entry per column, with " pk" on the primary key, each ended by ";". A
    // new store gives "pk INTEGER pk;rms_name TEXT;is_root INTEGER;byte_data BLOB;".
    std::string schema() {
        std::string out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT name, type, pk FROM pragma_table_info('rms') ORDER BY cid", -1, &st,
                           nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " " +
                   reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) +
                   (sqlite3_column_int(st, 2) ? " pk" : "") + ";";
        }
        sqlite3_finalize(st);
        return out;
    }

  private:
    sqlite3* db_ = nullptr;
};

// The root row's bytes for a store with no records. In the tests, map byte i is 1 when record i is
// present, for i from 1; byte 0 keeps this lead value.
const Bytes kNewMap{0x30};

class RmsTest : public ::testing::Test {
  protected:
    // Puts Documents under a temporary home and closes any shared handle, so each test starts on
    // an empty directory with the default file name.
    void SetUp() override {
        platform::UserDefaults::setStandardHome(home_.path());
        Rms::reset();
    }
    void TearDown() override { Rms::reset(); }

    // What a new process sees: the shared handle closed, the default file name.
    static void restart() { Rms::reset(); }
    std::filesystem::path file(const char* name = Rms::kDefaultFileName) const {
        return home_ / "Documents" / name;
    }
    // Opens a fresh raw connection on each call, so the result shows only what the store has
    // already committed to the file.
    std::vector<Row> rows(const char* name = Rms::kDefaultFileName) { return RawDatabase(file(name)).rows(); }

    testing_support::TempDir home_;
    platform::ConsoleCapture console_;
};

TEST_F(RmsTest, ANewStoreIsOneRootRowInAnOwnerOnlyFileUnderDocuments) {
    ASSERT_TRUE(Rms::openRms("save"));
    EXPECT_EQ(rows(), (std::vector<Row>{{"save", 1, kNewMap}}));
    EXPECT_EQ(RawDatabase(file()).schema(), "pk INTEGER pk;rms_name TEXT;is_root INTEGER;byte_data BLOB;");
    // Masking with 0777 keeps only the permission bits, which must be owner read and write and
    // nothing else.
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    restart();
    EXPECT_TRUE(Rms::isRmsExist("save"));
    EXPECT_FALSE(Rms::isRmsExist("other"));
    ASSERT_TRUE(Rms::openRms("save"));
    EXPECT_EQ(rows().size(), 1u) << "opening again adds no row";
}

TEST_F(RmsTest, RecordsAreRowsAndTheMapReachesTheRootOnSave) {
    auto store = Rms::openRms("save");
    store->setRecord({1, 2, 3}, 5);
    // Setting record 5 grows the map to six bytes, with the flag in byte 5.
    EXPECT_EQ(store->presenceMap(), (Bytes{0x30, 0, 0, 0, 0, 1}));
    EXPECT_EQ(store->getRecord(5), (Bytes{1, 2, 3}));
    EXPECT_TRUE(store->isRecordExist(5));
    EXPECT_FALSE(store->isRecordExist(4));
    EXPECT_EQ(store->getRecord(4), std::nullopt);
    // A record row is named store_index_dat, with is_root 0.
    EXPECT_EQ(rows(), (std::vector<Row>{{"save", 1, kNewMap}, {"save_5_dat", 0, {1, 2, 3}}}))
        << "record rows are written at once, the map only on save";

    store->setRecord({9}, 5);
    store->setRecord({}, 2);
    EXPECT_EQ(store->getRecord(2), Bytes{}) << "an empty record exists and is empty";
    store->save();
    EXPECT_EQ(rows(),
              (std::vector<Row>{
                  {"save", 1, {0x30, 0, 1, 0, 0, 1}}, {"save_5_dat", 0, {9}}, {"save_2_dat", 0, {}}}));

    // Record 40 lies past the six-byte map, so clearing it neither writes anything nor grows the
    // map.
    store->clearRecord(40);
    EXPECT_EQ(store->presenceMap(), (Bytes{0x30, 0, 1, 0, 0, 1})) << "clearing beyond the map grows nothing";
    store->clearRecord(5);
    EXPECT_FALSE(store->isRecordExist(5));
    EXPECT_EQ(store->presenceMap(), (Bytes{0x30, 0, 1, 0, 0, 0}));

    restart();
    auto again = Rms::openRms("save");
    // The cleared flag for record 5 was never saved, so the map still shows 1 there. The record
    // row itself was deleted at once, so getRecord(5) finds nothing.
    EXPECT_EQ(again->presenceMap(), (Bytes{0x30, 0, 1, 0, 0, 1})) << "the map as last saved";
    EXPECT_EQ(again->getRecord(2), Bytes{});
    EXPECT_EQ(again->getRecord(5), std::nullopt);
}

TEST_F(RmsTest, AnyStoreNameIsBoundNeverPastedIntoSql) {
    // The names cover a quote, SQL text, non-ASCII characters and LIKE wildcards. Each must
    // round-trip as a literal name.
    for (const char* name : {"it's", "x'); DROP TABLE rms; --", "名字", "%_"}) {
        auto store = Rms::openRms(name);
        ASSERT_TRUE(store) << name;
        store->setRecord({7}, 1);
        store->save();
        EXPECT_TRUE(Rms::isRmsExist(name)) << name;
        EXPECT_EQ(store->getRecord(1), Bytes{7}) << name;
    }
    // With LIKE matching, "%" would match the stored names.
    EXPECT_FALSE(Rms::isRmsExist("%")) << "no pattern matching";
    // Four stores, each with a root row and one record row, make eight rows.
    EXPECT_EQ(rows().size(), 8u);
}

TEST_F(RmsTest, StoresAndRecordsNeverStandInForEachOther) {
    auto save = Rms::openRms("save");
    save->setRecord({1, 1, 1}, 3);
    save->save();

    // The record row "save_3_dat" is not a store: it neither exists as one nor gets used
    // as a map, and closing a store of that name leaves the record's bytes alone.
    EXPECT_FALSE(Rms::isRmsExist("save_3_dat"));
    // Opening that name makes a new store. Its empty map shows the record row was not read as a
    // root.
    auto lookalike = Rms::openRms("save_3_dat");
    EXPECT_EQ(lookalike->presenceMap(), kNewMap);
    lookalike->save();
    EXPECT_EQ(save->getRecord(3), (Bytes{1, 1, 1}));

    // Nor is that store's root row a record of "save".
    save->clearRecord(3);
    EXPECT_FALSE(save->isRecordExist(3));
    EXPECT_TRUE(Rms::isRmsExist("save_3_dat")) << "clearing a record never deletes a root row";
}

TEST_F(RmsTest, DeletingAStoreRemovesEveryRecordRowOfItAndNoOther) {
    auto save = Rms::openRms("save");
    save->setRecord({1}, 1);
    save->save();
    // Record 0 shares map byte 0, so its row is found by name, not through the map.
    save->setRecord({0}, 0);                  // index 0, which the map's sweep would skip
    save->setRecord({2}, 2);                  // written after the last save
    auto neighbour = Rms::openRms("save_1");  // its record 2 is "save_1_2_dat"
    neighbour->setRecord({12}, 2);
    auto prefix = Rms::openRms("sav");
    prefix->setRecord({5}, 1);

    // The map on disk is {0x30, 1}, so rows 0 and 2 exist only as rows. deleteRms must still
    // remove them, yet leave save_1_2_dat and sav_1_dat alone.
    restart();  // ended without closing: the map on disk knows record 1 only
    auto reopened = Rms::openRms("save");
    EXPECT_EQ(reopened->presenceMap(), (Bytes{0x30, 1}));
    reopened->deleteRms();
    EXPECT_FALSE(Rms::isRmsExist("save"));
    reopened->save();
    EXPECT_FALSE(Rms::isRmsExist("save")) << "saving a deleted store brings no root row back";

    for (int i = 0; i <= 2; ++i)
        EXPECT_EQ(reopened->getRecord(i), std::nullopt) << "old bytes never come back at " << i;
    EXPECT_EQ(Rms::openRms("save_1")->getRecord(2), Bytes{12});
    EXPECT_EQ(Rms::openRms("sav")->getRecord(1), Bytes{5});

    // Written again after a delete, the store is saved as usual.
    reopened->setRecord({4}, 1);
    reopened->save();
    restart();
    // After a delete and one new record, the saved map again holds only record 1, and record 0
    // stays gone.
    EXPECT_EQ(Rms::openRms("save")->getRecord(0), std::nullopt);
    EXPECT_EQ(Rms::openRms("save")->presenceMap(), (Bytes{0x30, 1}));
}

TEST_F(RmsTest, WritesOfSeveralStatementsAreAllOrNothing) {
    auto store = Rms::openRms("save");
    store->setRecord({1}, 1);
    store->setRecord({2}, 2);
    store->save();
    {
        RawDatabase raw(file());
        // These triggers make SQLite abort the insert of X'DEAD' and any delete of a root row. The
        // store's replace and whole-store delete then fail partway and must leave every earlier
        // row in place.
        raw.exec(
            "CREATE TRIGGER refuse_dead BEFORE INSERT ON rms WHEN NEW.byte_data = X'DEAD' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        raw.exec(
            "CREATE TRIGGER keep_root BEFORE DELETE ON rms WHEN OLD.is_root = 1 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    store->setRecord({0xDE, 0xAD}, 1);
    EXPECT_EQ(store->getRecord(1), Bytes{1}) << "a failed replace keeps the old record";
    store->deleteRms();
    EXPECT_EQ(store->getRecord(2), Bytes{2}) << "a failed delete keeps every record";
    EXPECT_TRUE(Rms::isRmsExist("save"));
    EXPECT_TRUE(console_.contains("record store: deleteRms failed"));
}

TEST_F(RmsTest, NegativeAndTooLargeIndexesAreRefused) {
    // Scoped settings cap the index at 10. Index 10 is accepted; 11 and -1 are refused.
    platform::ScopedSettings settings(nlohmann::json{{"rms", {{"maxRecordIndex", 10}}}});
    auto store = Rms::openRms("save");
    store->setRecord({1}, -1);
    store->setRecord({1}, 11);
    store->setRecord({1}, 10);
    // Eleven bytes cover indexes 0 through 10, so neither refused index grew the map.
    EXPECT_EQ(store->presenceMap().size(), 11u);
    EXPECT_EQ(store->getRecord(-1), std::nullopt);
    EXPECT_FALSE(store->isRecordExist(-1));
    store->clearRecord(-1);
    // Only the root row and record 10's row are in the file.
    EXPECT_EQ(rows().size(), 2u) << "only record 10 was written";
    EXPECT_TRUE(console_.contains("setRecord of record 11 refused"));
}

TEST_F(RmsTest, OnlyPlainFileNamesNameTheDatabase) {
    // Empty names, dot names, relative paths and absolute paths must all leave the default name in
    // place.
    for (const char* bad : {"", ".", "..", "../escape", "a/b", "/tmp/abs"}) {
        Rms::setRmsSQLBaseFileName(bad);
        EXPECT_EQ(Rms::rmsSQLBaseFileName(), Rms::kDefaultFileName) << bad;
    }
    // A name with an embedded NUL, passed with its full length of 3, is refused as well.
    Rms::setRmsSQLBaseFileName(std::string_view("a\0b", 3));
    EXPECT_EQ(Rms::rmsSQLBaseFileName(), Rms::kDefaultFileName);
    Rms::setRmsSQLBaseFileName("game.db");
    EXPECT_EQ(Rms::databasePath(), file("game.db"));
}

// The store keeps the database it was opened on. Only new lookups, such as isRmsExist, go to the
// renamed file.
TEST_F(RmsTest, AnOpenStoreStaysWithItsFileWhenTheNameChanges) {
    auto store = Rms::openRms("save");
    Rms::setRmsSQLBaseFileName("second");
    store->setRecord({3}, 1);
    store->save();
    EXPECT_FALSE(Rms::isRmsExist("save")) << "later checks ask the new file";
    EXPECT_EQ(rows(), (std::vector<Row>{{"save", 1, {0x30, 1}}, {"save_1_dat", 0, {3}}}));
    EXPECT_EQ(rows("second"), std::vector<Row>{});
}

// The table carries an extra column this store never writes. Its inserts leave NULL there, and
// reads must ignore it.
TEST_F(RmsTest, StoresMadeByTheOriginalApplicationAreReadAndWrittenBack) {
    std::filesystem::create_directories(file().parent_path());
    {
        // As the original wrote it, with a column of its own that this store never uses.
        RawDatabase raw(file());
        raw.exec(
            "CREATE TABLE rms (pk INTEGER PRIMARY KEY, rms_name TEXT, is_root INTEGER, byte_data BLOB, "
            "extra TEXT)");
        raw.insert("hero", 1, {0x30, 1, 0, 1});
        raw.insert("hero_1_dat", 0, {10, 11});
        raw.insert("hero_3_dat", 0, {30});
        raw.insert("hero_7_dat", 0, {70});  // written after the map was last saved
        raw.insert("other", 1, {0x30});
    }
    EXPECT_TRUE(Rms::isRmsExist("hero"));
    auto hero = Rms::openRms("hero");
    EXPECT_EQ(hero->presenceMap(), (Bytes{0x30, 1, 0, 1}));
    EXPECT_EQ(hero->getRecord(1), (Bytes{10, 11}));
    EXPECT_EQ(hero->getRecord(7), Bytes{70});
    hero->setRecord({20}, 2);
    hero->clearRecord(1);
    hero->save();
    // In the saved map, byte 1 is cleared, byte 2 is set and byte 3 is kept. hero_1_dat is gone,
    // hero_7_dat stays though the map never knew it, and the new hero_2_dat comes last by pk.
    EXPECT_EQ(rows(), (std::vector<Row>{{"hero", 1, {0x30, 0, 1, 1}},
                                        {"hero_3_dat", 0, {30}},
                                        {"hero_7_dat", 0, {70}},
                                        {"other", 1, {0x30}},
                                        {"hero_2_dat", 0, {20}}}));
    hero->deleteRms();
    // The delete also removes hero_7_dat, which the map never listed, and leaves other alone.
    EXPECT_EQ(rows(), (std::vector<Row>{{"other", 1, {0x30}}}));
}

TEST_F(RmsTest, ADamagedDatabaseFileIsReportedNotFatal) {
    const std::filesystem::path elsewhere = home_ / "elsewhere.db";
    const struct {
        const char* label;
        std::function<void()> plant;
    } cases[] = {
        {"damaged bytes", [&] { std::ofstream(file(), std::ios::binary) << std::string(4096, '\x5a'); }},
        // Neither is waited on nor followed: SQLite would block reading a FIFO.
        {"a FIFO", [&] { testing_support::makeFifo(file()); }},
        {"a link", [&] { std::filesystem::create_symlink(elsewhere, file()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts with no open handle, an empty console and a freshly made Documents
        // directory, so no case sees another's file.
        restart();
        console_.clear();
        std::filesystem::remove_all(file().parent_path());
        std::filesystem::create_directories(file().parent_path());
        c.plant();
        std::shared_ptr<Rms> store;
        // The open must return rather than hang, which matters for the FIFO. It must give no store
        // and report the failure on the console.
        ASSERT_TRUE(testing_support::endsUnblocked(home_.path(),
                                                [&] { store = Rms::openRms("save"); }));
        EXPECT_EQ(store, nullptr);
        EXPECT_FALSE(Rms::isRmsExist("save"));
        EXPECT_TRUE(console_.contains("record store: openRms failed"));
        // The link's target never exists afterwards, so opening did not create a database through
        // the link.
        EXPECT_FALSE(std::filesystem::exists(elsewhere));
    }
}

}  // namespace
