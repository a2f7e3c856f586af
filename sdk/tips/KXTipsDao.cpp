/*
 * Stores and queries tip messages in one table through the base DAO's queued statements.
 * Construction optionally replaces the database queue, then makes sure the table and its extend
 * column exist. Values always go in as bound arguments; the only text built into a statement is
 * the quoted table name and the checked sort words. Read rows become models through
 * formatFromResultSet, which also parses the extend JSON.
 */
#include "sdk/tips/KXTipsDao.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

// "ASC" or "DESC" for the two direction words in any case; else nullopt (no order key).
std::optional<std::string> directionWord(std::string_view word) {
    // Lowercases byte by byte, so "Desc" gives "DESC", while "" or any other word gives nullopt.
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "asc") return "ASC";
    if (lower == "desc") return "DESC";
    return std::nullopt;
}

// The records with every (msgId, kxid) pair once, the last record of a pair in its place.
std::vector<const KXTipsModel*> lastOfEachPair(const std::vector<KXTipsModel>& tips) {
    // Walking from the end makes the first sighting of a pair its last record, and the reverse
    // restores the original order of the records kept. For example, [A(1,u), B(2,u), C(1,u)] gives
    // [B, C]. The pointers and string_view keys point into tips, which must outlive the result.
    std::set<std::pair<int32_t, std::string_view>> seen;
    std::vector<const KXTipsModel*> kept;
    for (auto it = tips.rbegin(); it != tips.rend(); ++it)
        if (seen.emplace(it->msgId, it->kxid).second) kept.push_back(&*it);
    std::reverse(kept.begin(), kept.end());
    return kept;
}

}  // namespace

std::unique_ptr<KXTipsDao> KXTipsDao::tipsDao() {
    return std::make_unique<KXTipsDao>();
}

// A null queue leaves the base class's queue as it is. The schema check runs on every
// construction.
KXTipsDao::KXTipsDao(std::shared_ptr<KXDatabaseQueue> queue) : KXBaseDao(kTableName) {
    if (queue) setDbQueue(std::move(queue));
    initTable();
}

// A new table gets the full schema. An existing table without extend gains the column with default
// ''. An existing table that already has extend is left unchanged.
void KXTipsDao::initTable() {
    if (!isTableExist()) {
        queueUpdateIndatabaseWithSql("CREATE TABLE IF NOT EXISTS " + quotedTable() +
                                     " (id INTEGER PRIMARY KEY AUTOINCREMENT, msg_id INTEGER NOT NULL,"
                                     " kxid TEXT NOT NULL, content TEXT NOT NULL, content_url TEXT NOT NULL,"
                                     " priority INTEGER NOT NULL, msg_rate INTEGER NOT NULL,"
                                     " display_time INTEGER NOT NULL, is_display INTEGER NOT NULL,"
                                     " start_time INTEGER NOT NULL, end_time INTEGER NOT NULL,"
                                     " msg_type INTEGER DEFAULT -1, extend TEXT DEFAULT '')");
    } else if (!columnExists(m_tableName, "extend")) {
        queueUpdateIndatabaseWithSql("ALTER TABLE " + quotedTable() + " ADD COLUMN extend TEXT DEFAULT ''");
    }
}

// Existence is checked per record before the batch runs, so a pair listed twice would look new
// both times. Deduplicating first stops the batch from inserting such a pair twice.
bool KXTipsDao::addTips(const std::vector<KXTipsModel>& tips) {
    if (tips.empty()) return false;
    std::vector<SqlBatchEntry> batch;
    for (const KXTipsModel* tip : lastOfEachPair(tips)) {
        if (isExist(tip->msgId, tip->kxid)) {
            batch.push_back(createArgumentsDictionary(
                "UPDATE " + quotedTable() +
                    " SET content = ?, content_url = ?, priority = ?, msg_rate = ?, display_time = ?,"
                    " is_display = ?, start_time = ?, end_time = ?, msg_type = ?, extend = ?"
                    " WHERE msg_id = ? AND kxid = ?",
                {tip->content, tip->contentUrl, tip->priority, tip->msgRate, tip->displayTime, tip->isDisplay,
                 tip->startTime, tip->endTime, tip->msgType, tip->extend, tip->msgId, tip->kxid}));
        } else {
            batch.push_back(createArgumentsDictionary(
                "INSERT INTO " + quotedTable() +
                    " (msg_id, kxid, content, content_url, priority, msg_rate, display_time, is_display,"
                    " start_time, end_time, msg_type, extend) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {tip->msgId, tip->kxid, tip->content, tip->contentUrl, tip->priority, tip->msgRate,
                 tip->displayTime, tip->isDisplay, tip->startTime, tip->endTime, tip->msgType, tip->extend}));
        }
    }
    return queueUpdateinTransaction(batch);
}

std::optional<std::vector<KXTipsModel>> KXTipsDao::getTips(std::string_view kxid, int32_t msgType, int32_t isDisplay,
                                                           int64_t currentTime,
                                                           std::string_view incrementIdSortDirection,
                                                           std::string_view prioritySortDirection, int32_t limit) {
    // Validation failures give nullopt, while a failed query further down gives an empty list.
    if (kxid.empty() || msgType < 0 || isDisplay < 0 || currentTime <= 0 || limit < 0) return std::nullopt;
    std::string sql = "SELECT * FROM " + quotedTable() +
                      " WHERE kxid = ? AND msg_type = ? AND is_display = ? AND start_time <= ? AND end_time > ?";
    std::vector<std::string> keys;
    // Only the two checked direction words ever reach the statement text.
    if (std::optional<std::string> word = directionWord(prioritySortDirection)) keys.push_back("priority " + *word);
    if (std::optional<std::string> word = directionWord(incrementIdSortDirection)) keys.push_back("id " + *word);
    for (size_t i = 0; i < keys.size(); ++i)
        sql += (i == 0 ? " ORDER BY " : ", ") + keys[i];
    SqlArguments args{kxid, msgType, isDisplay, currentTime, currentTime};
    if (limit > 0) {
        sql += " LIMIT ?";
        // The limit is bound as an argument rather than written into the text. A limit of 0 adds
        // no LIMIT, which means all rows.
        args.emplace_back(limit);
    }
    std::vector<KXTipsModel> tips;
    std::optional<SqlRows> rows = queueQueryIndatabaseWithSql(sql, args);
    while (rows && rows->next())
        tips.push_back(formatFromResultSet(*rows));
    return tips;
}

bool KXTipsDao::deleteTipsById(int32_t incrementId) {
    // Unlike the controller's guard, id 0 is accepted here.
    if (incrementId < 0) return false;
    return queueUpdateIndatabaseWithSql("DELETE FROM " + quotedTable() + " WHERE id = ?", {incrementId});
}

bool KXTipsDao::deleteTipsByKxid(std::string_view kxid, int64_t currentTime) {
    if (kxid.empty() || currentTime <= 0) return false;
    // Removes only expired rows, those whose end_time is at or before the given time.
    return queueUpdateIndatabaseWithSql("DELETE FROM " + quotedTable() + " WHERE kxid = ? AND end_time <= ?",
                                        {kxid, currentTime});
}

bool KXTipsDao::updateTipsDisplayStateById(int32_t incrementId, int32_t displayState) {
    if (incrementId < 0 || displayState < 0) return false;
    return queueUpdateIndatabaseWithSql("UPDATE " + quotedTable() + " SET is_display = ? WHERE id = ?",
                                        {displayState, incrementId});
}

bool KXTipsDao::updateTipsDisplayStateByKxid(std::string_view kxid, int32_t displayState) {
    if (kxid.empty() || displayState < 0) return false;
    return queueUpdateIndatabaseWithSql("UPDATE " + quotedTable() + " SET is_display = ? WHERE kxid = ?",
                                        {displayState, kxid});
}

bool KXTipsDao::updateTipsAccountToKxid(std::string_view account, std::string_view kxid) {
    // Equal names are refused because the update would change nothing.
    if (account.empty() || kxid.empty() || account == kxid) return false;
    return queueUpdateIndatabaseWithSql("UPDATE " + quotedTable() + " SET kxid = ? WHERE kxid = ?", {kxid, account});
}

bool KXTipsDao::isExist(int32_t msgId, std::string_view kxid) {
    if (msgId < 0 || kxid.empty()) return false;
    std::optional<SqlRows> rows = queueQueryIndatabaseWithSql(
        "SELECT COUNT(*) AS count FROM " + quotedTable() + " WHERE msg_id = ? AND kxid = ?", {msgId, kxid});
    // A failed query or an empty result counts as not existing.
    return rows && rows->next() && rows->longForColumn("count") > 0;
}

KXTipsModel KXTipsDao::formatFromResultSet(const SqlRows& row) {
    KXTipsModel tip(row.intForColumn("msg_id"), row.stringForColumn("kxid"), row.stringForColumn("content"),
                    row.stringForColumn("content_url"), row.intForColumn("priority"), row.intForColumn("msg_rate"),
                    row.intForColumn("display_time"), row.intForColumn("is_display"),
                    row.longForColumn("start_time"), row.longForColumn("end_time"), row.intForColumn("msg_type"),
                    row.stringForColumn("extend"));
    tip.incrementId = row.intForColumn("id");
    // Parsing runs with exceptions off. Text that is not valid JSON leaves extendDic at its
    // default, and an empty extend is not parsed at all.
    if (!tip.extend.empty()) {
        nlohmann::json parsed = nlohmann::json::parse(tip.extend, nullptr, false);
        if (!parsed.is_discarded()) tip.extendDic = std::move(parsed);
    }
    return tip;
}
