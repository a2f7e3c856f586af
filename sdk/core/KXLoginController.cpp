/*
 * Logs a user in by one of two paths and reports the outcome as a response notification. A
 * platform account posts its name, password and any captcha as "kxid.user.login", and the server
 * reply comes back to handleResponse. A game account is first checked by the game delegate, either
 * at once or through a kGameAccountLoginFin notification. The session it returns goes to a
 * KXBindVerifyController, whose answer comes to onBindVerifyFinish. m_user holds the attempted
 * user that both completion handlers need. On success, each path stores the user in the shared
 * instance and the DAO, turns on auto login, sets the game name and keeps only chosen reply fields
 * as the response data.
 */
#include "sdk/core/KXLoginController.h"

#include "sdk/core/KXBindVerifyController.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXNumUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/core/VIDuvuVezProtocol.h"

namespace {

constexpr const char* kLoginControllerName = "KXLoginController";

// Numbers become decimal text, so ids sent as numbers still read. A missing key or a value of
// another kind gives empty text.
std::string textOf(const nlohmann::json& data, const char* key) {
    if (!data.is_object() || !data.contains(key)) return {};
    const nlohmann::json& value = data[key];
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
    if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
    return {};
}

// The named values of the reply that are present.
nlohmann::json pick(const nlohmann::json& data, std::initializer_list<const char*> keys) {
    nlohmann::json picked = nlohmann::json::object();
    for (const char* key : keys)
        if (data.is_object() && data.contains(key)) picked[key] = data[key];
    return picked;
}

// A login that says success but brings no session is no login.
bool lacksSession(const KXResponseModel& response) {
    return response.isSuccess() && textOf(response.data(), "sid").empty();
}

}  // namespace

void KXLoginController::loginWithUserModel(const KXUserModel& user) {
    // m_user is set before posting because handleResponse drops any reply when it is empty.
    if (user.accountType == KXUserModel::kPlatformAccount) {
        m_user = user;
        nlohmann::json data = {{"name", user.account}, {"password", user.password}};
        // The captcha is sent only when the user model has one.
        if (user.captcha) data["captcha"] = *user.captcha;
        postData(data, "kxid.user.login", KXUrlUtil::kxidUrlStr());
        return;
    }
    // Any other account type returns here, and no notification is posted.
    if (user.accountType != KXUserModel::kGameAccount) return;
    m_user = user;
    KXLogController::debugLog(kLoginControllerName, "loginWithUserModel", "verifyGameUser = " + user.account);
    const std::shared_ptr<VIDuvuVezProtocol> delegate = KXSharedInstance::sharedIns().gameDelegate();
    if (delegate && delegate->respondsToVerifyAsynGameUser()) {
        // The observer holds only a weak pointer, so it does not keep the controller alive. Its
        // token stays in m_gameAnswer until the answer arrives.
        std::weak_ptr<KXBaseRequestController> weak = weak_from_this();
        m_gameAnswer = platform::NotificationCenter::defaultCenter().addObserver(
            kGameAccountLoginFin, [weak](const platform::Notification& n) {
                if (auto self = std::static_pointer_cast<KXLoginController>(weak.lock())) self->onVerifyAsynGameUserFinish(n);
            });
        delegate->verifyAsynGameUser(user.account, user.password);
        return;
    }
    // With no delegate the result is null, which finishGameCheck turns into the default failure.
    finishGameCheck(delegate ? delegate->verifyGameUser(user.account, user.password) : nullptr);
}

void KXLoginController::onVerifyAsynGameUserFinish(const platform::Notification& notification) {
    m_gameAnswer.reset();
    // A notification without a KXResultPtr counts as no result.
    const KXResultPtr* result = notification.objectAs<KXResultPtr>();
    finishGameCheck(result != nullptr ? *result : nullptr);
}

void KXLoginController::finishGameCheck(const KXResultPtr& result) {
    // Success needs non-empty string data, which is then used as the session id for binding.
    const bool hasSession = result && result->isSuccess() && result->data().is_string() &&
                            !result->data().get_ref<const std::string&>().empty();
    if (hasSession) {
        KXLogController::debugLog(kLoginControllerName, "finishGameCheck", "verifyGameUser success");
        bindVerifySid(result->data().get<std::string>());
        return;
    }
    KXLogController::debugLog(kLoginControllerName, "finishGameCheck", "verifyGameUser fail");
    // A failed result keeps its own error. A null result, or a success without a session, becomes
    // the default failure.
    KXResponseModelPtr response = result && !result->isSuccess() ? KXResponseModel::responseWithKXResult(result)
                                                                 : KXResponseModel::failDefaultResponse();
    postNotificationWithResponse(response);
}

void KXLoginController::bindVerifySid(const std::string& sid) {
    // The bind controller is made once and reused. The observer is added on each call and removed
    // in onBindVerifyFinish.
    if (!m_bindController) m_bindController = std::make_shared<KXBindVerifyController>();
    m_bindController->addOwnNotificationObserverWithTarget(
        std::static_pointer_cast<KXLoginController>(shared_from_this()), &KXLoginController::onBindVerifyFinish);
    m_bindController->bindVerifySid(sid);
}

void KXLoginController::handleResponse(const KXResponseModelPtr& reply) {
    // A reply that arrives with no attempted user is dropped, and nothing is posted.
    if (!m_user) return;
    KXResponseModelPtr result = lacksSession(*reply) ? KXResponseModel::failDefaultResponse()
                                                     : KXResponseModel::initWithServerResponse(*reply);
    const KXUserModel& tried = *m_user;
    auto dao = KXUserDao::userDao();
    if (result->isSuccess()) {
        const nlohmann::json& data = reply->data();
        // A stored row keeps its other fields, such as the bound account, but takes the password
        // just typed.
        std::optional<KXUserModel> stored = dao->userWithAccount(tried.account, tried.accountType);
        KXUserModel row = stored ? *stored : tried;
        row.password = tried.password;
        const std::string generated = textOf(data, "password");
        // A password from the server marks the row as random and unchanged. Without one, a row
        // bound to a game account is marked as changed; other rows keep their flags.
        if (!generated.empty()) {
            row.password = generated;
            row.isRandomPassword = true;
            row.isPasswordChanged = false;
        } else if (row.bindedAccountType == KXUserModel::kGameAccount) {
            row.isRandomPassword = false;
            row.isPasswordChanged = true;
        }
        row.nickname = textOf(data, "nickName");
        row.kxid = textOf(data, "kxid");
        row.lastLoginTime = KXNumUtil::getTimeStampShort();
        // The captcha is cleared so it is not saved with the row.
        row.captcha.reset();
        KXSharedInstance::sharedIns().setUserModel(row);
        dao->saveUserAndUpdateLastAccountType(row);
        KXLoginUtil::setIsAutoLoginSDK(true);
        VIDuvuVez::defaultSDK().setGameName(textOf(data, "gameName"));
        // The response data is cut down to these four reply fields.
        result->setData(pick(data, {"timeout", "isAlpha", "openTestGame", "isCheckCaptcha"}));
        KXLoginUtil::setLastLoginPasswordFailFlag(false, tried.account);
    } else if (result->statusCode() == 101) {
        KXLoginUtil::setLastLoginPasswordFailFlag(true, tried.account);
        std::optional<KXUserModel> stored = dao->userWithAccount(tried.account, tried.accountType);
        if (stored && stored->password == tried.password) {
            stored->password.clear();
            stored->isRandomPassword = false;
            stored->isPasswordChanged = true;
            dao->saveUser(*stored);
        }
    }
    postNotificationWithResponse(result, {{"account", tried.account}, {"accountType", tried.accountType}});
}

void KXLoginController::onBindVerifyFinish(const platform::Notification& notification) {
    // The observer is removed first, so later bind notifications do not come here again.
    m_bindController->removeNotificationObserverWithTarget(this);
    const KXResponseModelPtr* reply = notification.objectAs<KXResponseModelPtr>();
    // A missing reply or a missing attempted user posts the default failure.
    if (reply == nullptr || !*reply || !m_user) {
        postNotificationWithResponse(KXResponseModel::failDefaultResponse());
        return;
    }
    KXResponseModelPtr result = lacksSession(**reply) ? KXResponseModel::failDefaultResponse()
                                                      : KXResponseModel::initWithServerResponse(**reply);
    if (!result->isSuccess()) {
        KXLogController::errorLog(kLoginControllerName, "onBindVerifyFinish", "LOGIN", "login fail, response = " + (*reply)->description());
        postNotificationWithResponse(result);
        return;
    }
    const nlohmann::json& data = (*reply)->data();
    const std::string kxid = textOf(data, "kxid");
    const std::string password = textOf(data, "password");
    auto dao = KXUserDao::userDao();
    std::optional<KXUserModel> platform = dao->userWithAccount(kxid, KXUserModel::kPlatformAccount);
    // A platform row already bound to this game account keeps its binding. Any other row, or a new
    // one, is bound to the game account now.
    const bool bound = platform && platform->bindedAccountType == KXUserModel::kGameAccount &&
                       platform->bindedAccount == m_user->account;
    if (platform) {
        platform->lastLoginTime = KXNumUtil::getTimeStampShort();
    } else {
        // A new row takes the kxid and the password from the reply.
        platform = KXUserModel(kxid, password, KXUserModel::kPlatformAccount);
    }
    if (!bound) {
        platform->bindedAccountType = KXUserModel::kGameAccount;
        platform->bindedAccount = m_user->account;
    }
    platform->nickname = textOf(data, "nickName");
    platform->kxid = kxid;
    // The random flag is set only when the reply carried a password.
    platform->isRandomPassword = !password.empty();
    platform->isPasswordChanged = password.empty();
    KXSharedInstance::sharedIns().setUserModel(*platform);
    dao->saveUser(*platform);

    // The game account's row records the platform kxid and becomes the last account type.
    m_user->kxid = kxid;
    dao->saveUserAndUpdateLastAccountType(*m_user);
    KXLoginUtil::setIsAutoLoginSDK(true);
    VIDuvuVez::defaultSDK().setGameName(textOf(data, "gameName"));
    // Unlike handleResponse, this path leaves out "isCheckCaptcha".
    result->setData(pick(data, {"timeout", "isAlpha", "openTestGame"}));
    postNotificationWithResponse(result);
}
