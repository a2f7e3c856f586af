/*
 * Runs one login of the current user. start reads the shared current user, makes the login
 * controller on first use, and subscribes to that controller's notification before it starts the
 * login, so a result posted during loginWithUserModel is still heard. The observer drops its
 * token, then hands on the response, or the default failure when the notification carries none.
 * cancel drops the token before cancelling, so a late result reaches no one.
 */
#include "sdk/core/KXUserRelogin.h"

#include "sdk/core/KXLoginController.h"
#include "sdk/core/KXSharedInstance.h"

bool KXUserRelogin::start(Done done) {
    const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel();
    if (!user || user->account.empty()) return false;
    if (!m_loginController) m_loginController = std::make_shared<KXLoginController>();
    m_observation = platform::NotificationCenter::defaultCenter().addObserver(
        m_loginController->notificationName(),
        [this, done = std::move(done)](const platform::Notification& n) {
            m_observation.reset();
            const KXResponseModelPtr* result = n.objectAs<KXResponseModelPtr>();
            done(result != nullptr && *result ? *result : KXResponseModel::failDefaultResponse());
        },
        static_cast<const KXBaseRequestController*>(m_loginController.get()));
    m_loginController->loginWithUserModel(*user);
    return true;
}

void KXUserRelogin::cancel() {
    m_observation.reset();
    if (m_loginController) m_loginController->cancelRequest();
}
