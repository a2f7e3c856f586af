/*
 * Reacts to login and registration notifications on behalf of one lazily created shared
 * controller. addGlobalNotificationWithName subscribes a handler once for each of three known
 * names. A successful game login raises the stored login count and runs the float-window and tips
 * hooks. A finished platform login starts the heartbeat on success and updates the captcha list. A
 * registration whose data carries a kxid also starts the heartbeat.
 */
#include "sdk/core/KXNotificationController.h"

#include <algorithm>
#include <mutex>

#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXHeartBeatController.h"
#include "sdk/core/KXJsonValue.h"
#include "sdk/core/KXLoginFinishHooks.h"
#include "sdk/core/KXResponseModel.h"
#include "sdk/core/KXResult.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/VIDuvuVez.h"

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<KXNotificationController>& sharedController() {
    static std::shared_ptr<KXNotificationController> controller;
    return controller;
}

KXResponseModelPtr responseOf(const platform::Notification& notification) {
    const KXResponseModelPtr* response = notification.objectAs<KXResponseModelPtr>();
    return response ? *response : nullptr;
}

}  // namespace

std::shared_ptr<KXNotificationController> KXNotificationController::shared() {
    std::lock_guard lock(sharedMutex());
    if (!sharedController()) sharedController() = std::make_shared<KXNotificationController>();
    return sharedController();
}

void KXNotificationController::resetForTesting() {
    std::lock_guard lock(sharedMutex());
    sharedController().reset();
}

void KXNotificationController::addGlobalNotificationWithName(std::string_view name) {
    // The name is recorded before its handler is looked up, so an unknown name is remembered too.
    // A repeated call for any name subscribes nothing.
    if (std::find(m_names.begin(), m_names.end(), name) != m_names.end()) return;
    m_names.emplace_back(name);
    void (KXNotificationController::*handler)(const platform::Notification&) = nullptr;
    if (name == kxg::kMsgLoginFin) handler = &KXNotificationController::onLoginFinish;
    else if (name == kLoginFin) handler = &KXNotificationController::onInnerLoginFinish;
    else if (name == kRegFin) handler = &KXNotificationController::onRegisterFinish;
    if (!handler) return;
    m_observations.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        std::string(name), [this, handler](const platform::Notification& n) { (this->*handler)(n); }));
}

void KXNotificationController::onLoginFinish(const platform::Notification& notification) {
    const KXResultPtr* result = notification.objectAs<KXResultPtr>();
    // A missing, null or failed result does nothing: no count change and no hooks.
    if (!result || !*result || !(*result)->isSuccess()) return;
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    if (std::optional<KXUserModel> user = shared.userModel()) {
        // The cached user gains one login only when the table reports its count raised, so the two
        // stay in step. When the call returns false the cached count is left untouched.
        if (KXUserDao::userDao()->increaseLoginCountWithAccount(user->account, user->accountType)) {
            ++user->loginCount;
            shared.setUserModel(std::move(user));
        }
    }
    const KXLoginFinishHooks hooks = KXLoginFinishHooks::current();
    if (hooks.showFloatWindow) hooks.showFloatWindow(true);
    const bool sequencerAnnounces =
        !VIDuvuVez::defaultSDK().allowChangeAccount() && hooks.isLoginFromSDK && hooks.isLoginFromSDK();
    if (!sequencerAnnounces && hooks.loginFinished) hooks.loginFinished();
}

void KXNotificationController::onInnerLoginFinish(const platform::Notification& notification) {
    const KXResponseModelPtr response = responseOf(notification);
    // The heartbeat starts for any successful response, even one whose user info lacks the account
    // fields.
    if (response && response->isSuccess()) KXHeartBeatController::shared()->startSendUserHeartBeat();
    const nlohmann::json& info = notification.userInfo;
    if (!info.is_object() || !info.contains("account") || !info.contains("accountType")) return;
    if (kxjson::integerValue(info["accountType"]) != KXUserModel::kPlatformAccount) return;
    if (!info["account"].is_string()) return;
    const std::string account = info["account"].get<std::string>();
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    // The account is removed first and added back only when this response asks for a captcha. The
    // list therefore follows the latest attempt, including responses that failed or carry no data.
    shared.removeNeedCaptchaAccount(account);
    if (response && kxjson::integerAt(response->data(), "isCheckCaptcha") == 1) shared.addNeedCaptchaAccount(account);
}

void KXNotificationController::onRegisterFinish(const platform::Notification& notification) {
    const KXResponseModelPtr response = responseOf(notification);
    if (response && response->isSuccess() && response->data().is_object() && response->data().contains("kxid"))
        KXHeartBeatController::shared()->startSendUserHeartBeat();
}
