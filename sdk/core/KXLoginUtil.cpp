/*
 * Reads and writes the login preferences in the user defaults through KXUserDefaultUtil, under
 * fixed keys or under keys built from an account or a platform id. Loosely typed stored values,
 * such as flags kept as text or list elements of mixed types, are read through integerValue and
 * textReadsTrue, which turn anything unreadable into 0 or false. The wrong-password history is a
 * string "older@latest" that each write shifts by one place. isLastLoginPasswordFail reads that
 * history for the account of the current shared user.
 */
#include "sdk/core/KXLoginUtil.h"

#include <algorithm>
#include <charconv>

#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/core/KXUserModel.h"

namespace {

// The integer a text or number stands for (leading digits of text); 0 otherwise.
int64_t integerValue(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) return static_cast<int64_t>(value.get<double>());
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos) return 0;
        // from_chars accepts a leading '-' but not '+', so the plus is skipped by hand. A text
        // with no leading digits leaves number at 0, and "12ab" gives 12.
        if (text[start] == '+') ++start;
        int64_t number = 0;
        std::from_chars(text.data() + start, text.data() + text.size(), number);
        return number;
    }
    return 0;
}

// A flag as text reads true for a leading non-zero digit or "y"/"t" in any case.
bool textReadsTrue(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return false;
    const char c = text[start];
    if (c == 'y' || c == 'Y' || c == 't' || c == 'T') return true;
    // Any other text goes through integerValue: " 3" reads true, while "0", "no" and "" read
    // false.
    return integerValue(nlohmann::json(std::string(text))) != 0;
}

}  // namespace

void KXLoginUtil::setIsAutoLoginH5(bool on) {
    KXUserDefaultUtil::setBool(on, kIsAutoLoginH5Key);
}

bool KXLoginUtil::isAutoLoginH5() {
    // An absent key counts as true, so a fresh install reads true until the flag is first stored.
    return !KXUserDefaultUtil::isObjectExistForKey(kIsAutoLoginH5Key) || KXUserDefaultUtil::boolForKey(kIsAutoLoginH5Key);
}

void KXLoginUtil::setIsAutoLoginSDK(bool on) {
    KXUserDefaultUtil::setBool(on, kIsAutoLoginSdkKey);
}

bool KXLoginUtil::isAutoLoginSDK() {
    return KXUserDefaultUtil::boolForKey(kIsAutoLoginSdkKey);
}

void KXLoginUtil::setLastLoginAccount(std::string_view account, int32_t accountType) {
    KXUserDefaultUtil::setObject(std::string(account), kLastLoginAccountKey);
    KXUserDefaultUtil::setInt(accountType, kLastLoginTypeKey);
}

std::optional<std::string> KXLoginUtil::lastLoginAccount() {
    return KXUserDefaultUtil::stringForKey(kLastLoginAccountKey);
}

int32_t KXLoginUtil::lastLoginAccountType() {
    const int32_t type = KXUserDefaultUtil::intForKey(kLastLoginTypeKey);
    // For example, a stored 0 (what an unset key reads as) or a 7 both come back as 2.
    return type == KXUserModel::kGameAccount || type == KXUserModel::kPlatformAccount ? type
                                                                                      : KXUserModel::kPlatformAccount;
}

std::string KXLoginUtil::lastLoginNickname() {
    // A game account greets with the fixed default nickname, and no table lookup is made.
    if (lastLoginAccountType() != KXUserModel::kPlatformAccount) return kDefaultNickname;
    const std::string account = lastLoginAccount().value_or(std::string());
    const std::optional<KXUserModel> user = KXUserDao::userDao()->userWithAccount(account, KXUserModel::kPlatformAccount);
    // "Longer than one character" counts characters, not bytes.
    if (user) {
        // Only UTF-8 continuation bytes (10xxxxxx) are left out of the count. So "李" (three bytes)
        // counts 1 and falls back to the account, while "李四" counts 2 and is returned.
        const auto characters = std::count_if(user->nickname.begin(), user->nickname.end(),
                                              [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        if (characters > 1) return user->nickname;
    }
    return account;
}

std::string KXLoginUtil::passwordFailKey(std::string_view account) {
    return std::string(kPasswordFailKeyPrefix) + "_" + std::string(account);
}

void KXLoginUtil::setLastLoginPasswordFailFlag(bool failed, std::string_view account) {
    const std::string key = passwordFailKey(account);
    // No text stored (or none readable as text) starts the history.
    const std::string stored = KXUserDefaultUtil::stringForKey(key).value_or("0@0");
    const size_t at = stored.find('@');
    // The old latest flag becomes the new older one. For example, stored "0@1" with failed=false
    // becomes "1@0". A text without '@' makes the older part empty, and the next line drops
    // anything after a second '@'.
    std::string latest = at == std::string::npos ? std::string() : stored.substr(at + 1);
    latest = latest.substr(0, latest.find('@'));
    KXUserDefaultUtil::setObject(latest + "@" + (failed ? "1" : "0"), key);
}

bool KXLoginUtil::isLastLoginPasswordFail() {
    const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel();
    const std::optional<std::string> stored =
        KXUserDefaultUtil::stringForKey(passwordFailKey(user ? user->account : std::string()));
    if (!stored) return false;
    const size_t at = stored->find('@');
    if (at == std::string::npos) return false;
    const std::string_view before = std::string_view(*stored).substr(0, at);
    std::string_view latest = std::string_view(*stored).substr(at + 1);
    latest = latest.substr(0, latest.find('@'));
    // For example, "1@0" gives true, while "1@1", "0@0" or a text without '@' give false.
    return textReadsTrue(before) && !textReadsTrue(latest);
}

std::string KXLoginUtil::tipsKey(std::string_view kxid, int32_t tipsType, int32_t subType) {
    return std::string(kxid) + "_" + std::to_string(tipsType) + "_" + std::to_string(subType);
}

std::optional<nlohmann::json> KXLoginUtil::TipsLoginAtWithKxid(std::string_view kxid, int32_t tipsType,
                                                               int32_t subType) {
    return KXUserDefaultUtil::objectForKey(tipsKey(kxid, tipsType, subType));
}

void KXLoginUtil::setTipsLoginAtWithArray(const std::optional<nlohmann::json>& list, std::string_view kxid,
                                          int32_t tipsType, int32_t subType) {
    // An absent or non-array list leaves the stored list untouched rather than clearing it.
    if (!list || !list->is_array()) return;
    nlohmann::json sorted = *list;
    std::stable_sort(sorted.begin(), sorted.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
        // Elements that read as 0 (objects, non-numeric text) sort together with zero. stable_sort
        // keeps equal values in their given order, so ["5","2",2] becomes ["2",2,"5"].
        return integerValue(a) < integerValue(b);
    });
    KXUserDefaultUtil::setObject(std::move(sorted), tipsKey(kxid, tipsType, subType));
}

void KXLoginUtil::clearTipsLoginAtWith(std::string_view kxid, int32_t tipsType, int32_t subType) {
    KXUserDefaultUtil::removeObjectForKey(tipsKey(kxid, tipsType, subType));
}
