#include "sdk/assembly/KXSdkAssembly.h"

#include "platform/web/BridgeViewController.h"
#include "platform/web/WebView.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "sdk/float/KXFloatSide.h"
#include "sdk/tips/KXTipsSide.h"
#include "sdk/uipackage/KXUiPackageSide.h"
#include "sdk/web/KXWebSide.h"

namespace KXSdkAssembly {

void install() {
    platform::web::BridgeViewController::setWebViewMaker(platform::web::makeEngineWebView);
    VIDuvuVezHooks hooks;
    KXUiPackageSide::install(hooks);
    KXWebSide::install(hooks);
    KXTipsSide::install(hooks);
    KXFloatSide::install(hooks);
    VIDuvuVezHooks::install(std::move(hooks));
}

}  // namespace KXSdkAssembly
