#include "sdk/tips/KXTipsSide.h"

#include "sdk/core/KXLoginFinishHooks.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "sdk/tips/KXTipsShowController.h"
#include "sdk/tips/KXTipsWindow.h"
#include "sdk/web/KXWindow.h"

namespace KXTipsSide {

namespace {

// The sequencer is made on first use, on the main thread, where every caller of these runs.
std::shared_ptr<KXTipsShowController> sequencer() {
    return KXTipsShowController::shareTSController();
}

}  // namespace

void install(VIDuvuVezHooks& hooks) {
    KXTipsWindow::installMaker();
    hooks.startShowLoginingTips = [] { sequencer()->startShowLoginingTips(); };
    hooks.hideLoginingTips = [] { sequencer()->hiddenLoginTips(); };
    hooks.tipsSetResult = [](const KXResultPtr& result) { sequencer()->setResult(result); };
    hooks.tipsLoginFinished = [] { sequencer()->loginFinished(); };
    // A login through the SDK's pages ends in the login-finish handler, which may come before
    // anything has asked for the sequencer.
    KXLoginFinishHooks::setTipsSequencer([] { return sequencer()->isLoginFromSDK(); },
                                         [] { sequencer()->loginFinished(); });
    KXWindow::setUpdateTipsWindowHook([] { KXTipsShowController::updateTipsWindowWithCurrMessageView(); });
}

}  // namespace KXTipsSide
