/*
 * Stores saved accounts in one database table keyed by account and account type, with passwords
 * kept enciphered through KXR7Util. The constructor creates the table or adds the columns it
 * lacks. Reads map rows to KXUserModel through userFromResultSet. Writes that must see the stored
 * row first (update, save, insert-if-absent) run the lookup and the write in one transaction on
 * the database queue. The single-field changes go through changeRow, which fails when no row
 * matched.
 */
#include "sdk/core/KXUserDao.h"

#include "platform/foundation/Console.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXR7Util.h"

namespace {

// The row of an account: its account and type.
constexpr const char* kWhereAccount = " WHERE account = ? AND account_type = ?";

}  // namespace

std::unique_ptr<KXUserDao> KXUserDao::userDao() {
    return std::make_unique<KXUserDao>();
}

KXUserDao::KXUserDao(std::shared_ptr<KXDatabaseQueue> queue) : KXBaseDao(kTableName) {
    // With no queue given, the base class's own queue is used.
    if (queue) setDbQueue(std::move(queue));
    initTable();
}

void KXUserDao::initTable() {
    const std::string& table = quotedTable();
    if (!isTableExist()) {
        queueUpdateIndatabaseWithSql(
            "CREATE TABLE IF NOT EXISTS " + table +
            " (id integer primary key autoincrement, account text default '', nickname text default '',"
            " password blob, account_type integer, binded_account_type integer, binded_account text default '',"
            " last_login_time integer, is_auto_login integer, is_password_changed integer,"
            " is_random_password integer, login_count integer, kxid text default '')");
        // A new table already has every column, so the upgrade steps are skipped.
        return;
    }
    // Columns older versions lack.
    if (!columnExists(m_tableName, "is_random_password")) {
        queueUpdateIndatabaseWithSql("ALTER TABLE " + table + " ADD COLUMN is_random_password integer");
    }
    if (!columnExists(m_tableName, "login_count")) {
        queueUpdateIndatabaseWithSql("ALTER TABLE " + table + " ADD COLUMN login_count integer");
    }
    if (!columnExists(m_tableName, "kxid")) {
        queueUpdateIndatabaseWithSql("ALTER TABLE " + table + " ADD COLUMN kxid text default ''");
    }
}

KXUserModel KXUserDao::userFromResultSet(const SqlRows& row) {
    KXUserModel user;
    user.account = row.stringForColumn("account");
    user.kxid = row.stringForColumn("kxid");
    user.nickname = row.stringForColumn("nickname");
    user.bindedAccount = row.stringForColumn("binded_account");
    const std::optional<platform::Bytes> password = KXR7Util::R7DecodeLocal(row.dataForColumn("password"));
    // A password that cannot be decoded reads as an empty string rather than failing the row.
    user.password = password ? std::string(password->begin(), password->end()) : std::string();
    user.accountType = row.intForColumn("account_type");
    user.bindedAccountType = row.intForColumn("binded_account_type");
    user.lastLoginTime = row.longForColumn("last_login_time");
    user.isAutoLogin = row.boolForColumn("is_auto_login");
    user.isPasswordChanged = row.boolForColumn("is_password_changed");
    user.isRandomPassword = row.boolForColumn("is_random_password");
    user.loginCount = row.intForColumn("login_count");
    return user;
}

std::optional<KXUserModel> KXUserDao::userWithAccount(std::string_view account, int32_t accountType) {
    std::optional<SqlRows> rows = queueQueryIndatabaseWithSql(
        "SELECT * FROM " + quotedTable() + kWhereAccount + " ORDER BY id", {account, accountType});
    if (!rows || !rows->next()) return std::nullopt;
    return userFromResultSet(*rows);
}

std::vector<KXUserModel> KXUserDao::userArrayOfAccountType(int32_t accountType) {
    std::vector<KXUserModel> users;
    std::optional<SqlRows> rows = queueQueryIndatabaseWithSql(
        "SELECT * FROM " + quotedTable() + " WHERE account_type = ? ORDER BY last_login_time DESC, id DESC",
        {accountType});
    while (rows && rows->next())
        users.push_back(userFromResultSet(*rows));
    return users;
}

int32_t KXUserDao::countUserOfAccountType(int32_t accountType) {
    std::optional<SqlRows> rows = queueQueryIndatabaseWithSql(
        "SELECT COUNT(*) AS n FROM " + quotedTable() + " WHERE account_type = ?", {accountType});
    // A failed query counts as zero users.
    return rows && rows->next() ? rows->intForColumn("n") : 0;
}

bool KXUserDao::isUserTableNil() {
    std::optional<SqlRows> rows = queueQueryIndatabaseWithSql("SELECT COUNT(*) AS n FROM " + quotedTable());
    // A failed query also reports the table as empty.
    return !(rows && rows->next() && rows->longForColumn("n") > 0);
}

int32_t KXUserDao::lastAccountType() {
    return KXLoginUtil::lastLoginAccountType();
}

int64_t KXUserDao::loginCountWithKxid(std::string_view kxid) {
    // An empty kxid returns 0 without a query.
    if (kxid.empty()) return 0;
    std::optional<SqlRows> rows = queueQueryIndatabaseWithSql(
        "SELECT SUM(login_count) AS n FROM " + quotedTable() + " WHERE kxid = ?", {kxid});
    return rows && rows->next() ? rows->longForColumn("n") : 0;
}

std::optional<platform::Bytes> KXUserDao::encipheredPassword(std::string_view password) {
    std::optional<platform::Bytes> block = KXR7Util::R7EncodeUTF8(password);
    // The log names no account and no password.
    if (!block) platform::Console::log("SDK database: a password cannot be enciphered; the account is not stored");
    return block;
}

bool KXUserDao::insertLocked(const KXUserModel& user) {
    std::optional<platform::Bytes> password = encipheredPassword(user.password);
    // An account whose password cannot be enciphered is not stored at all.
    if (!password) return false;
    return queueUpdateIndatabaseWithSql(
        "INSERT INTO " + quotedTable() +
            " (account, kxid, nickname, password, account_type, binded_account_type, binded_account,"
            " last_login_time, is_auto_login, is_password_changed, is_random_password, login_count)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {user.account, user.kxid, user.nickname, std::move(*password), user.accountType, user.bindedAccountType,
         user.bindedAccount, user.lastLoginTime, user.isAutoLogin, user.isPasswordChanged, user.isRandomPassword,
         user.loginCount});
}

bool KXUserDao::updateLocked(KXUserModel& user, const KXUserModel& stored) {
    // Empty or zero fields of the incoming user take the stored values, and the bound type and
    // account are taken as a pair. The merge happens on the caller's model, so the caller sees the
    // saved state.
    if (user.kxid.empty() && !stored.kxid.empty()) user.kxid = stored.kxid;
    if (user.nickname.empty()) user.nickname = stored.nickname;
    if (user.bindedAccountType == 0 && stored.bindedAccountType != 0) {
        user.bindedAccountType = stored.bindedAccountType;
        user.bindedAccount = stored.bindedAccount;
    }
    // A password once marked changed stays marked.
    if (!user.isPasswordChanged && stored.isPasswordChanged) user.isPasswordChanged = true;
    // Compared with the decoded stored password; a new password marks the account changed and no
    // longer random.
    if (user.password != stored.password) {
        user.isPasswordChanged = true;
        user.isRandomPassword = false;
    }
    std::optional<platform::Bytes> password = encipheredPassword(user.password);
    if (!password) return false;
    // login_count is not in the SET list, so saving keeps the stored count; account and account
    // type go last to match kWhereAccount.
    return queueUpdateIndatabaseWithSql(
        "UPDATE " + quotedTable() +
            " SET nickname = ?, kxid = ?, password = ?, binded_account_type = ?, binded_account = ?,"
            " last_login_time = ?, is_auto_login = ?, is_password_changed = ?, is_random_password = ?" +
            kWhereAccount,
        {user.nickname, user.kxid, std::move(*password), user.bindedAccountType, user.bindedAccount,
         user.lastLoginTime, user.isAutoLogin, user.isPasswordChanged, user.isRandomPassword, user.account,
         user.accountType});
}

bool KXUserDao::insertUser(const KXUserModel& user) {
    return insertLocked(user);
}

bool KXUserDao::updateUser(KXUserModel& user) {
    return dbQueue().inTransaction([&] {
        const std::optional<KXUserModel> stored = userWithAccount(user.account, user.accountType);
        // No stored row means nothing is written, and the transaction reports failure.
        return stored && updateLocked(user, *stored);
    });
}

bool KXUserDao::saveUser(KXUserModel& user) {
    return dbQueue().inTransaction([&] {
        const std::optional<KXUserModel> stored = userWithAccount(user.account, user.accountType);
        // An upsert: the lookup and the write share one transaction, so no other write can come
        // between them.
        return stored ? updateLocked(user, *stored) : insertLocked(user);
    });
}

KXUserDao::InsertOutcome KXUserDao::insertUserIfAbsent(const KXUserModel& user) {
    InsertOutcome outcome = InsertOutcome::Failed;
    const bool committed = dbQueue().inTransaction([&] {
        if (userWithAccount(user.account, user.accountType)) {
            outcome = InsertOutcome::AlreadyStored;
            // Returning true commits a transaction that wrote nothing; the outcome records that
            // the row was already there.
            return true;
        }
        if (!insertLocked(user)) return false;
        outcome = InsertOutcome::Inserted;
        return true;
    });
    // A transaction that did not commit reports Failed, whatever the lambda set.
    return committed ? outcome : InsertOutcome::Failed;
}

bool KXUserDao::saveUserAndUpdateLastAccountType(KXUserModel& user) {
    if (!saveUser(user)) return false;
    // The last account is recorded only after the row was saved.
    KXLoginUtil::setLastLoginAccount(user.account, user.accountType);
    return true;
}

bool KXUserDao::deleteUserWithAccount(std::string_view account, int32_t accountType) {
    // Succeeds even when no row matched, unlike the changeRow updates.
    return queueUpdateIndatabaseWithSql("DELETE FROM " + quotedTable() + kWhereAccount, {account, accountType});
}

bool KXUserDao::changeRow(std::string_view sql, SqlArguments args) {
    int changes = 0;
    // An update that ran but matched no row still fails, so an unknown account returns false.
    return dbQueue().update(sql, args, &changes) && changes > 0;
}

bool KXUserDao::changePasswordWithAccount(std::string_view account, int32_t accountType,
                                          std::string_view newPassword) {
    std::optional<platform::Bytes> password = encipheredPassword(newPassword);
    if (!password) return false;
    // A new password also clears the random flag and sets the changed flag.
    return changeRow("UPDATE " + quotedTable() + " SET password = ?, is_random_password = 0, is_password_changed = 1" +
                         kWhereAccount,
                     {std::move(*password), account, accountType});
}

bool KXUserDao::increaseLoginCountWithAccount(std::string_view account, int32_t accountType) {
    // Rows that gained the column by an upgrade hold null there.
    return changeRow("UPDATE " + quotedTable() + " SET login_count = COALESCE(login_count, 0) + 1" + kWhereAccount,
                     {account, accountType});
}

bool KXUserDao::updateLoginTimeWithTime(int64_t time, std::string_view account, int32_t accountType) {
    // The time is bound first, then the account pair that kWhereAccount expects.
    return changeRow("UPDATE " + quotedTable() + " SET last_login_time = ?" + kWhereAccount,
                     {time, account, accountType});
}
