/*
 * Fetches the account's tip messages synchronously and stores them. It first rewrites old
 * account-keyed rows to the kxid, deletes expired rows and resets the display flag, then posts
 * msg.tips.list up to kMaxRequests times. A session-gone answer starts a re-login through a
 * KXLoginController and spins the main run loop until the login answers or the wait limit passes.
 * A failed or late re-login posts a failure response and sends the SDK page to the login entry.
 */
#include "sdk/tips/KXTipsUpdateController.h"

#include "platform/foundation/RunLoop.h"
#include "sdk/core/KXJsonValue.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXLoginController.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXNumUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXStringUtil.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/tips/KXTipsDao.h"
#include "sdk/tips/KXTipsPageHooks.h"

namespace {

constexpr const char* kTipsUpdateControllerName = "KXTipsUpdateController";
// The status code after which a re-login is tried before the next attempt.
constexpr int32_t kSessionGone = 11;

const char* outcome(bool ok) {
    return ok ? "成功" : "失败";
}

// A missing or null value gives empty text, and a non-string value is kept as its JSON text, so 12
// becomes "12".
std::string textOf(const nlohmann::json& message, const char* key) {
    const auto it = message.find(key);
    if (it == message.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

// The extension as stored: its text, or empty for none (absent, null or empty).
std::string extensionOf(const nlohmann::json& message) {
    const auto it = message.find("ex");
    if (it == message.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

std::string currentKxid() {
    const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel();
    return user ? user->kxid : std::string();
}

}  // namespace

KXTipsUpdateController::KXTipsUpdateController(int32_t updateId)
    : KXBaseRequestController(kNotificationName), m_controllerId(updateId) {}

KXTipsUpdateController::~KXTipsUpdateController() {
    m_reloginAnswer.reset();
}

void KXTipsUpdateController::updateTipsAccountToKxid() {
    const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel();
    // There is nothing to rewrite without a user, or when the account already is the kxid.
    if (!user || user->account == user->kxid) return;
    if (KXTipsDao::tipsDao()->updateTipsAccountToKxid(user->account, user->kxid))
        KXLogController::debugLog(kTipsUpdateControllerName, "updateTipsAccountToKxid", "Tips消息-更新旧的消息的kxid字段的account为kxid");
}

void KXTipsUpdateController::cleanExpiredTips() {
    KXLogController::debugLog(kTipsUpdateControllerName, "cleanExpiredTips", "Tips消息-删除过期消息开始");
    const bool ok = KXTipsDao::tipsDao()->deleteTipsByKxid(currentKxid(), KXNumUtil::getTimeStamp());
    KXLogController::debugLog(kTipsUpdateControllerName, "cleanExpiredTips", std::string("Tips消息-删除过期消息结束,结果:") + outcome(ok));
}

void KXTipsUpdateController::updateTipsNotDisplay() {
    KXLogController::debugLog(kTipsUpdateControllerName, "updateTipsNotDisplay", "Tips消息-更新消息为未显示");
    const bool ok = KXTipsDao::tipsDao()->updateTipsDisplayStateByKxid(currentKxid(), 0);
    KXLogController::debugLog(kTipsUpdateControllerName, "updateTipsNotDisplay",
                              std::string("Tips消息-更新消息为未显示结束,结果:") + outcome(ok));
}

bool KXTipsUpdateController::updateTipsSyc() {
    updateTipsAccountToKxid();
    cleanExpiredTips();
    updateTipsNotDisplay();
    // Each pass counts as an attempt even when no request is sent, so an empty sid uses one up.
    // Any success stops the loop, with or without a dictionary. Any other answer retries, after a
    // re-login when the status is kSessionGone.
    while (m_requestNum < kMaxRequests) {
        ++m_requestNum;
        KXLogController::debugLog(kTipsUpdateControllerName, "updateTipsSyc",
                                  "Tips消息-开始向服务器发第 " + std::to_string(m_requestNum) + " 次请求");
        const std::string sid = KXSharedInstance::sharedIns().sid();
        if (sid.empty()) continue;
        const KXResponseModelPtr response = postdataSyc({{"sid", sid}}, "msg.tips.list", KXUrlUtil::msgUrlStr());
        const std::string shown = response ? response->description() : "null";
        if (response && response->isSuccess() && response->data().is_object()) {
            KXLogController::debugLog(kTipsUpdateControllerName, "updateTipsSyc", "Tips消息-服务器返回成功，数据:" + shown);
            KXLogController::statPvLog("TIPS", "S", "获取Tips消息成功");
            storeMessages(response->data());
            break;
        }
        KXLogController::debugLog(kTipsUpdateControllerName, "updateTipsSyc", "Tips消息-服务器返回失败，数据:" + shown);
        if (response && response->statusCode() == kSessionGone) {
            m_reloginStatus = 0;
            reloginCurrUser();
            // Blocks this call while the main run loop keeps serving events. It returns once bit 1
            // of m_reloginStatus is set by onReloginFinish or reloginCurrUser, or once
            // kReloginWaitLimit passes.
            const bool reported = platform::RunLoop::main().runUntil([this] { return (m_reloginStatus & 1) != 0; },
                                                                     kReloginWaitLimit);
            // On timeout the observer is dropped before cancelling, so a late login answer cannot
            // set the status or report failure a second time.
            if (!reported) {
                KXLogController::warnLog(kTipsUpdateControllerName, "updateTipsSyc", "re-login did not report in time");
                m_reloginAnswer.reset();
                if (m_controllerLogin) m_controllerLogin->cancelRequest();
                m_reloginStatus |= 1;
                reloginFailed();
            }
        }
        if (response && response->isSuccess()) break;  // success without a dictionary
    }
    // The result is true in every case.
    return true;
}

void KXTipsUpdateController::storeMessages(const nlohmann::json& data) {
    const auto msgs = data.find("msgs");
    if (msgs == data.end() || !msgs->is_array()) {
        KXLogController::debugLog(kTipsUpdateControllerName, "updateTipsSyc", "Tips消息-服务器返回数据为空，数据:" + KXStringUtil::logText(data));
        return;
    }
    KXLogController::debugLog(kTipsUpdateControllerName, "updateTipsSyc", "Tips消息-开始更新数据库");
    const std::string kxid = currentKxid();
    std::vector<KXTipsModel> tips;
    // Without a user (logged out meanwhile) nothing is stored for nobody.
    if (!kxid.empty()) {
        for (const nlohmann::json& message : *msgs) {
            if (!message.is_object()) continue;
            // Each object entry becomes a row for the current kxid with isDisplay 0; entries that
            // are not objects are skipped.
            KXTipsModel tip(kxjson::intValue(message.value("msgId", nlohmann::json())), kxid,
                            textOf(message, "content"), textOf(message, "contentUrl"),
                            kxjson::intValue(message.value("priority", nlohmann::json())),
                            kxjson::intValue(message.value("msgRate", nlohmann::json())),
                            kxjson::intValue(message.value("displayTime", nlohmann::json())), 0,
                            kxjson::integerAt(message, "startTime"), kxjson::integerAt(message, "endTime"),
                            kxjson::intValue(message.value("msgType", nlohmann::json())), extensionOf(message));
            if (!tip.extend.empty()) setLoginAtWithExtend(tip.extend, tip.msgType);
            tips.push_back(std::move(tip));
        }
    }
    // An empty list is never written, and it is logged as a failure.
    const bool ok = !tips.empty() && KXTipsDao::tipsDao()->addTips(tips);
    KXLogController::debugLog(kTipsUpdateControllerName, "updateTipsSyc", std::string("Tips消息-更新数据库结果：") + outcome(ok));
}

void KXTipsUpdateController::setLoginAtWithExtend(std::string_view extend, int32_t tipsType) {
    if (extend.empty()) return;
    // Parses without exceptions: malformed text yields a discarded value, which is not an object
    // and returns here. Example: {"at":[2,"5"],"subType":1} passes [2,"5"] and subType 1 on with
    // the message's type.
    const nlohmann::json parsed = nlohmann::json::parse(extend, nullptr, false);
    if (!parsed.is_object() || parsed.empty()) return;
    const auto at = parsed.find("at");
    if (at == parsed.end() || !at->is_array() || at->empty()) return;
    const std::string kxid = currentKxid();
    if (kxid.empty()) return;
    KXLoginUtil::setTipsLoginAtWithArray(*at, kxid, tipsType, kxjson::intValue(parsed.value("subType", nlohmann::json())));
}

void KXTipsUpdateController::reloginCurrUser() {
    const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel();
    if (!user) {
        // Without a user the wait is marked answered at once, so runUntil in updateTipsSyc returns
        // immediately.
        m_reloginStatus |= 1;
        reloginFailed();
        return;
    }
    if (!m_controllerLogin) m_controllerLogin = std::make_shared<KXLoginController>();
    std::weak_ptr<KXBaseRequestController> weak = weak_from_this();
    // The observer listens only to this login controller and holds just a weak pointer, so it does
    // nothing once the fetch is gone.
    m_reloginAnswer = platform::NotificationCenter::defaultCenter().addObserver(
        m_controllerLogin->notificationName(),
        [weak](const platform::Notification& n) {
            if (auto self = std::static_pointer_cast<KXTipsUpdateController>(weak.lock())) self->onReloginFinish(n);
        },
        m_controllerLogin.get());
    m_controllerLogin->loginWithUserModel(*user);
}

void KXTipsUpdateController::onReloginFinish(const platform::Notification& notification) {
    // Handles a single answer: the token is dropped first, and bit 1 ends the wait in
    // updateTipsSyc.
    m_reloginAnswer.reset();
    m_reloginStatus |= 1;
    const KXResponseModelPtr* response = notification.objectAs<KXResponseModelPtr>();
    // A missing response object counts as a failure, as does an unsuccessful one.
    if (!response || !*response || !(*response)->isSuccess()) reloginFailed();
}

void KXTipsUpdateController::reloginFailed() {
    // Posts through the base class, which was built with kNotificationName, the name checkTips in
    // the tips sequencer listens for. The shown node then becomes the login node, and the SDK page
    // loads the login entry when both page hooks are installed.
    postNotificationWithResponse(KXResponseModel::failReloginResponse());
    KXSharedInstance::sharedIns().setCurrShowNodeType(KXSharedInstance::kNodeLogin);
    const KXTipsPageHooks pages = KXTipsPageHooks::current();
    if (pages.loadURLInSDKPage && pages.loginEntryURL) pages.loadURLInSDKPage(pages.loginEntryURL());
}
