// KXLoginUtil: the login preferences that outlive the process, in the user defaults: the two
// automatic-login flags, the last account and its type, an account's wrong-password
// history, and the login counts at which tip banners are due.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class KXLoginUtil {
  public:
    static constexpr const char* kIsAutoLoginH5Key = "kx_user_default_key_is_auto_login_h5";
    static constexpr const char* kIsAutoLoginSdkKey = "kx_user_default_key_is_auto_login_sdk";
    static constexpr const char* kLastLoginAccountKey = "kx_user_default_key_last_login_account";
    static constexpr const char* kLastLoginTypeKey = "kxg_sdk_last_login_user_type_key";
    static constexpr const char* kPasswordFailKeyPrefix = "kx_user_default_key_last_login_password_fail";
    static constexpr const char* kDefaultNickname = "亲爱的玩家";

    // The login page's choice to remember the password; true when never stored.
    static void setIsAutoLoginH5(bool on);
    static bool isAutoLoginH5();
    // The next start may log in silently; false when never stored.
    static void setIsAutoLoginSDK(bool on);
    static bool isAutoLoginSDK();

    static void setLastLoginAccount(std::string_view account, int32_t accountType);
    static std::optional<std::string> lastLoginAccount();
    // The stored type when it is 1 or 2; 2 otherwise.
    static int32_t lastLoginAccountType();
    // The name the welcome banner greets.
    static std::string lastLoginNickname();

    // Keeps the two latest wrong-password flags of an account ("older@latest").
    static void setLastLoginPasswordFailFlag(bool failed, std::string_view account);
    // The current user's attempt before the latest used a wrong password and the latest did not.
    static bool isLastLoginPasswordFail();

    // Login counts at which a tip banner is due, per platform id and tip kind.
    static std::optional<nlohmann::json> TipsLoginAtWithKxid(std::string_view kxid, int32_t tipsType,
                                                             int32_t subType);
    // Stores the list sorted by the integer value of its elements; nothing for no list.
    static void setTipsLoginAtWithArray(const std::optional<nlohmann::json>& list, std::string_view kxid,
                                        int32_t tipsType, int32_t subType);
    static void clearTipsLoginAtWith(std::string_view kxid, int32_t tipsType, int32_t subType);

  private:
    static std::string passwordFailKey(std::string_view account);
    static std::string tipsKey(std::string_view kxid, int32_t tipsType, int32_t subType);
};
