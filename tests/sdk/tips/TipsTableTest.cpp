// The tips table: the schema upgrade, insert-or-update by (message, user) with a pair listed
// twice, the query's refusals, validity window, ordering words and limit, and the guarded
// writes.
#include <gtest/gtest.h>

#include "sdk/core/KXDatabaseQueue.h"
#include "sdk/tips/KXTipsDao.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

// A fixed time in milliseconds. tip() makes each row valid from 1 s before it to 1 s after, so
// queries at kNow find them.
constexpr int64_t kNow = 1'700'000'000'000;

// Rate 1, a link built from the id and an empty extension; the defaults give an operator tip whose
// window contains kNow.
KXTipsModel tip(int32_t msgId, std::string kxid, std::string content, int32_t priority = 0,
                int32_t msgType = KXTipsModel::kOperator, int64_t start = kNow - 1000, int64_t end = kNow + 1000) {
    return KXTipsModel(msgId, std::move(kxid), std::move(content), "http://x/" + std::to_string(msgId), priority, 1, 0,
                       0, start, end, msgType, "");
}

// An absent result and an empty list both give no ids, so tests that must tell them apart check
// the optional first.
std::vector<int32_t> msgIds(const std::optional<std::vector<KXTipsModel>>& tips) {
    std::vector<int32_t> ids;
    if (tips)
        for (const KXTipsModel& t : *tips)
            ids.push_back(t.msgId);
    return ids;
}

class TipsTableTest : public sdktest::SdkTest {};

TEST_F(TipsTableTest, AnOldTableGainsTheExtensionColumn) {
    // Opens the default database file directly and creates the table without the EXTEND column
    // before any KXTipsDao is obtained, so tipsDao() meets an old table.
    const std::shared_ptr<KXDatabaseQueue> raw = KXDatabaseQueue::forFile(KXDatabaseQueue::defaultFile());
    ASSERT_TRUE(raw->update(
        "CREATE TABLE msgTipsInfo (id INTEGER PRIMARY KEY AUTOINCREMENT, msg_id INTEGER NOT NULL, kxid TEXT "
        "NOT NULL,"
        " content TEXT NOT NULL, content_url TEXT NOT NULL, priority INTEGER NOT NULL, msg_rate INTEGER NOT "
        "NULL,"
        " display_time INTEGER NOT NULL, is_display INTEGER NOT NULL, start_time INTEGER NOT NULL,"
        " end_time INTEGER NOT NULL, msg_type INTEGER DEFAULT -1)"));
    // A row in the old layout whose window contains kNow, bound through the two placeholders.
    ASSERT_TRUE(
        raw->update("INSERT INTO msgTipsInfo (msg_id, kxid, content, content_url, priority, msg_rate,"
                    " display_time, is_display, start_time, end_time, msg_type)"
                    " VALUES (7, 'u1', 'old', '', 0, 1, 0, 0, ?, ?, 0)",
                    {kNow - 1, kNow + 1}));

    auto dao = KXTipsDao::tipsDao();
    // Getting the DAO added the column. The old row reads back with an empty extension and no
    // parsed dictionary.
    EXPECT_TRUE(dao->columnExists(KXTipsDao::kTableName, "EXTEND"));
    const auto old = dao->getTips("u1", 0, 0, kNow, "asc", "", 0);
    ASSERT_TRUE(old);
    ASSERT_EQ(old->size(), 1u);
    EXPECT_EQ((*old)[0].extend, "");
    EXPECT_TRUE((*old)[0].extendDic.is_null());
    // A second object finds the column there and changes nothing.
    EXPECT_EQ(msgIds(KXTipsDao::tipsDao()->getTips("u1", 0, 0, kNow, "", "", 0)), std::vector<int32_t>{7});
}

TEST_F(TipsTableTest, InsertOrUpdateKeepsOneRowPerMessageAndUser) {
    auto dao = KXTipsDao::tipsDao();
    // An empty list is refused.
    EXPECT_FALSE(dao->addTips({}));

    KXTipsModel withExtension = tip(2, "u1", "second");
    withExtension.extend = R"({"at":[1,3],"subType":1})";
    // Three rows for two users. The extension text is parsed into extendDic when the row is read.
    ASSERT_TRUE(dao->addTips({tip(1, "u1", "first"), withExtension, tip(1, "u2", "other user")}));
    EXPECT_TRUE(dao->isExist(1, "u2"));
    EXPECT_FALSE(dao->isExist(1, "u3"));
    // A negative id or an empty kxid finds nothing.
    EXPECT_FALSE(dao->isExist(-1, "u1"));
    EXPECT_FALSE(dao->isExist(1, ""));

    // Shown, then stored again with changes: the row takes the new values, display state included.
    const auto before = dao->getTips("u1", 0, 0, kNow, "asc", "", 0);
    ASSERT_EQ(msgIds(before), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ((*before)[1].extendDic, (nlohmann::json{{"at", {1, 3}}, {"subType", 1}}));
    // Marks message 1 as displayed. The later store puts its display state back, so it appears
    // again in the not-displayed query.
    ASSERT_TRUE(dao->updateTipsDisplayStateById((*before)[0].incrementId, 1));
    // The same pair twice in one list (and already stored): one row, the last record's values.
    ASSERT_TRUE(dao->addTips({tip(1, "u1", "changed", 5), tip(3, "u1", "new"), tip(1, "u1", "last wins", 9),
                              tip(3, "u1", "new again")}));
    const auto after = dao->getTips("u1", 0, 0, kNow, "asc", "", 0);
    ASSERT_EQ(msgIds(after), (std::vector<int32_t>{1, 2, 3}));
    // The row keeps its incrementId, so it was updated in place rather than removed and added
    // again.
    EXPECT_EQ((*after)[0].incrementId, (*before)[0].incrementId);
    EXPECT_EQ((*after)[0].content, "last wins");
    EXPECT_EQ((*after)[0].priority, 9);
    EXPECT_EQ((*after)[2].content, "new again");
    // User u2's row for message 1 is untouched by u1's rewrites.
    EXPECT_EQ(msgIds(dao->getTips("u2", 0, 0, kNow, "", "", 0)), std::vector<int32_t>{1});
}

TEST_F(TipsTableTest, QueriesRefuseBadArgumentsWithNoList) {
    auto dao = KXTipsDao::tipsDao();
    ASSERT_TRUE(dao->addTips({tip(1, "u1", "a")}));
    struct Case {
        std::string kxid;
        int32_t msgType, isDisplay;
        int64_t time;
        int32_t limit;
    };
    // Refused cases: an empty kxid, a negative type, a negative display state, a zero or negative
    // time, and a negative limit. The other tests use limit 0 for no cap.
    for (const Case& c : {Case{"", 0, 0, kNow, 0}, Case{"u1", -1, 0, kNow, 0}, Case{"u1", 0, -1, kNow, 0},
                          Case{"u1", 0, 0, 0, 0}, Case{"u1", 0, 0, -5, 0}, Case{"u1", 0, 0, kNow, -1}})
        EXPECT_FALSE(dao->getTips(c.kxid, c.msgType, c.isDisplay, c.time, "asc", "asc", c.limit))
            << c.kxid << " " << c.msgType << " " << c.isDisplay << " " << c.time << " " << c.limit;
    // Nothing valid is an empty list, not none.
    const auto none = dao->getTips("u9", 0, 0, kNow, "asc", "asc", 0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    // Guarded writes refuse before any statement.
    EXPECT_FALSE(dao->deleteTipsById(-1));
    EXPECT_FALSE(dao->deleteTipsByKxid("", kNow));
    EXPECT_FALSE(dao->deleteTipsByKxid("u1", 0));
    EXPECT_FALSE(dao->updateTipsDisplayStateById(-1, 0));
    EXPECT_FALSE(dao->updateTipsDisplayStateById(1, -1));
    EXPECT_FALSE(dao->updateTipsDisplayStateByKxid("", 0));
    EXPECT_FALSE(dao->updateTipsDisplayStateByKxid("u1", -1));
    // Rewriting an account to itself, or from or to an empty one, is refused.
    EXPECT_FALSE(dao->updateTipsAccountToKxid("u1", "u1"));
    EXPECT_FALSE(dao->updateTipsAccountToKxid("", "u1"));
    EXPECT_FALSE(dao->updateTipsAccountToKxid("u1", ""));
    // The row is still there after all the refusals.
    EXPECT_EQ(msgIds(dao->getTips("u1", 0, 0, kNow, "", "", 0)), std::vector<int32_t>{1});
}

TEST_F(TipsTableTest, TheValidityWindowIncludesItsStartAndExcludesItsEnd) {
    auto dao = KXTipsDao::tipsDao();
    // The window is [start, end): message 1 starts at kNow and counts, message 2 ends at kNow and
    // does not, and message 3 starts after it. Message 4 is inside its window but is of type 2.
    ASSERT_TRUE(dao->addTips({tip(1, "u1", "starts now", 0, 0, kNow, kNow + 10),
                              tip(2, "u1", "ends now", 0, 0, kNow - 10, kNow),
                              tip(3, "u1", "later", 0, 0, kNow + 1, kNow + 10),
                              tip(4, "u1", "kind 2", 0, KXTipsModel::kPassword, kNow - 10, kNow + 10)}));
    EXPECT_EQ(msgIds(dao->getTips("u1", 0, 0, kNow, "asc", "", 0)), std::vector<int32_t>{1});
    EXPECT_EQ(msgIds(dao->getTips("u1", 2, 0, kNow, "asc", "", 0)), std::vector<int32_t>{4});

    // Deleting by kxid at kNow removes the rows whose window has ended by then, here only message
    // 2.
    ASSERT_TRUE(dao->deleteTipsByKxid("u1", kNow));
    EXPECT_FALSE(dao->isExist(2, "u1"));
    EXPECT_TRUE(dao->isExist(1, "u1"));
    EXPECT_TRUE(dao->isExist(3, "u1"));
}

TEST_F(TipsTableTest, DirectionWordsOrderInAnyCaseAndLimitCaps) {
    auto dao = KXTipsDao::tipsDao();
    ASSERT_TRUE(dao->addTips({tip(10, "u1", "p2", 2), tip(11, "u1", "p1", 1), tip(12, "u1", "p1 again", 1)}));
    struct Case {
        std::string idWord, priorityWord;
        std::vector<int32_t> expected;
    };
    // The words are read in any case. When a priority word is given, it orders first and the id
    // word breaks ties: asc/asc gives priority 1 (ids 11 and 12) and then 10. An unknown id word
    // such as "up" gives the ascending order here.
    for (const Case& c : {Case{"ASC", "", {10, 11, 12}}, Case{"Desc", "", {12, 11, 10}},
                          Case{"asc", "asc", {11, 12, 10}}, Case{"desc", "ASC", {12, 11, 10}},
                          Case{"asc", "DESC", {10, 11, 12}}, Case{"up", "desc", {10, 11, 12}}}) {
        EXPECT_EQ(msgIds(dao->getTips("u1", 0, 0, kNow, c.idWord, c.priorityWord, 0)), c.expected)
            << c.idWord << "/" << c.priorityWord;
    }
    // The limit takes rows from the front of the ordered list. Priority ascending and id
    // descending give 12, 11, 10, so a limit of 1 gives 12 and a limit of 2 gives 12 and 11.
    EXPECT_EQ(msgIds(dao->getTips("u1", 0, 0, kNow, "desc", "asc", 1)), std::vector<int32_t>{12});
    EXPECT_EQ(msgIds(dao->getTips("u1", 0, 0, kNow, "desc", "asc", 2)), (std::vector<int32_t>{12, 11}));
}

TEST_F(TipsTableTest, DisplayStatesAndTheAccountRewrite) {
    auto dao = KXTipsDao::tipsDao();
    ASSERT_TRUE(dao->addTips({tip(1, "alice", "a"), tip(2, "alice", "b"), tip(3, "1001", "c")}));
    // Rows stored under the account name move to the kxid, joining message 3 that is already
    // there.
    ASSERT_TRUE(dao->updateTipsAccountToKxid("alice", "1001"));
    EXPECT_EQ(msgIds(dao->getTips("1001", 0, 0, kNow, "asc", "", 0)), (std::vector<int32_t>{1, 2, 3}));
    ASSERT_TRUE(dao->updateTipsDisplayStateByKxid("1001", 1));
    EXPECT_TRUE(dao->getTips("1001", 0, 0, kNow, "asc", "", 0)->empty());
    EXPECT_EQ(dao->getTips("1001", 0, 1, kNow, "asc", "", 0)->size(), 3u);
    // With ascending ids and limit 1, the first displayed row is message 1, which is then deleted
    // by its incrementId.
    const int32_t first = (*dao->getTips("1001", 0, 1, kNow, "asc", "", 1))[0].incrementId;
    ASSERT_TRUE(dao->deleteTipsById(first));
    EXPECT_EQ(msgIds(dao->getTips("1001", 0, 1, kNow, "asc", "", 0)), (std::vector<int32_t>{2, 3}));
}

}  // namespace
