// KXUserModel: the in-memory form of one SDK account. The password is held in plain text
// here (the account table keeps it enciphered) and never appears in the description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class KXUserModel {
  public:
    static constexpr int32_t kGameAccount = 1;
    static constexpr int32_t kPlatformAccount = 2;

    KXUserModel() = default;
    // A platform account (type 2).
    KXUserModel(std::string account, std::string password);
    // kxid, bound account and nickname empty; automatic login on; no bound type; the last
    // login now; no changed or random password; no logins; no captcha.
    KXUserModel(std::string account, std::string password, int32_t accountType);

    std::string account;
    std::string kxid;
    std::string password;
    bool isAutoLogin = true;
    int32_t accountType = kPlatformAccount;
    std::string bindedAccount;
    int32_t bindedAccountType = 0;
    // Seconds since 1970; 64-bit so that times past 2038 survive a round trip.
    int64_t lastLoginTime = 0;
    bool isPasswordChanged = false;
    std::string nickname;
    bool isRandomPassword = false;
    int32_t loginCount = 0;
    std::optional<std::string> captcha;

    // "account=%@, kxid=%@, pwd=%@, isAutoLogin=%d, accountType=%d" with the password as "******".
    std::string description() const;
};
