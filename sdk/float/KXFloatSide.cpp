/*
 * Connects the floating button to the running SDK. The public API's create and show hooks, and the
 * login-finish show and interaction hooks, forward to KXFloatController's static functions. The
 * menu's business names resolve to entry pages through KXNodeController.
 */
#include "sdk/float/KXFloatSide.h"

#include "sdk/core/KXLoginFinishHooks.h"
#include "sdk/core/KXNodeController.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "sdk/float/KXFloatController.h"
#include "sdk/float/KXFloatMenu.h"

namespace KXFloatSide {

void install(VIDuvuVezHooks& hooks) {
    // The lambdas capture nothing, so they stay usable for as long as the hooks are kept.
    hooks.createFloatWindow = [] { KXFloatController::createFloadWindow(); };
    hooks.showFloatWindow = [](bool show) { KXFloatController::showFloatWindow(show); };
    // Until the window is made these find none and do nothing.
    KXLoginFinishHooks::setFloatWindowShower([](bool show) { KXFloatController::showFloatWindow(show); },
                                             [](bool enabled) { KXFloatController::setWindowInteraction(enabled); });
    KXFloatMenu::setEntryUrlResolver(
        [](const std::string& business) { return KXNodeController::getEntryUrlByApiName(business); });
}

}  // namespace KXFloatSide
