/*
 * Answers the account bridge actions: login, registration, password change, login history,
 * auto-login flags and logout, and tells the game of login and logout results by notification. The
 * three server requests go through request controllers that report back by notification. Each kind
 * of request has a Waiting slot holding the page's callback id and the observation; wait fills it
 * before the request starts, and answer empties it when the controller's notification arrives.
 * Replies reshape the server data into the keys the pages read. Page and native account types are
 * mapped both ways, with 0 standing for no usable type.
 */
#include "sdk/web/KXLoginService.h"

#include <cstdint>

#include "platform/web/WebView.h"
#include "sdk/core/KXChangePasswordController.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXJsonText.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXLoginController.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXNotificationUtil.h"
#include "sdk/core/KXNumUtil.h"
#include "sdk/core/KXRegisterController.h"
#include "sdk/core/KXResult.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/web/KXPageHooks.h"
#include "sdk/web/KXUserUtil.h"

namespace {

constexpr const char* kLoginServiceName = "KXLoginService";

// A notification without a non-null result object is treated as the default failure.
KXResponseModelPtr resultOf(const platform::Notification& notification) {
    const KXResponseModelPtr* result = notification.objectAs<KXResponseModelPtr>();
    return result != nullptr && *result ? *result : KXResponseModel::failDefaultResponse();
}

// The named values of a reply's data that are present.
void copyPresent(const nlohmann::json& from, nlohmann::json& to, std::initializer_list<const char*> keys) {
    // Keys absent from the reply stay absent in the page's data rather than becoming null.
    if (!from.is_object()) return;
    for (const char* key : keys)
        if (const auto it = from.find(key); it != from.end()) to[key] = *it;
}

// A boolean or a number, as a flag; nullopt for anything else.
std::optional<bool> flagOf(const nlohmann::json& arguments, const char* key) {
    const auto it = arguments.find(key);
    if (it == arguments.end()) return std::nullopt;
    if (it->is_boolean()) return it->get<bool>();
    // Any non-zero number counts as true, so 0.5 gives true; text such as "1" gives nullopt.
    if (it->is_number()) return it->get<double>() != 0;
    return std::nullopt;
}

}  // namespace

// The handlers capture this, and so do the notification observers made below, so the service must
// outlive both.
KXLoginService::KXLoginService() {
    addAction("login", [this](const BridgeCommand& c) { login(c); });
    addAction("registerKxid", [this](const BridgeCommand& c) { registerKxid(c); });
    addAction("changePassword", [this](const BridgeCommand& c) { changePassword(c); });
    addAction("loginNotifyCp", [this](const BridgeCommand& c) { loginNotifyCp(c); });
    addAction("getLoginConfig", [this](const BridgeCommand& c) { getLoginConfig(c); });
    addAction("getLoginHistory", [this](const BridgeCommand& c) { getLoginHistory(c); });
    addAction("getKXIDLoginHistoryCount", [this](const BridgeCommand& c) { getKXIDLoginHistoryCount(c); });
    addAction("deleteLoginHistory", [this](const BridgeCommand& c) { deleteLoginHistory(c); });
    addAction("exitSdk", [this](const BridgeCommand& c) { exitSdk(c); });
    addAction("logout", [this](const BridgeCommand& c) { logout(c); });
    addAction("logoutNotifyCp", [this](const BridgeCommand& c) { logoutNotifyCp(c); });
    addAction("setAutoLoginState", [this](const BridgeCommand& c) { setAutoLoginState(c); });
}

int32_t KXLoginService::nativeAccountType(int64_t pageType) {
    // A value outside the 32-bit range would be cut short by the cast, so it gives 0, the no-type
    // result.
    if (pageType < INT32_MIN || pageType > INT32_MAX) return 0;
    return KXUserUtil::accountTypeWithH5AccountType(static_cast<int32_t>(pageType));
}

int32_t KXLoginService::pageAccountType(int32_t nativeType) {
    return KXUserUtil::h5AccountTypeWithAccountType(nativeType);
}

void KXLoginService::wait(Waiting& waiting, const std::string& callbackId) {
    // Only one request of each kind is answered. An earlier page still waiting gets a failure
    // before its callback id is replaced.
    if (!waiting.callbackId.empty()) {
        const std::string earlier = waiting.callbackId;
        waiting.callbackId.clear();
        sendDefaultFailureWithCallbackId(earlier);
    }
    waiting.callbackId = callbackId;
}

void KXLoginService::answer(Waiting& waiting, const KXResponseModelPtr& result) {
    waiting.observation.reset();
    // The callback id is copied and cleared before sending, so each request is answered at most
    // once.
    const std::string callbackId = waiting.callbackId;
    waiting.callbackId.clear();
    if (!callbackId.empty()) sendResultWithResponse(result, callbackId);
}

void KXLoginService::login(const BridgeCommand& command) {
    const std::string account = textArgument(command, "account");
    const std::string password = textArgument(command, "password");
    if (!hasArguments(command) || account.empty() || password.empty()) {
        sendDefaultFailureWithCallbackId(command.callbackId);
        return;
    }
    const nlohmann::json& arguments = argumentsOf(command);
    // Set before the account type is checked, so a refused type still updates the page's
    // auto-login flag; an absent flag means false.
    KXLoginUtil::setIsAutoLoginH5(flagOf(arguments, "isAutoLogin").value_or(false));
    // An absent accountType becomes -1 before mapping.
    const int32_t type = nativeAccountType(kxjson::integer(arguments, "accountType", -1));
    if (type == 0) {
        // No controller logs such an account in, so nothing would ever answer.
        sendDefaultFailureWithCallbackId(command.callbackId);
        return;
    }
    KXUserModel user(account, password, type);
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    // A text captcha goes with the request. Without one, an account flagged as needing a captcha
    // is refused with code 13 and its flag is cleared, so the next attempt without a captcha goes
    // ahead.
    if (const auto captcha = arguments.find("captcha"); captcha != arguments.end() && captcha->is_string()) {
        user.captcha = captcha->get<std::string>();
    } else if (shared.needsCaptcha(account)) {
        shared.removeNeedCaptchaAccount(account);
        sendResultWithResponse(std::make_shared<KXResponseModel>(false, 13, "请输入验证码"), command.callbackId);
        return;
    }
    if (type == KXUserModel::kGameAccount) user.nickname = account;

    // The login controller is made once and reused across logins.
    if (!m_loginController) m_loginController = std::make_shared<KXLoginController>();
    // wait is called first, so any earlier waiting page is failed before the new request starts.
    // The observer below is filtered to this controller as the sender.
    wait(m_login, command.callbackId);
    m_login.observation = platform::NotificationCenter::defaultCenter().addObserver(
        m_loginController->notificationName(), [this](const platform::Notification& n) { onLoginFinish(n); },
        static_cast<const KXBaseRequestController*>(m_loginController.get()));
    m_loginController->loginWithUserModel(user);
}

void KXLoginService::onLoginFinish(const platform::Notification& notification) {
    // The server's reply is wrapped anew. On success its data is replaced by the page's shape,
    // built from the signed-in user, with empty text for each user field when there is none.
    KXResponseModelPtr result = KXResponseModel::initWithServerResponse(*resultOf(notification));
    if (result->isSuccess()) {
        KXSharedInstance& shared = KXSharedInstance::sharedIns();
        const std::optional<KXUserModel> user = shared.userModel();
        nlohmann::json data = {{"account", user ? user->account : ""},
                               {"kxid", user ? user->kxid : ""},
                               {"nickName", user ? user->nickname : ""},
                               {"password", user ? user->password : ""},
                               {"gameName", VIDuvuVez::defaultSDK().gameName()},
                               {"sid", shared.sid()}};
        copyPresent(result->data(), data, {"timeout", "openTestGame", "isAlpha", "isCheckCaptcha"});
        result->setData(std::move(data));
    } else {
        // A failed login is recorded as process status A; loginNotifyCp records S on success.
        KXLogController::statProcessLogStatus("LOGIN", "A");
    }
    answer(m_login, result);
}

void KXLoginService::registerKxid(const BridgeCommand& command) {
    // Only the password is checked here; the whole argument object goes to the controller.
    if (!hasArguments(command) || textArgument(command, "password").empty()) {
        sendDefaultFailureWithCallbackId(command.callbackId);
        return;
    }
    if (!m_registerController) m_registerController = std::make_shared<KXRegisterController>();
    wait(m_register, command.callbackId);
    m_register.observation = platform::NotificationCenter::defaultCenter().addObserver(
        m_registerController->notificationName(), [this](const platform::Notification& n) { onRegisterFinish(n); },
        static_cast<const KXBaseRequestController*>(m_registerController.get()));
    m_registerController->registerWithUserInfo(argumentsOf(command));
}

void KXLoginService::onRegisterFinish(const platform::Notification& notification) {
    KXResponseModelPtr result = KXResponseModel::initWithServerResponse(*resultOf(notification));
    if (result->isSuccess()) {
        const nlohmann::json& reply = result->data();
        // Both account and kxid come from the reply's kxid.
        nlohmann::json data = {{"account", kxjson::text(reply, "kxid")},
                               {"kxid", kxjson::text(reply, "kxid")},
                               {"gameName", VIDuvuVez::defaultSDK().gameName()}};
        // Unlike login, sid is taken from the reply, and only when present.
        copyPresent(reply, data, {"sid", "timeout", "openTestGame", "isAlpha"});
        result->setData(std::move(data));
    } else {
        KXLogController::statProcessLogStatus("LOGIN", "A");
    }
    answer(m_register, result);
}

void KXLoginService::changePassword(const BridgeCommand& command) {
    const std::string oldPassword = textArgument(command, "oldPassword");
    const std::string newPassword = textArgument(command, "password");
    if (oldPassword.empty() || newPassword.empty()) {
        sendDefaultFailureWithCallbackId(command.callbackId);
        return;
    }
    // A controller serves one change, so a new call gets a fresh one.
    m_changePasswordController = std::make_shared<KXChangePasswordController>();
    wait(m_changePassword, command.callbackId);
    m_changePassword.observation = platform::NotificationCenter::defaultCenter().addObserver(
        m_changePasswordController->notificationName(),
        [this](const platform::Notification& n) { onChangePasswordFinish(n); },
        static_cast<const KXBaseRequestController*>(m_changePasswordController.get()));
    m_changePasswordController->changOldPassword(oldPassword, newPassword);
}

void KXLoginService::onChangePasswordFinish(const platform::Notification& notification) {
    KXResponseModelPtr result = KXResponseModel::initWithServerResponse(*resultOf(notification));
    // On failure the server's data passes through untouched, and no stat is written.
    if (result->isSuccess()) {
        nlohmann::json data = nlohmann::json::object();
        copyPresent(result->data(), data, {"sid", "timeout"});
        result->setData(std::move(data));
    }
    answer(m_changePassword, result);
}

void KXLoginService::loginNotifyCp(const BridgeCommand& command) {
    // Only code 1 counts as success; a missing code counts as 0.
    const bool success = kxjson::integer(argumentsOf(command), "code", 0) == 1;
    if (success) KXLogController::statProcessLogStatus("LOGIN", "S");
    // The game is told of the result even on failure, and the page always gets success.
    KXNotificationUtil::postNotificationName(kxg::kMsgLoginFin,
                                             KXResult::resultWithIsSuccess(success, textArgument(command, "msg")));
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}

void KXLoginService::getLoginConfig(const BridgeCommand& command) {
    const VIDuvuVez& sdk = VIDuvuVez::defaultSDK();
    // lastAccountType is converted from the native type into the page's type.
    sendSuccDictData({{"lastAccountType", pageAccountType(KXLoginUtil::lastLoginAccountType())},
                      {"allowGameLogin", sdk.allowGameUserLogin()},
                      {"gameAccountTitle", sdk.gameUserName()},
                      {"isAutoLogin", KXLoginUtil::isAutoLoginH5()}},
                     command.callbackId);
}

void KXLoginService::getLoginHistory(const BridgeCommand& command) {
    // Stored passwords stay with the package's own pages.
    const std::string page = webView() != nullptr ? webView()->currentURL() : std::string();
    // Both checks must pass; with no web view the page address is empty.
    if (!KXUrlUtil::isLocalURL(page) || !KXUrlUtil::canCallH5(page)) {
        KXLogController::warnLog(kLoginServiceName, "getLoginHistory", "refused for a page outside the UI package");
        sendDefaultFailureWithCallbackId(command.callbackId);
        return;
    }
    nlohmann::json list = nlohmann::json::array();
    // Without arguments, or with a type that does not map, the list stays empty and the reply is
    // still success.
    const int32_t type =
        hasArguments(command) ? nativeAccountType(kxjson::integer(argumentsOf(command), "accountType", -1)) : 0;
    if (type != 0) {
        for (const KXUserModel& user : KXUserDao::userDao()->userArrayOfAccountType(type)) {
            list.push_back({{"account", user.account},
                            {"password", user.password},
                            {"rememberPassword", user.isAutoLogin},
                            {"isRandomPassword", user.isRandomPassword},
                            {"lastLoginTime", user.lastLoginTime}});
        }
    }
    sendSuccArrayData(list, command.callbackId);
}

void KXLoginService::getKXIDLoginHistoryCount(const BridgeCommand& command) {
    // Counts only platform accounts, whatever the arguments.
    sendSuccDictData({{"count", KXUserDao::userDao()->countUserOfAccountType(KXUserModel::kPlatformAccount)}},
                     command.callbackId);
}

void KXLoginService::deleteLoginHistory(const BridgeCommand& command) {
    const std::string account = textArgument(command, "account");
    const int32_t type =
        hasArguments(command) ? nativeAccountType(kxjson::integer(argumentsOf(command), "accountType", -1)) : 0;
    // A missing account type and a failed delete are both reported as failure.
    if (type == 0 || !KXUserDao::userDao()->deleteUserWithAccount(account, type)) {
        sendDefaultFailureWithCallbackId(command.callbackId);
        return;
    }
    const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel();
    // Removing the signed-in account's entry also turns off the SDK's own auto-login.
    if (user && user->accountType == type && user->account == account) KXLoginUtil::setIsAutoLoginSDK(false);
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}

void KXLoginService::exitSdk(const BridgeCommand& command) {
    const KXPageHooks hooks = KXPageHooks::current();
    // The hook is optional; the page gets success either way.
    if (hooks.dismissSdkWindow) hooks.dismissSdkWindow(viewController().get());
    sendSuccWithoutDataWithCallbackId(command.callbackId);
    // The stat record is written after the page has been answered.
    KXLogController::writeStatLog("LOGIN", "LOGIN SUCCESS");
}

void KXLoginService::logout(const BridgeCommand& command) {
    // Clears only the shared session; unlike logoutNotifyCp, nothing is posted to the game.
    KXSharedInstance::sharedIns().setSid("");
    KXSharedInstance::sharedIns().setUserModel(std::nullopt);
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}

void KXLoginService::logoutNotifyCp(const BridgeCommand& command) {
    const bool success = kxjson::integer(argumentsOf(command), "code", 0) == 1;
    const std::string message = textArgument(command, "msg");
    if (success) {
        const std::string account = textArgument(command, "account");
        // With an account, the logout is a switch: that account becomes the last platform account
        // and its login time is refreshed. Without one, SDK auto-login is turned off.
        if (!account.empty()) {
            KXLoginUtil::setLastLoginAccount(account, KXUserModel::kPlatformAccount);
            KXUserDao::userDao()->updateLoginTimeWithTime(KXNumUtil::getTimeStampShort(), account,
                                                          KXUserModel::kPlatformAccount);
        } else {
            KXLoginUtil::setIsAutoLoginSDK(false);
        }
    }
    // Posted whether or not the logout succeeded.
    KXNotificationUtil::postNotificationName(kxg::kMsgLogout, KXResult::resultWithIsSuccess(success, message));
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}

void KXLoginService::setAutoLoginState(const BridgeCommand& command) {
    const nlohmann::json& arguments = argumentsOf(command);
    const auto value = arguments.find("isAutoLogin");
    // Checked here so that flagOf below cannot return nullopt.
    if (value == arguments.end() || !(value->is_number() || value->is_boolean())) {
        sendDefaultFailureWithCallbackId(command.callbackId);
        return;
    }
    KXLoginUtil::setIsAutoLoginH5(flagOf(arguments, "isAutoLogin").value_or(false));
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}
