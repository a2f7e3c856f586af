// KXUserDao: the account table "user" of the SDK's database, every account that logged in,
// registered or was imported on this device. A row is identified by its account and type;
// no operation makes a second row for the same pair. Passwords are stored as R7 blocks
// under the local key (automatic login needs them back); a row whose password cannot be
// deciphered reads with an empty one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/core/KXBaseDao.h"
#include "sdk/core/KXUserModel.h"

class KXUserDao : public KXBaseDao {
  public:
    static constexpr const char* kTableName = "user";

    // A new object per task; it creates or upgrades the table.
    static std::unique_ptr<KXUserDao> userDao();
    // The same on another database queue (tests, other files).
    explicit KXUserDao(std::shared_ptr<KXDatabaseQueue> queue = nullptr);

    void initTable() override;

    static KXUserModel userFromResultSet(const SqlRows& row);
    std::optional<KXUserModel> userWithAccount(std::string_view account, int32_t accountType);
    // Most recent login first; ties by the newest row.
    std::vector<KXUserModel> userArrayOfAccountType(int32_t accountType);
    int32_t countUserOfAccountType(int32_t accountType);
    bool isUserTableNil();
    int32_t lastAccountType();
    // The logins of every row of the platform id; 0 for an empty id.
    int64_t loginCountWithKxid(std::string_view kxid);

    bool insertUser(const KXUserModel& user);
    // Merges the record with its stored row (keeping stored ids, nicknames, bindings and the
    // changed-password mark the record lacks) and writes it; false when no row has its account
    // and type. The record is left merged.
    bool updateUser(KXUserModel& user);
    // Updates the row of the record's account and type, or inserts one when there is none,
    // the lookup and the write in one transaction.
    bool saveUser(KXUserModel& user);
    enum class InsertOutcome { Inserted, AlreadyStored, Failed };
    // Inserts the record unless its account and type have a row, the lookup and the insert
    // in one transaction. Failed: the database was busy or failed, or the password could not
    // be enciphered; nothing was stored.
    InsertOutcome insertUserIfAbsent(const KXUserModel& user);
    // saveUser, then on success the record becomes the last login account.
    bool saveUserAndUpdateLastAccountType(KXUserModel& user);
    bool deleteUserWithAccount(std::string_view account, int32_t accountType);
    // True only when a row took the new password.
    bool changePasswordWithAccount(std::string_view account, int32_t accountType, std::string_view newPassword);
    // One more login in one statement; false when no such row.
    bool increaseLoginCountWithAccount(std::string_view account, int32_t accountType);
    bool updateLoginTimeWithTime(int64_t time, std::string_view account, int32_t accountType);

  private:
    std::optional<platform::Bytes> encipheredPassword(std::string_view password);
    bool insertLocked(const KXUserModel& user);
    bool updateLocked(KXUserModel& user, const KXUserModel& stored);
    bool changeRow(std::string_view sql, SqlArguments args);
};
