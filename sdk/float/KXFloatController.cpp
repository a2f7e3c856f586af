/*
 * Keeps one process-wide FloatState: the window plus the SDK enter and exit observations.
 * createFloadWindow builds or tears these down according to isOff. Entering an SDK page hides the
 * window and exiting shows it. showFloatWindow lets isOff and the game's hidden flag override any
 * request to show.
 */
#include "sdk/float/KXFloatController.h"

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXLoginFinishHooks.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/float/KXFloatWindow.h"

namespace {

struct FloatState {
    std::shared_ptr<KXFloatWindow> window;
    platform::ObserverToken enter, exit;
    bool observing = false;
};

FloatState& state() {
    static FloatState s;
    return s;
}

}  // namespace

bool KXFloatController::isOff() {
    const nlohmann::json config = KXSharedInstance::sharedIns().clientConfig();
    // floatHidden hides the window when it is true or any non-zero number. false, 0, text or
    // absence leave it on.
    const bool serverHides = config.is_object() && config.contains("floatHidden") &&
                             ((config["floatHidden"].is_boolean() && config["floatHidden"].get<bool>()) ||
                              (config["floatHidden"].is_number() && config["floatHidden"].get<double>() != 0));
    return !VIDuvuVez::defaultSDK().isShowFloatButton() || serverHides;
}

void KXFloatController::createFloadWindow() {
    // Registered on every call, including calls that find the button off.
    KXLoginFinishHooks::setFloatWindowShower([](bool show) { showFloatWindow(show); },
                                             [](bool enabled) { setWindowInteraction(enabled); });
    FloatState& s = state();
    if (isOff()) {
        if (s.window) {
            s.window->removeOrientationNotification();
            s.window->setHidden(true);
            s.window.reset();
        }
        s.enter.reset();
        s.exit.reset();
        s.observing = false;
        return;
    }
    // An existing window is kept, so repeated calls while on do nothing more.
    if (s.window) return;
    s.window = std::make_shared<KXFloatWindow>();
    s.window->initView();
    // The flag keeps a second window build from subscribing twice.
    if (!s.observing) {
        auto& center = platform::NotificationCenter::defaultCenter();
        s.enter = center.addObserver(kxg::kMsgSdkEnter, [](const platform::Notification&) { onEnterSDK(); });
        s.exit = center.addObserver(kxg::kMsgSdkExit, [](const platform::Notification&) { onExitSDK(); });
        s.observing = true;
    }
}

void KXFloatController::showFloatWindow(bool visible) {
    const std::shared_ptr<KXFloatWindow>& window = state().window;
    if (!window) return;
    // Both hidden and non-interactive, whatever visibility was asked for.
    if (isOff() || KXSharedInstance::sharedIns().isCpSetFloatHidden()) {
        window->setHidden(true);
        window->setUserInteractionEnabled(false);
        return;
    }
    window->setHidden(!visible);
    window->setUserInteractionEnabled(visible);
}

void KXFloatController::setWindowInteraction(bool enabled) {
    if (state().window) state().window->setUserInteractionEnabled(enabled);
}

void KXFloatController::onEnterSDK() {
    showFloatWindow(false);
}

void KXFloatController::onExitSDK() {
    showFloatWindow(true);
}

std::shared_ptr<KXFloatWindow> KXFloatController::windowFloat() {
    return state().window;
}

void KXFloatController::resetForTesting() {
    FloatState& s = state();
    if (s.window) s.window->setHidden(true);
    // Assigning a fresh state releases the window and both observations.
    s = FloatState();
}
