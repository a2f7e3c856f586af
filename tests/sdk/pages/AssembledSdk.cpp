/*
 * Wires the SDK's separate parts together for the page tests by filling each part's static hook or
 * source slot with lambdas that call the other parts. assembleSdk points bridge pages at the real
 * web engine and lets the UI package answer entry and path lookups. It also installs the page
 * plugins, the hook that closes the overlay window, and the hook that reloads the login entry. It
 * then routes the public API's calls to the page controller and the pay model. disassembleSdk puts
 * these slots back to empty.
 */
#include "tests/sdk/pages/AssembledSdk.h"

#include <string>
#include <string_view>

#include "platform/web/BridgeViewController.h"
#include "platform/web/WebView.h"
#include "sdk/core/KXNodeController.h"
#include "sdk/core/KXPayModel.h"
#include "sdk/core/KXWebHooks.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "sdk/uipackage/KXUIProjectXMLUtil.h"
#include "sdk/uipackage/KXUiInitController.h"
#include "sdk/web/KXPageHooks.h"
#include "sdk/web/KXPagePlugins.h"
#include "sdk/web/KXPageSources.h"
#include "sdk/web/KXUiPaths.h"
#include "sdk/web/KXWebViewController.h"
#include "sdk/web/KXWindow.h"

namespace pagestest {

void assembleSdk() {
    // Each bridge page's web view comes from this maker, so pages run in the engine's processes.
    platform::web::BridgeViewController::setWebViewMaker(platform::web::makeEngineWebView);
    KXUiInitController::installPathSources();
    // The first lookup maps an API name to its entry URL from the installed project's XML, giving
    // an empty string when none is declared; the second maps a relative path to a file under the
    // UI root.
    KXNodeController::setSources(
        {[](std::string_view name) { return KXUIProjectXMLUtil::getEntryUrlByApiName(name).value_or(std::string()); },
         [](std::string_view relative) { return KXUiPaths::uiRootFilePath(relative).string(); }});
    KXPageSources sources;
    sources.businessNameOfURL = [](std::string_view url) {
        return KXUIProjectXMLUtil::businessNameOfURL(url).value_or(std::string());
    };
    sources.isInit = [] { return KXUiInitController::isInit(); };
    sources.checkIntegrity = [] { return KXUiInitController::checkIntegrity(); };
    sources.reset = [] { KXUiInitController::reset(); };
    KXPageSources::install(std::move(sources));
    registerPagePlugins();
    // Only the second hook is set: when a page asks to close its controller, the whole overlay
    // window is dismissed.
    KXPageHooks::install({{}, [](platform::ui::ViewController*) { KXWindow::sharedIns().dismissKXWindow(); }});
    // Loads the login node's entry file in the current web view whenever a web-side step needs the
    // login page again.
    KXWebHooks::install(
        {[] { KXWebViewController::webViewLoadURLStr(KXNodeController::entryAbsoluteFilePathOfLoginNode()); }});

    VIDuvuVezHooks hooks;
    hooks.prepareUiPackage = [] { KXUiInitController::prepareUiPackage(false); };
    hooks.entryFilePath = [](std::string_view name) { return KXNodeController::getEntryUrlByApiName(name); };
    hooks.showWebPage = [](const std::string& page) { KXWebViewController::showWebViewControllerWithStartPage(page); };
    hooks.addPaymentInfo = [](const nlohmann::json& info) { return KXPayModel::shared().addPaymentInfo(info); };
    // Until these hooks are installed, the public API has no way to prepare the package, find
    // entries, show pages or record a payment.
    VIDuvuVezHooks::install(std::move(hooks));
}

void disassembleSdk() {
    VIDuvuVezHooks::install({});
    KXPageHooks::install({});
    KXWebHooks::install({});
    KXPageSources::install({});
    KXNodeController::setSources({});
    KXUiPaths::setSources({});
    platform::web::BridgeViewController::setWebViewMaker({});
}

}  // namespace pagestest
