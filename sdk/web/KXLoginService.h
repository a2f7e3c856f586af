// KXLoginService: the plugin of the login, registration and account pages: logging in,
// registering, changing the password, the remembered accounts, and telling the game the
// outcome. Pages number account types 0 (platform) and 1 (game); natively they are 2 and 1.
//
// One call of each kind (login, registration, password change) waits at a time: a second call
// of a kind answers the waiting one with the default failure and takes its place, so no call is
// answered twice. The remembered accounts carry their passwords, so only the UI package's own
// local pages may list them.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/web/KXBaseService.h"

class KXLoginController;
class KXRegisterController;
class KXChangePasswordController;

class KXLoginService : public KXBaseService {
  public:
    KXLoginService();

    // Page type to native type: 0 gives 2, 1 gives 1, anything else 0.
    static int32_t nativeAccountType(int64_t pageType);
    // Native type to page type: 1 gives 1, anything else 0.
    static int32_t pageAccountType(int32_t nativeType);

    void login(const BridgeCommand& command);
    void registerKxid(const BridgeCommand& command);
    void changePassword(const BridgeCommand& command);
    void loginNotifyCp(const BridgeCommand& command);
    void getLoginConfig(const BridgeCommand& command);
    void getLoginHistory(const BridgeCommand& command);
    void getKXIDLoginHistoryCount(const BridgeCommand& command);
    void deleteLoginHistory(const BridgeCommand& command);
    void exitSdk(const BridgeCommand& command);
    void logout(const BridgeCommand& command);
    void logoutNotifyCp(const BridgeCommand& command);
    void setAutoLoginState(const BridgeCommand& command);

  private:
    // A waiting page call of one kind.
    struct Waiting {
        std::string callbackId;
        platform::ObserverToken observation;
    };
    // Takes the new call's place in `waiting`, answering an earlier one with the default failure.
    void wait(Waiting& waiting, const std::string& callbackId);
    // Clears `waiting` and answers its call.
    void answer(Waiting& waiting, const KXResponseModelPtr& result);

    void onLoginFinish(const platform::Notification& notification);
    void onRegisterFinish(const platform::Notification& notification);
    void onChangePasswordFinish(const platform::Notification& notification);

    std::shared_ptr<KXLoginController> m_loginController;
    std::shared_ptr<KXRegisterController> m_registerController;
    std::shared_ptr<KXChangePasswordController> m_changePasswordController;
    // Last: their observations go first.
    Waiting m_login;
    Waiting m_register;
    Waiting m_changePassword;
};
