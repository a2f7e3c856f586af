/*
 * Stores the server's account history locally and then tells observers it is done.
 * downloadKxidHistoryIfNeed asks the server only when the account table is empty; otherwise it
 * posts success at once, without a request. handleResponse saves each usable entry as a platform
 * account, marks the first saved one as the last login, clears the reply's data and always posts
 * the reply, failed or not.
 */
#include "sdk/core/KXDownloadKxidHistoryController.h"

#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXNumUtil.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/KXUserDao.h"

namespace {

// Turns an id into text: an integer as decimal text, a string as it is, and anything else as ""
// (the caller skips those entries).
std::string idText(const nlohmann::json& value) {
    if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
    if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
    if (value.is_string()) return value.get<std::string>();
    return {};
}

}  // namespace

void KXDownloadKxidHistoryController::downloadKxidHistoryIfNeed() {
    if (KXUserDao::userDao()->isUserTableNil()) {
        postData(nullptr, "kxid.user.kxidHistory", KXUrlUtil::kxidUrlStr());
    } else {
        postNotificationWithObject(KXResponseModel::succResponse());
    }
}

void KXDownloadKxidHistoryController::handleResponse(const KXResponseModelPtr& response) {
    const nlohmann::json& data = response->data();
    if (response->isSuccess() && data.is_object() && data.contains("uids") && data["uids"].is_array()) {
        // Timestamps go down by one per saved entry so the server's order survives: with A, B, C
        // and a start of T, they get T, T-1 and T-2. Skipped entries take no timestamp.
        int64_t t = KXNumUtil::getTimeStampShort();
        auto dao = KXUserDao::userDao();
        std::string newest;
        for (const nlohmann::json& entry : data["uids"]) {
            if (!entry.is_object()) continue;
            const std::string kxid = idText(entry.value("kxid", nlohmann::json()));
            if (kxid.empty()) continue;
            const nlohmann::json password = entry.value("password", nlohmann::json());
            // A string password is the generated one; a missing or non-string password is stored
            // empty and the account is marked as changed.
            const bool random = password.is_string();
            KXUserModel user(kxid, random ? password.get<std::string>() : std::string(), KXUserModel::kPlatformAccount);
            user.kxid = kxid;
            user.lastLoginTime = t;
            user.isRandomPassword = random;
            user.isPasswordChanged = !random;
            // newest takes the first entry that saved, so if A fails to save, B becomes the last
            // login.
            if (dao->saveUserAndUpdateLastAccountType(user) && newest.empty()) newest = kxid;
            --t;
        }
        // The list is newest first; its first account is the one last logged in.
        if (!newest.empty()) KXLoginUtil::setLastLoginAccount(newest, KXUserModel::kPlatformAccount);
    }
    // The history carries passwords: nothing of it travels further.
    response->setData(nullptr);
    postNotificationWithObject(response);
}
