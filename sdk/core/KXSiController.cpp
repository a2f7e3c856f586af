/*
 * Keeps the device token in the user defaults. beginGetSi requests a token with no body, and
 * handleResponse saves the reply's "si" text only on a successful reply with a string value, then
 * notifies with the reply either way.
 */
#include "sdk/core/KXSiController.h"

#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/KXUserDefaultUtil.h"

std::string KXSiController::si() {
    // An absent key reads as empty, which isSiExist treats as no token.
    return KXUserDefaultUtil::stringForKey(kSiKey).value_or(std::string());
}

void KXSiController::saveSI(const std::string& token) {
    if (!token.empty()) KXUserDefaultUtil::setObject(token, kSiKey);
}

void KXSiController::beginGetSi() {
    postData(nullptr, "si.apply", KXUrlUtil::siUrlStr());
}

void KXSiController::handleResponse(const KXResponseModelPtr& response) {
    if (response->isSuccess() && response->data().is_object()) {
        auto token = response->data().find("si");
        if (token != response->data().end() && token->is_string()) saveSI(token->get<std::string>());
    }
    postNotificationWithObject(response);
}
