/*
 * Builds account records. The two-argument constructor forwards to the three-argument one with the
 * platform type, which stamps the last login time from KXNumUtil::getTimeStampShort(). description
 * prints the main fields and always masks the password.
 */
#include "sdk/core/KXUserModel.h"

#include "sdk/core/KXNumUtil.h"

KXUserModel::KXUserModel(std::string account, std::string password)
    : KXUserModel(std::move(account), std::move(password), kPlatformAccount) {}

KXUserModel::KXUserModel(std::string account, std::string password, int32_t accountType)
    : account(std::move(account)),
      password(std::move(password)),
      accountType(accountType),
      lastLoginTime(KXNumUtil::getTimeStampShort()) {}

std::string KXUserModel::description() const {
    return "account=" + account + ", kxid=" + kxid + ", pwd=******, isAutoLogin=" + std::to_string(isAutoLogin ? 1 : 0) +
           ", accountType=" + std::to_string(accountType);
}
