#include "sdk/web/KXWebSide.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "sdk/core/KXNodeController.h"
#include "sdk/core/KXPayModel.h"
#include "sdk/core/KXRefreshSidController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXWebHooks.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "sdk/tips/KXTipsPageHooks.h"
#include "sdk/web/KXBrevPay.h"
#include "sdk/web/KXLoadingAlertView.h"
#include "sdk/web/KXNavBarConfigController.h"
#include "sdk/web/KXPageHooks.h"
#include "sdk/web/KXPagePlugins.h"
#include "sdk/web/KXUIUtil.h"
#include "sdk/web/KXWebViewController.h"
#include "sdk/web/KXWindow.h"

namespace {

// The public API's one loading view, made on first need and again when the title changes.
class LoadingView {
  public:
    void show(const std::string& title) {
        std::lock_guard lock(mutex_);
        if (view_ && title_ != title) {
            // The old view's dismissal runs on the main thread: keep it alive until then.
            view_->dismiss();
            platform::RunLoop::main().post([old = std::move(view_)] {});
        }
        if (!view_) {
            view_ = std::make_shared<KXLoadingAlertView>(title);
            title_ = title;
        }
        view_->show();
    }
    void dismiss() {
        std::lock_guard lock(mutex_);
        if (view_) view_->dismiss();
    }

  private:
    std::mutex mutex_;
    std::shared_ptr<KXLoadingAlertView> view_;
    std::string title_;
};

LoadingView& loadingView() {
    static auto* view = new LoadingView;  // used until the process ends
    return *view;
}

// Loads the login page into the SDK page now shown (nothing without a login page or a page).
void loadLoginEntryPage() {
    const std::string entry = KXNodeController::entryAbsoluteFilePathOfLoginNode();
    if (!entry.empty()) KXWebViewController::webViewLoadURLStr(entry);
}

KXPageHooks pageHooks() {
    KXPageHooks hooks;
    hooks.updateNavBar = [](platform::ui::ViewController* controller, const nlohmann::json& config) {
        if (auto* page = dynamic_cast<KXWebViewController*>(controller))
            KXNavBarConfigController::updateNavBar(page->navigationBarSlot(), config);
    };
    hooks.dismissSdkWindow = [](platform::ui::ViewController* controller) {
        if (!controller) return;
        if (std::shared_ptr<platform::ui::ViewController> owned = controller->weak_from_this().lock())
            KXWindow::sharedIns().dismissKXModalViewController(owned);
    };
    return hooks;
}

KXTipsPageHooks tipsPageHooks() {
    KXTipsPageHooks hooks;
    hooks.isInSDK = [] { return KXWindow::sharedIns().isInSDK(); };
    hooks.loadURLInSDKPage = [](const std::string& url) {
        platform::runOnMainThread([url] { KXWebViewController::webViewLoadURLStr(url); });
    };
    hooks.presentPage = [](const std::string& url) {
        platform::runOnMainThread([url] { KXWebViewController::showWebViewControllerWithStartPage(url); });
    };
    hooks.loginEntryURL = [] { return KXNodeController::entryAbsoluteFilePathOfLoginNode(); };
    hooks.cancelLoginRequest = [] { VIDuvuVez::defaultSDK().cancelRequest(); };
    return hooks;
}

}  // namespace

namespace KXWebSide {

void install(VIDuvuVezHooks& hooks) {
    hooks.entryFilePath = [](std::string_view apiName) { return KXNodeController::getEntryUrlByApiName(apiName); };
    // Pages and windows change on the main thread only: calls from elsewhere go there.
    hooks.showWebPage = [](const std::string& startPage) {
        platform::runOnMainThread([startPage] { KXWebViewController::showWebViewControllerWithStartPage(startPage); });
    };
    hooks.alertWithMsg = [](const std::string& message) { KXUIUtil::alertWithMsg(message); };
    hooks.showLoadingAlertView = [](const std::string& title) { loadingView().show(title); };
    hooks.dismissLoadingAlertView = [] { loadingView().dismiss(); };
    // The game's request becomes the shared state's, refused or not, as the pay page reads it.
    hooks.addPaymentInfo = [](const nlohmann::json& info) {
        KXPayModel request;
        const bool accepted = request.addPaymentInfo(info);
        KXSharedInstance::sharedIns().setPayModel(std::move(request));
        return accepted;
    };
    hooks.parseBrevPayResult = [](const std::string& url, const std::string&) {
        KXBrevPay::parseBrevPayResultWithURL(url);
    };

    KXWebHooks::install({[] { platform::runOnMainThread(loadLoginEntryPage); }});
    KXPageHooks::install(pageHooks());
    KXTipsPageHooks::install(tipsPageHooks());
    registerPagePlugins();
    KXRefreshSidController::install();
}

}  // namespace KXWebSide
