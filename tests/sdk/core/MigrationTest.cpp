// The migration of older account data: the name list with the remembered password, the
// keyed login histories, damaged archives, and the migration running beside start-up.
#include <thread>

#include "platform/foundation/UserDefaults.h"
#include "sdk/core/KXMoveUserController.h"
#include "sdk/core/KXR7Util.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "tests/fixtures/KeyedArchiveWriter.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using fixtures::ArchiveDamage;
using fixtures::LoginMsgRecord;

// Uses the shared SDK fixture plus helpers that plant old-format data and run the migration to
// completion.
class Migration : public sdktest::SdkTest {
  protected:
    // Encodes a password with R7EncodeUTF8, the form the old archives hold. The optional is
    // dereferenced, so encoding must succeed under the test settings.
    static platform::Bytes block(const std::string& password) { return *KXR7Util::R7EncodeUTF8(password); }

    // Stores the raw archive bytes as a JSON binary value under the per-type history key that the
    // migration reads for types 1 and 2.
    static void storeArchive(int32_t type, const platform::Bytes& bytes) {
        platform::UserDefaults::standard()->setObject(nlohmann::json::binary(bytes),
                                                      "kxg_sdk_login_history_raw_" + std::to_string(type));
    }

    // moveUserIfNeed() only starts the work. waitUntilDone() blocks until it ends, so the rows and
    // flags checked afterwards are final.
    static void runMigration() {
        KXMoveUserController::moveUserIfNeed();
        KXMoveUserController::waitUntilDone();
    }

    // The run is complete only when both stage flags are set. Stage 1 covers the name list and
    // stage 2 the keyed archives, as the finished-stage test shows by setting only the first flag.
    static bool stagesDone() {
        return KXUserDefaultUtil::boolForKey(KXMoveUserController::kStage1Flag) &&
               KXUserDefaultUtil::boolForKey(KXMoveUserController::kStage2Flag);
    }

    void SetUp() override {
        SdkTest::SetUp();
        dao = KXUserDao::userDao();  // in this test's home
    }

    std::unique_ptr<KXUserDao> dao;
};

// With no old keys present, both stages still mark themselves done, and the user table stays
// empty.
TEST_F(Migration, ADeviceWithoutOldKeysSetsBothFlagsAndAddsNothing) {
    runMigration();
    EXPECT_TRUE(stagesDone());
    EXPECT_TRUE(dao->isUserTableNil());
}

TEST_F(Migration, NameListTakesTheRememberedPasswordAndKeepsExistingRows) {
    KXUserDefaultUtil::setObject({"a", "b", "kept"}, KXMoveUserController::kNameHistoryKey);
    // The remembered entry pairs one name from the list with its R7-encoded password.
    KXUserDefaultUtil::setObject({{"name", "b"}, {"password", nlohmann::json::binary(block("pw-b"))}},
                                 KXMoveUserController::kRememberedKey);
    // This row exists before migration and must come through with its password and nickname
    // unchanged.
    KXUserModel existing("kept", "old", KXUserModel::kPlatformAccount);
    existing.nickname = "Nick";
    ASSERT_TRUE(dao->insertUser(existing));

    runMigration();

    ASSERT_TRUE(dao->userWithAccount("a", 2));
    // "a" has no remembered password, so its row gets an empty one. "b" gets the decoded
    // remembered password and is marked for auto-login.
    EXPECT_EQ(dao->userWithAccount("a", 2)->password, "");
    EXPECT_EQ(dao->userWithAccount("b", 2)->password, "pw-b");
    EXPECT_TRUE(dao->userWithAccount("b", 2)->isAutoLogin);
    EXPECT_EQ(dao->userWithAccount("kept", 2)->password, "old");
    EXPECT_EQ(dao->userWithAccount("kept", 2)->nickname, "Nick");
    // There are three type-2 rows: "a", "b" and the pre-existing "kept", which was not duplicated.
    EXPECT_EQ(dao->countUserOfAccountType(2), 3);
    EXPECT_TRUE(stagesDone());
    // The old keys stay.
    EXPECT_TRUE(KXUserDefaultUtil::isObjectExistForKey(KXMoveUserController::kNameHistoryKey));
}

TEST_F(Migration, KeyedHistoriesAddPlatformAndGameAccounts) {
    // The same records are migrated once from a binary property-list archive and once from an XML
    // one.
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        // Between passes the rows and the stage-2 flag are cleared, so the archive stage runs
        // again on the second pass.
        dao->clearTableData();
        KXUserDefaultUtil::removeObjectForKey(KXMoveUserController::kStage2Flag);
        storeArchive(2, fixtures::loginHistoryArchive(
                            {{"p1", block("pp1"), 2, true, 0, ""}, {"p2", block("pp2"), 2, false, 1, "g1"}}, binary));
        storeArchive(1, fixtures::loginHistoryArchive({{"g1", block("gp1"), 1, true, 0, ""}}, binary));
        // "p2" is inserted before migration, so the archive's own "p2" record must not overwrite
        // it.
        KXUserModel existing("p2", "mine", KXUserModel::kPlatformAccount);
        ASSERT_TRUE(dao->insertUser(existing));

        runMigration();

        EXPECT_EQ(dao->userWithAccount("p1", 2)->password, "pp1");
        EXPECT_EQ(dao->userWithAccount("p2", 2)->password, "mine") << "existing rows are never changed";
        const std::optional<KXUserModel> game = dao->userWithAccount("g1", 1);
        ASSERT_TRUE(game);
        EXPECT_EQ(game->password, "gp1");
        // The migrated game account takes its account name as its nickname, and its bound type is
        // 0.
        EXPECT_EQ(game->nickname, "g1");
        EXPECT_EQ(game->bindedAccountType, 0);
        // There are two type-2 rows: "p1" and the existing "p2". The archive's "p2" added no
        // duplicate.
        EXPECT_EQ(dao->countUserOfAccountType(2), 2);
        EXPECT_TRUE(stagesDone());
    }
}

TEST_F(Migration, DamagedArchivesFinishTheirStageWithoutRows) {
    const std::vector<LoginMsgRecord> records = {{"p1", block("pp1"), 2, true, 0, ""}};
    struct Case {
        const char* name;
        platform::Bytes bytes;
    };
    // Each case is one way the type-2 archive can be unreadable.
    const Case cases[] = {
        {"not a property list", {'g', 'a', 'r', 'b', 'a', 'g', 'e'}},
        {"truncated", [&] {
             platform::Bytes b = fixtures::loginHistoryArchive(records);
             // Halving the bytes cuts the archive off part-way through.
             b.resize(b.size() / 2);
             return b;
         }()},
        {"UID out of range", fixtures::loginHistoryArchive(records, true, ArchiveDamage::uidOutOfRange)},
        {"wrong root class", fixtures::loginHistoryArchive(records, true, ArchiveDamage::wrongRootClass)},
        {"no objects", fixtures::loginHistoryArchive(records, true, ArchiveDamage::noObjects)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXUserDefaultUtil::removeObjectForKey(KXMoveUserController::kStage2Flag);
        storeArchive(2, c.bytes);
        runMigration();
        // Each damaged archive still sets the stage-2 flag, so it is not retried at the next
        // start, yet it adds no row.
        EXPECT_TRUE(stagesDone());
        EXPECT_TRUE(dao->isUserTableNil());
    }
    // A UID that leads to itself reads as no name; an undecipherable password as none.
    KXUserDefaultUtil::removeObjectForKey(KXMoveUserController::kStage2Flag);
    // A UID that refers to itself gives a record with no name, so no type-2 row is made.
    storeArchive(2, fixtures::loginHistoryArchive(records, true, ArchiveDamage::uidLoop));
    // These password bytes were not produced by R7EncodeUTF8. The row is still stored, but with an
    // empty password.
    storeArchive(1, fixtures::loginHistoryArchive({{"g1", {'r', '7', '0', 1, 2}, 1, true, 0, ""}}));
    runMigration();
    EXPECT_TRUE(stagesDone());
    EXPECT_EQ(dao->countUserOfAccountType(2), 0);
    EXPECT_EQ(dao->userWithAccount("g1", 1)->password, "");
}

// Without the local key no old password can be read, nor any account stored: neither stage
// counts as done, and the next start, with the key, moves every account with its password.
TEST_F(Migration, AccountsThatCannotBeStoredYetAreMovedAtTheNextStart) {
    KXUserDefaultUtil::setObject({"a", "b"}, KXMoveUserController::kNameHistoryKey);
    KXUserDefaultUtil::setObject({{"name", "b"}, {"password", nlohmann::json::binary(block("pw-b"))}},
                                 KXMoveUserController::kRememberedKey);
    storeArchive(2, fixtures::loginHistoryArchive({{"p1", block("pp1"), 2, true, 0, ""}}));
    storeArchive(1, fixtures::loginHistoryArchive({{"g1", block("gp1"), 1, true, 0, ""}}));
    {
        // This is a copy of the test settings with sdk.cipher.localKey removed.
        nlohmann::json withoutKey = sdktest::testSettings()->root();
        withoutKey["sdk"]["cipher"].erase("localKey");
        // The changed settings apply only inside this block. Leaving it restores the test
        // settings, key included.
        platform::ScopedSettings firstStart(withoutKey);
        runMigration();
        EXPECT_FALSE(KXUserDefaultUtil::boolForKey(KXMoveUserController::kStage1Flag));
        EXPECT_FALSE(KXUserDefaultUtil::boolForKey(KXMoveUserController::kStage2Flag));
    }
    // While the key was missing, nothing was written to the user table.
    EXPECT_TRUE(dao->isUserTableNil());

    // The second run has the key, so it handles both stages, including the remembered and archived
    // passwords.
    runMigration();
    EXPECT_TRUE(stagesDone());
    EXPECT_EQ(dao->userWithAccount("a", 2)->password, "");
    EXPECT_EQ(dao->userWithAccount("b", 2)->password, "pw-b");
    EXPECT_EQ(dao->userWithAccount("p1", 2)->password, "pp1");
    EXPECT_EQ(dao->userWithAccount("g1", 1)->password, "gp1");
}

TEST_F(Migration, AFinishedStageDoesNotRunAgain) {
    // Only stage 1 is marked done. The name-list account "a" must be skipped while the archive's
    // "p1" is still moved.
    KXUserDefaultUtil::setBool(true, KXMoveUserController::kStage1Flag);
    KXUserDefaultUtil::setObject({"a"}, KXMoveUserController::kNameHistoryKey);
    storeArchive(2, fixtures::loginHistoryArchive({{"p1", block("pp1"), 2, true, 0, ""}}));
    runMigration();
    EXPECT_FALSE(dao->userWithAccount("a", 2));
    EXPECT_TRUE(dao->userWithAccount("p1", 2));
}

TEST_F(Migration, RunsBesideStartUpWithoutDuplicateRows) {
    std::vector<std::string> names;
    std::vector<LoginMsgRecord> records;
    // The same 40 names go into both the name list and the archive, so both stages try to insert
    // every one of them.
    for (int i = 0; i < 40; ++i) {
        names.push_back("n" + std::to_string(i));
        records.push_back({"n" + std::to_string(i), block("x"), 2, true, 0, ""});
    }
    KXUserDefaultUtil::setObject(names, KXMoveUserController::kNameHistoryKey);
    storeArchive(2, fixtures::loginHistoryArchive(records));

    KXMoveUserController::moveUserIfNeed();
    KXMoveUserController::moveUserIfNeed();  // a second start while the first runs starts nothing
    // Start-up's history import saving the same accounts at the same time.
    auto importer = KXUserDao::userDao();
    for (const std::string& name : names) {
        KXUserModel user(name, "from-server", KXUserModel::kPlatformAccount);
        importer->saveUserAndUpdateLastAccountType(user);
    }
    // The wait comes only after the importer has finished, so the migration and the import
    // overlap.
    KXMoveUserController::waitUntilDone();

    // There are exactly 40 rows. Each name appears once, even though it came from three sources.
    EXPECT_EQ(dao->countUserOfAccountType(2), 40);
    EXPECT_TRUE(stagesDone());
}

}  // namespace
