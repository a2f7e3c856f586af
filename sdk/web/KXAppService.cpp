/*
 * Registers the page's navigation actions and decides which addresses a page may load or open.
 * mayLoadInView admits http and https, plus local addresses that canCallH5 accepts; opening
 * outside admits only http and https. Each action answers the page exactly once.
 */
#include "sdk/web/KXAppService.h"

#include "platform/ui/UrlOpener.h"
#include "platform/web/BridgeViewController.h"
#include "platform/web/WebView.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXUrlUtil.h"

namespace {

constexpr const char* kAppServiceName = "KXAppService";

bool mayLoadInView(const std::string& url) {
    if (KXUrlUtil::isHttpOrHttpsURL(url)) return true;
    return KXUrlUtil::isLocalURL(url) && KXUrlUtil::canCallH5(url);
}

// A boolean (or a non-zero number) two dictionaries deep.
bool isTrue(const nlohmann::json& arguments, const char* outer, const char* key) {
    const auto props = arguments.find(outer);
    if (props == arguments.end() || !props->is_object()) return false;
    const auto value = props->find(key);
    if (value == props->end()) return false;
    if (value->is_boolean()) return value->get<bool>();
    // {"props":{"openexternal":1}} is true; 0, a string "true", a missing "props" or a missing key
    // are false.
    return value->is_number() && value->get<double>() != 0;
}

}  // namespace

KXAppService::KXAppService() {
    addAction("backHistory", [this](const BridgeCommand& c) { backHistory(c); });
    addAction("urlHashChange", [this](const BridgeCommand& c) { urlHashChange(c); });
    addAction("loadUrl", [this](const BridgeCommand& c) { loadUrl(c); });
}

void KXAppService::backHistory(const BridgeCommand& command) {
    // Through the page's controller (the one that attaches the plugins), which announces the
    // address gone back to at once, as every back step does.
    const platform::web::WebView* view = webView();
    const auto controller = std::dynamic_pointer_cast<platform::web::BridgeViewController>(viewController());
    // Steps back only when the controller is a BridgeViewController, the view exists and it can go
    // back; success is answered either way.
    if (controller && view != nullptr && view->canGoBack()) controller->goBack();
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}

void KXAppService::urlHashChange(const BridgeCommand& command) {
    const std::string pageUrl = webView() != nullptr ? webView()->currentURL() : std::string();
    // A missing hash becomes "", and so does the page URL when there is no view.
    KXUrlUtil::updateURLWithHash(textArgument(command, "hash"), pageUrl);
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}

void KXAppService::loadUrl(const BridgeCommand& command) {
    // With no argument dictionary, nothing is done and success is answered, unlike a refused
    // address, which fails.
    if (command.argumentDictionary() == nullptr) {
        sendSuccWithoutDataWithCallbackId(command.callbackId);
        return;
    }
    const std::string url = textArgument(command, "url");
    const bool external = isTrue(argumentsOf(command), "props", "openexternal");
    bool done = false;
    if (external) {
        // Success depends on the opener's own result, not only on the scheme.
        done = KXUrlUtil::isHttpOrHttpsURL(url) && platform::ui::UrlOpener::openURL(url);
    } else if (mayLoadInView(url) && webView() != nullptr) {
        // Loads with the 20-second timeout declared in the header.
        webView()->loadURL(url, kLoadTimeoutSeconds);
        done = true;
    }
    if (!done) {
        KXLogController::warnLog(kAppServiceName, "loadUrl", "refused an address the page may not open");
        sendDefaultFailureWithCallbackId(command.callbackId);
        return;
    }
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}
