// The SDK's database layer and its account table: owner-only files, bound values, one statement
// per call, batches that roll back whole, one connection per file in the process that keeps its
// locks, damaged files kept aside, two threads writing at once, the upgrade of an older table
// in place, and the account operations with their merge rules.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "sdk/core/KXBaseDao.h"
#include "sdk/core/KXDatabaseQueue.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXR7Util.h"
#include "sdk/core/KXUserDao.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

// Builds on SdkTest, whose fresh home holds the default database file, so each test starts with no
// database.
class DatabaseTest : public sdktest::SdkTest {
  protected:
    std::filesystem::path file() const { return KXDatabaseQueue::defaultFile(); }
    // Rows of the account table as (account, type) pairs.
    std::vector<std::pair<std::string, int64_t>> accountRows() {
        // A query that fails leaves result empty, and the answer is then no rows; ORDER BY id
        // gives the rows in the order they were inserted.
        std::vector<std::pair<std::string, int64_t>> rows;
        std::optional<SqlRows> result =
            KXDatabaseQueue::forFile(file())->query("SELECT account, account_type FROM user ORDER BY id");
        while (result && result->next())
            rows.emplace_back(result->stringForColumn("account"), result->longForColumn("account_type"));
        return rows;
    }
};

// Keeps only the permission bits (mask 0777); the result of stat is not checked, so a missing path
// reads as mode 0 from the zeroed struct.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST_F(DatabaseTest, TheDatabaseLivesOwnerOnlyUnderDocuments) {
    // Getting the table object opens the file, so the file exists after this call.
    KXUserDao::userDao();
    EXPECT_EQ(file(), home.path() / "Documents" / "kxgame.db");
    ASSERT_TRUE(std::filesystem::exists(file()));
    // The file must be owner read and write only (0600) and its directory owner only (0700).
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_EQ(modeOf(file().parent_path()), 0700u);
}

TEST_F(DatabaseTest, ValuesAreBoundAndOnlyOneStatementRuns) {
    const std::shared_ptr<KXDatabaseQueue> held = KXDatabaseQueue::forFile(file());
    KXDatabaseQueue& queue = *held;
    ASSERT_TRUE(queue.update("CREATE TABLE t (a text, b integer, c blob)"));
    // Spliced into the SQL text, this value would end the statement and start another; bound, it
    // is stored and matched as written.
    const std::string tricky = "x'); DROP TABLE t; --";
    // 1 << 40 does not fit in 32 bits, so it checks that integers are bound as 64-bit; the blob
    // starts with a zero byte.
    ASSERT_TRUE(queue.update("INSERT INTO t VALUES (?, ?, ?)", {tricky, int64_t{1} << 40, platform::Bytes{0, 1, 2}}));
    std::optional<SqlRows> rows = queue.query("SELECT * FROM t WHERE a = ?", {tricky});
    ASSERT_TRUE(rows && rows->next());
    // The test expects a lookup by "A" to find column a.
    EXPECT_EQ(rows->stringForColumn("A"), tricky);
    EXPECT_EQ(rows->longForColumn("b"), int64_t{1} << 40);
    EXPECT_EQ(rows->dataForColumn("c"), (platform::Bytes{0, 1, 2}));
    EXPECT_FALSE(rows->next());

    // Two statements in one text are refused whole; the next line shows that the DELETE did not
    // run either.
    EXPECT_FALSE(queue.update("DELETE FROM t; DROP TABLE t"));
    EXPECT_TRUE(queue.query("SELECT * FROM t")) << "nothing of a refused text ran";
    // A failing query answers an empty optional, not an empty set of rows.
    EXPECT_FALSE(queue.query("SELECT * FROM missing_table")) << "a failing query reads as no rows";
    EXPECT_FALSE(queue.update("INSERT INTO missing_table VALUES (1)"));
    // A name containing a double quote gets no quoted form; a plain name comes back inside double
    // quotes.
    EXPECT_FALSE(KXDatabaseQueue::quotedIdentifier("user\" ; --"));
    EXPECT_EQ(KXDatabaseQueue::quotedIdentifier("user"), "\"user\"");
}

TEST_F(DatabaseTest, ABatchThatFailsPartWayRollsBackWhole) {
    auto dao = KXUserDao::userDao();
    KXUserModel kept("kept", "pw");
    ASSERT_TRUE(dao->insertUser(kept));
    // The second statement fails on a missing table, so the whole batch must be undone, including
    // the first statement's delete.
    const std::vector<SqlBatchEntry> batch = {
        KXBaseDao::createArgumentsDictionary("DELETE FROM user WHERE account = ?", {"kept"}),
        KXBaseDao::createArgumentsDictionary("INSERT INTO no_such_table VALUES (?)", {1}),
        KXBaseDao::createArgumentsDictionary("DELETE FROM user"),
    };
    EXPECT_FALSE(dao->queueUpdateinTransaction(batch));
    EXPECT_TRUE(dao->userWithAccount("kept", 2)) << "the first statement's change was rolled back";
    // An empty batch answers false.
    EXPECT_FALSE(dao->queueUpdateinTransaction({}));
    // The first statement on its own commits, and the row is gone.
    EXPECT_TRUE(dao->queueUpdateinTransaction({batch[0]}));
    EXPECT_FALSE(dao->userWithAccount("kept", 2));
}

TEST_F(DatabaseTest, EveryTableOnTheFileSharesTheProcesssOneQueue) {
    auto users = KXUserDao::userDao();
    auto more = KXUserDao::userDao();
    EXPECT_EQ(&users->dbQueue(), &more->dbQueue());
    // A path through "." and ".." that names the same file is expected to map to the same queue
    // object.
    const std::shared_ptr<KXDatabaseQueue> spelledOtherwise =
        KXDatabaseQueue::forFile(home.path() / "Documents" / "." / ".." / "Documents" / "kxgame.db");
    EXPECT_EQ(spelledOtherwise.get(), &users->dbQueue());
    EXPECT_NE(KXDatabaseQueue::forFile(home.path() / "other.db").get(), &users->dbQueue());
}

// Table objects are made per task: the queue, its connection looked over once, outlives them.
TEST_F(DatabaseTest, TheQueueOutlivesTheTableObjectsUntilTheTestLetsGo) {
    // A weak pointer, so the test itself does not keep the queue alive.
    const std::weak_ptr<KXDatabaseQueue> queue = KXDatabaseQueue::forFile(file());
    KXUserModel user("kept", "pw");
    // Each userDao() call makes a new, temporary table object; the queue they use stays alive
    // after them until forgetAllForTesting drops it.
    ASSERT_TRUE(KXUserDao::userDao()->insertUser(user));
    EXPECT_TRUE(KXUserDao::userDao()->userWithAccount("kept", 2));
    EXPECT_FALSE(queue.expired());
    EXPECT_EQ(KXDatabaseQueue::forFile(file()), queue.lock());
    KXDatabaseQueue::forgetAllForTesting();
    EXPECT_TRUE(queue.expired());
}

// Whether a write lock is held on the byte by any descriptor of the file (this process's
// included), asked through a lock of the open file description, which conflicts with them.
bool writeLocked(const std::filesystem::path& file, off_t byte) {
    // The probe opens the file read-only and asks whether a write lock on the one byte would
    // conflict.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = byte;
    probe.l_len = 1;
    // An open file description lock conflicts with this process's own POSIX locks too, which a
    // plain F_GETLK would not report; a failed open or fcntl answers false.
    const bool asked = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &probe) == 0;
    ::close(fd);  // last: it drops the process's locks on the file
    // F_UNLCK in the answer means no lock stands in the way.
    return asked && probe.l_type != F_UNLCK;
}

// Closing any descriptor of a file drops every POSIX lock the process holds on it, SQLite's
// included: the queue never opens a file another connection of the process may be using.
TEST_F(DatabaseTest, OpeningTheQueueKeepsTheLocksOfAConnectionAlreadyOnTheFile) {
    constexpr off_t kReservedByte = 0x40000001;  // SQLite's write-intent lock
    KXUserDao::userDao();
    // A second connection on the same file, outside the queue.
    SQLite::Database other(file().string(), SQLite::OPEN_READWRITE);
    // BEGIN IMMEDIATE takes the write-intent lock at once and holds it until the ROLLBACK below.
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO user (account) VALUES ('held')");
    // The queue's read runs while the other connection is mid-transaction; afterwards that
    // connection's lock byte must still be held.
    ASSERT_TRUE(KXDatabaseQueue::forFile(file())->query("SELECT count(*) AS n FROM user"))
        << "a read still works";
    EXPECT_TRUE(writeLocked(file(), kReservedByte)) << "the other connection's lock was dropped";
    // The rollback ends the other transaction and drops its insert, leaving the file as it was.
    other.exec("ROLLBACK");
}

TEST_F(DatabaseTest, AMalformedFileIsKeptAsideAndAFreshOneServes) {
    {
        // The block ends before the file is read, so the table object that wrote the first account
        // is gone by then.
        auto dao = KXUserDao::userDao();
        KXUserModel alice("alice", "pw");
        ASSERT_TRUE(dao->insertUser(alice));
    }
    // sound holds every byte of the file as it stands after the insert.
    const std::string sound = [&] {
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The file must reach past byte 4096 + 512, so the overwrite below stays inside it.
    ASSERT_GE(sound.size(), 2 * 4096u);
    std::string torn = sound;
    std::fill(torn.begin() + 4096, torn.begin() + 4096 + 512, '\xA5');  // the table's page
    const struct {
        const char* label;
        std::string bytes;
        const char* reason;  // as SQLite words it
    } cases[] = {
        {"not a database", std::string(8192, 'x'), "file is not a database"},
        {"a page of a table overwritten", torn, "database disk image is malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KXDatabaseQueue::forgetAllForTesting();  // the damage is found as the next run opens the file
        // A copy kept aside by the previous case is removed, so this case reads only its own.
        std::filesystem::remove(file().string() + ".damaged");
        // The case's bytes replace the whole file before the next open.
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << c.bytes;
        // The console is cleared so that only this case's lines are counted.
        console.clear();
        auto dao = KXUserDao::userDao();
        KXUserModel bob("bob", "pw");
        EXPECT_TRUE(dao->insertUser(bob)) << "the fresh file serves at once";
        EXPECT_TRUE(dao->userWithAccount("bob", 2));
        // The fresh file starts empty, so the account from the sound file is not in it.
        EXPECT_FALSE(dao->userWithAccount("alice", 2));
        std::ifstream aside(file().string() + ".damaged", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.bytes) << "nothing of it is lost";
        // Exactly one console line may name the kept-aside path, and it must carry SQLite's reason
        // for this case.
        size_t lines = 0;
        for (const std::string& line : console.lines()) {
            if (line.find("kept it as " + file().string() + ".damaged") == std::string::npos) continue;
            ++lines;
            EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        }
        EXPECT_EQ(lines, 1u);
        // The fresh file is owner-only again.
        EXPECT_EQ(modeOf(file()), 0600u);
    }
}

// The file's path is a symbolic link to a target that does not exist; the update must fail, and
// the target must not be created through the link.
TEST_F(DatabaseTest, ASymbolicLinkInPlaceOfTheFileIsNotFollowed) {
    const std::filesystem::path target = home.path() / "elsewhere.db";
    std::filesystem::create_directories(file().parent_path());
    std::filesystem::create_symlink(target, file());
    EXPECT_FALSE(KXDatabaseQueue::forFile(file())->update("CREATE TABLE t (a)"));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(DatabaseTest, TwoThreadsWritingAtOnceLoseNothing) {
    // The table is created here, before either thread starts.
    KXUserDao::userDao();
    // Each thread uses its own table object; an ASSERT inside the lambda only leaves the lambda.
    auto writer = [](const std::string& prefix) {
        auto dao = KXUserDao::userDao();
        for (int i = 0; i < 30; ++i) {
            KXUserModel user(prefix + std::to_string(i), "pw");
            ASSERT_TRUE(dao->saveUser(user));
            ASSERT_TRUE(dao->increaseLoginCountWithAccount(user.account, user.accountType));
        }
    };
    // The prefixes "a" and "b" keep the two threads' 30 accounts each distinct, so 60 rows of type
    // 2 are expected.
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    EXPECT_EQ(KXUserDao::userDao()->countUserOfAccountType(2), 60);
}

TEST_F(DatabaseTest, AnOlderTableGainsItsNewColumnsInPlace) {
    {
        const std::shared_ptr<KXDatabaseQueue> old = KXDatabaseQueue::forFile(file());
        // The table as an older version made it, without is_random_password, login_count or kxid.
        ASSERT_TRUE(old->update(
            "CREATE TABLE user (id integer primary key autoincrement, account text default '', nickname text "
            "default '', password blob, account_type integer, binded_account_type integer, binded_account "
            "text "
            "default '', last_login_time integer, is_auto_login integer, is_password_changed integer)"));
        // The password is stored in its enciphered form, as the table would hold it; it must read
        // back as "old-pw".
        ASSERT_TRUE(old->update(
            "INSERT INTO user (account, nickname, password, account_type, binded_account_type, "
            "binded_account,"
            " last_login_time, is_auto_login, is_password_changed) VALUES (?, ?, ?, 2, 0, '', 1000, 1, 1)",
            {"veteran", "老玩家", *KXR7Util::R7EncodeUTF8("old-pw")}));
    }
    // Getting the table object must add the three missing columns and keep the row.
    auto dao = KXUserDao::userDao();
    for (const char* column : {"is_random_password", "login_count", "kxid"})
        EXPECT_TRUE(dao->columnExists("user", column)) << column;
    std::optional<KXUserModel> user = dao->userWithAccount("veteran", 2);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->password, "old-pw");
    EXPECT_EQ(user->nickname, "老玩家");
    // The added columns read as empty kxid, a login count of 0 and not random; the old
    // is_password_changed value of 1 is kept.
    EXPECT_EQ(user->kxid, "");
    EXPECT_EQ(user->loginCount, 0);
    EXPECT_FALSE(user->isRandomPassword);
    EXPECT_TRUE(user->isPasswordChanged);
    EXPECT_TRUE(dao->increaseLoginCountWithAccount("veteran", 2));
    EXPECT_EQ(dao->userWithAccount("veteran", 2)->loginCount, 1) << "a null count counts as 0";
}

class AccountTableTest : public DatabaseTest {
  protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        dao = KXUserDao::userDao();  // in the test's own home
    }
    std::unique_ptr<KXUserDao> dao;
};

// The account contains a quote and the password non-ASCII text; both must survive the round trip.
TEST_F(AccountTableTest, StoresPasswordsEncipheredAndReadsThemBack) {
    KXUserModel user("it's me", "s3cret密码", 2);
    user.loginCount = 5;
    user.lastLoginTime = 3'000'000'000;  // past 2038
    ASSERT_TRUE(dao->insertUser(user));
    std::optional<SqlRows> rows = KXDatabaseQueue::forFile(file())->query("SELECT password FROM user");
    ASSERT_TRUE(rows && rows->next());
    const platform::Bytes block = rows->dataForColumn("password");
    // The stored block must start with the three bytes "r70" and must not contain the plain
    // password.
    ASSERT_GE(block.size(), 10u);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 3), "r70");
    EXPECT_EQ(std::string(block.begin(), block.end()).find("s3cret"), std::string::npos);

    std::optional<KXUserModel> back = dao->userWithAccount("it's me", 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->password, "s3cret密码");
    EXPECT_EQ(back->loginCount, 5);
    EXPECT_EQ(back->lastLoginTime, 3'000'000'000);
    // The account type is part of the lookup: the same account under type 1 is not found.
    EXPECT_FALSE(dao->userWithAccount("it's me", 1));
}

TEST_F(AccountTableTest, SavingMergesWithTheStoredRow) {
    KXUserModel stored("bob", "pw", 2);
    stored.kxid = "K1";
    stored.nickname = "Bobby";
    stored.bindedAccountType = 1;
    stored.bindedAccount = "bob-game";
    stored.isRandomPassword = true;
    stored.loginCount = 7;
    // The stored row holds a bound account, a random password and a login count of 7, which every
    // save below must keep.
    ASSERT_TRUE(dao->saveUser(stored));

    const struct {
        const char* what;
        const char* password;
        const char* kxid;
        const char* nickname;
        bool changed, random;
        const char* expectKxid;
        const char* expectNickname;
    } cases[] = {
        {"same password, empty ids keep the stored ones", "pw", "", "", false, true, "K1", "Bobby"},
        {"new values replace the stored ones", "pw", "K2", "Robert", false, true, "K2", "Robert"},
        {"a new password marks it changed and not random", "new-pw", "", "", true, false, "K2", "Robert"},
    };
    // The cases run in turn against the same row, so the third sees the kxid and nickname written
    // by the second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KXUserModel update("bob", c.password, 2);
        update.kxid = c.kxid;
        update.nickname = c.nickname;
        // Each update claims a random password; the third case's new password still leaves it not
        // random.
        update.isRandomPassword = true;
        ASSERT_TRUE(dao->saveUser(update));
        std::optional<KXUserModel> back = dao->userWithAccount("bob", 2);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->kxid, c.expectKxid);
        EXPECT_EQ(back->nickname, c.expectNickname);
        EXPECT_EQ(back->isPasswordChanged, c.changed);
        EXPECT_EQ(back->isRandomPassword, c.random);
        EXPECT_EQ(back->bindedAccountType, 1);
        EXPECT_EQ(back->bindedAccount, "bob-game");
        EXPECT_EQ(back->loginCount, 7) << "saving never writes the login count";
    }
    // The same account under another type is a second row, inserted after the first.
    KXUserModel otherType("bob", "pw", 1);
    ASSERT_TRUE(dao->saveUser(otherType));
    EXPECT_EQ(accountRows(), (std::vector<std::pair<std::string, int64_t>>{{"bob", 2}, {"bob", 1}}));
    // Updating an account that is not stored answers false and inserts nothing.
    KXUserModel missing("nobody", "pw");
    EXPECT_FALSE(dao->updateUser(missing));
}

// Four threads each save the same account ten times as the last login; one row must result, and
// the last login must name that account and type.
TEST_F(AccountTableTest, SavingAsLastLoginNeverDuplicatesARow) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([] {
            auto own = KXUserDao::userDao();
            for (int n = 0; n < 10; ++n) {
                KXUserModel user("racer", "pw", 2);
                ASSERT_TRUE(own->saveUserAndUpdateLastAccountType(user));
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(accountRows(), (std::vector<std::pair<std::string, int64_t>>{{"racer", 2}}));
    EXPECT_EQ(KXLoginUtil::lastLoginAccount(), "racer");
    EXPECT_EQ(KXLoginUtil::lastLoginAccountType(), 2);
}

TEST_F(AccountTableTest, ChangesOfAMissingRowAnswerFalse) {
    KXUserModel user("carol", "old", 2);
    ASSERT_TRUE(dao->insertUser(user));
    // Each change of an account that is not stored answers false.
    EXPECT_FALSE(dao->changePasswordWithAccount("nobody", 2, "x"));
    EXPECT_FALSE(dao->increaseLoginCountWithAccount("nobody", 2));
    EXPECT_FALSE(dao->updateLoginTimeWithTime(5, "nobody", 2));

    // A password change marks the password changed and not random.
    EXPECT_TRUE(dao->changePasswordWithAccount("carol", 2, "new"));
    EXPECT_TRUE(dao->increaseLoginCountWithAccount("carol", 2));
    EXPECT_TRUE(dao->increaseLoginCountWithAccount("carol", 2));
    // 4,000,000,000 is above 2^31 - 1, so the time must be kept as a 64-bit value.
    EXPECT_TRUE(dao->updateLoginTimeWithTime(4'000'000'000, "carol", 2));
    std::optional<KXUserModel> back = dao->userWithAccount("carol", 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->password, "new");
    EXPECT_TRUE(back->isPasswordChanged);
    EXPECT_FALSE(back->isRandomPassword);
    EXPECT_EQ(back->loginCount, 2);
    EXPECT_EQ(back->lastLoginTime, 4'000'000'000);

    // Deleting the only row leaves the table empty.
    EXPECT_TRUE(dao->deleteUserWithAccount("carol", 2));
    EXPECT_TRUE(dao->isUserTableNil());
}

TEST_F(AccountTableTest, ListsCountsAndLoginSums) {
    const struct {
        const char* account;
        int32_t type;
        int64_t time;
        const char* kxid;
        int32_t logins;
    } rows[] = {
        {"old", 2, 100, "K", 1}, {"tie-first", 2, 300, "K", 2}, {"tie-second", 2, 300, "", 4}, {"game", 1, 500, "K", 8},
    };
    EXPECT_TRUE(dao->isUserTableNil());
    for (const auto& r : rows) {
        KXUserModel user(r.account, "pw", r.type);
        user.lastLoginTime = r.time;
        user.kxid = r.kxid;
        user.loginCount = r.logins;
        ASSERT_TRUE(dao->insertUser(user));
    }
    std::vector<std::string> order;
    for (const KXUserModel& user : dao->userArrayOfAccountType(2))
        order.push_back(user.account);
    // Type 2 is listed newest login time first; the two rows tied at 300 are expected with the one
    // inserted later first.
    EXPECT_EQ(order, (std::vector<std::string>{"tie-second", "tie-first", "old"}));
    EXPECT_TRUE(dao->userArrayOfAccountType(3).empty());
    EXPECT_EQ(dao->countUserOfAccountType(2), 3);
    EXPECT_EQ(dao->countUserOfAccountType(1), 1);
    // The sum for "K" counts rows of every type: 1 + 2 + 8 = 11; an empty kxid sums to 0, even
    // though one row has that kxid with 4 logins.
    EXPECT_EQ(dao->loginCountWithKxid("K"), 11);
    EXPECT_EQ(dao->loginCountWithKxid("unknown"), 0);
    EXPECT_EQ(dao->loginCountWithKxid(""), 0);
    EXPECT_FALSE(dao->isUserTableNil());
    EXPECT_TRUE(dao->clearTableData());
    EXPECT_TRUE(dao->isUserTableNil());
}

// With settings that are an empty object, saving and changing the password fail and the table
// stays empty; the settings return when none goes out of scope.
TEST_F(AccountTableTest, WithoutTheLocalKeyNothingIsStored) {
    platform::ScopedSettings none(nlohmann::json::object());
    KXUserModel user("dave", "pw");
    EXPECT_FALSE(dao->saveUser(user));
    EXPECT_FALSE(dao->changePasswordWithAccount("dave", 2, "x"));
    EXPECT_TRUE(dao->isUserTableNil());
}

}  // namespace
