#include "sdk/assembly/KXSdkAssembly.h"

#include "platform/web/BridgeViewController.h"
#include "platform/web/WebView.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXNotificationController.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "sdk/float/KXFloatSide.h"
#include "sdk/tips/KXTipsSide.h"
#include "sdk/uipackage/KXUiPackageSide.h"
#include "sdk/web/KXWebSide.h"

namespace KXSdkAssembly {

namespace {

// Login-finish handling for the whole process: the game's login result, the login
// controller's and the registration's, each observed once however often the SDK starts.
void armNotificationController() {
    const auto controller = KXNotificationController::shared();
    for (const char* name : {kxg::kMsgLoginFin, KXNotificationController::kLoginFin, KXNotificationController::kRegFin})
        controller->addGlobalNotificationWithName(name);
}

}  // namespace

void install() {
    platform::web::BridgeViewController::setWebViewMaker(platform::web::makeEngineWebView);
    VIDuvuVezHooks hooks;
    hooks.armNotificationController = armNotificationController;
    KXUiPackageSide::install(hooks);
    KXWebSide::install(hooks);
    KXTipsSide::install(hooks);
    KXFloatSide::install(hooks);
    VIDuvuVezHooks::install(std::move(hooks));
}

}  // namespace KXSdkAssembly
