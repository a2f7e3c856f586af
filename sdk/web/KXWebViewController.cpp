#include "sdk/web/KXWebViewController.h"

#include <thread>

#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OutsideWork.h"
#include "platform/ui/Application.h"
#include "platform/web/BridgeSettings.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXNodeController.h"
#include "sdk/core/KXNotificationUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXStringUtil.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/web/KXNavBarConfigController.h"
#include "sdk/web/KXNavigationBar.h"
#include "sdk/web/KXOrientationUtil.h"
#include "sdk/web/KXPageSources.h"
#include "sdk/web/KXProgressView.h"
#include "sdk/web/KXTabBar.h"
#include "sdk/web/KXTabBarController.h"
#include "sdk/web/KXUIUtil.h"
#include "sdk/web/KXUiPaths.h"
#include "sdk/web/KXWindow.h"

namespace {

constexpr const char* kWebViewControllerName = "KXWebViewController";
constexpr const char* kURLChange = "kx_notification_name_url_change";
// How often a page waiting for an update apply looks at the update state.
constexpr double kUpdateWatchSeconds = 0.1;

platform::web::BridgeSettings bundleBridgeSettings() {
    return platform::web::BridgeSettings::load(sdk::bundleDirectory() / platform::web::BridgeSettings::kFileName);
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isPageURL(std::string_view url) {
    return startsWith(url, "file://") || startsWith(url, "http://") || startsWith(url, "https://");
}

// A page address as the web view loads it: a file URL stays as it is (the tips hand those over),
// anything else goes through URLWithURLStr (remote addresses unchanged, paths made file URLs).
std::string loadableURL(const std::string& address) {
    return startsWith(address, "file://") ? address : KXUrlUtil::URLWithURLStr(address);
}

// The address with the values of its "sid" query parameters hidden.
std::string maskedURL(std::string url) {
    for (std::size_t at = url.find("sid="); at != std::string::npos; at = url.find("sid=", at + 4)) {
        if (at == 0 || (url[at - 1] != '?' && url[at - 1] != '&')) continue;
        const std::size_t start = at + 4;
        const std::size_t end = url.find_first_of("&#", start);
        url.replace(start, (end == std::string::npos ? url.size() : end) - start, KXStringUtil::kMask);
    }
    return url;
}

// Makes sure the entry pages resolve local pages under the UI root the page paths use.
void installUiRoot() {
    KXNodeController::Sources sources = KXNodeController::sources();
    if (sources.uiRootFilePath) return;
    sources.uiRootFilePath = [](std::string_view relative) { return KXUiPaths::uiRootFilePath(relative).string(); };
    KXNodeController::setSources(std::move(sources));
}

}  // namespace

KXWebViewController::KXWebViewController() : KXWebViewController(KXUrlUtil::defaultWhiteList()) {}

KXWebViewController::KXWebViewController(const std::vector<std::string>& whiteList)
    : BridgeViewController(bundleBridgeSettings(), whiteList) {
    setWwwFolderName(kPageRoot);
}

void KXWebViewController::loadView() {
    // The screen's size and turn, as the overlay window gives them, from the first: the engine
    // lays the page out near its final size before the bars take their share.
    auto view = std::make_shared<platform::ui::View>(platform::ui::Application::shared().screenBounds());
    KXWindow::fitToScreen(*view);
    setView(std::move(view));
}

KXWebViewController::~KXWebViewController() {
    updateWatch_.cancel();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<KXWebViewController> KXWebViewController::current() {
    return std::dynamic_pointer_cast<KXWebViewController>(KXWindow::sharedIns().rootViewController());
}

std::shared_ptr<KXWebViewController> KXWebViewController::showWebViewControllerWithStartPage(
    const std::string& startPage) {
    installUiRoot();
    KXWindow& window = KXWindow::sharedIns();
    // The slide-out ends on the run loop's clock; every pass moves it on.
    while (window.sdkStatus() == KXWindow::kStatusDismissing) platform::RunLoop::main().runOnce(platform::RunLoop::Wait::forSource);
    const std::optional<std::vector<std::string>> shared = KXSharedInstance::sharedIns().whiteList();
    auto controller = shared && !shared->empty() ? std::make_shared<KXWebViewController>(*shared)
                                                 : std::make_shared<KXWebViewController>();
    controller->setStartPage(KXPageSources::withCommonParams(startPage));
    window.presentKXModalViewController(controller);
    return controller;
}

void KXWebViewController::webViewLoadURLStr(const std::string& url) {
    const std::shared_ptr<KXWebViewController> page = current();
    if (!page || !page->webView()) return;
    page->loadPage(loadableURL(KXPageSources::withCommonParams(url)));
}

void KXWebViewController::setStartPage(std::string page) {
    const KXPageSources sources = KXPageSources::current();
    if (sources.isInit && sources.isInit() && sources.checkIntegrity && !sources.checkIntegrity() && sources.reset)
        sources.reset();
    BridgeViewController::setStartPage(std::move(page));
}

std::optional<std::string> KXWebViewController::startPageURL() const {
    std::string page = startPage();
    // Only a relative path lies under the UI root; an absolute one (the login page's, as the
    // tips present it) is already where it is.
    const bool absolute = KXUrlUtil::isHttpOrHttpsURL(page) || startsWith(page, "file://") || startsWith(page, "/");
    if (!absolute) page = KXUiPaths::uiRootFilePath(page).string();
    std::string url = loadableURL(page);
    if (url.empty()) return std::nullopt;
    return url;
}

void KXWebViewController::viewDidLoad() {
    BridgeViewController::viewDidLoad();
    KXNotificationUtil::addNotificationObserver(std::static_pointer_cast<KXWebViewController>(shared_from_this()),
                                                &KXWebViewController::onURLChange, kURLChange);
}

bool KXWebViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    platform::ui::Application::shared().setStatusBarOrientation(KXOrientationUtil::interfaceOrientationOfKXOrientation());
    return KXOrientationUtil::isMatchInterfaceOrientation(orientation);
}

unsigned KXWebViewController::supportedInterfaceOrientations() const {
    return KXOrientationUtil::interfaceOrientationMaskOfKXOrientation();
}

bool KXWebViewController::commandsAllowed() const {
    // The page recorded as shown and the page the engine really committed must both pass.
    return KXUrlUtil::currURLCanCallH5() && KXUrlUtil::canCallH5(committedURL());
}

void KXWebViewController::willExecuteCommand(const platform::web::BridgeCommand& command) {
    if (command.className.find("Service") == std::string::npos) return;
    const std::string arguments = command.arguments.is_null() ? "" : KXStringUtil::logText(command.arguments);
    KXLogController::debugLog(kWebViewControllerName, "execute",
                              "H5 call: callbackId:" + command.callbackId + ", service:" + command.className + "." +
                                  command.methodName + ":, arguments:" + arguments);
}

void KXWebViewController::historyStepped(const std::string& url) {
    KXNotificationUtil::postNotificationName(kURLChange, url);
}

void KXWebViewController::willLoadStartPage(const std::string& url) {
    ownLoad_ = url;
    // The bars the start page gets when its load starts are put in place now, so that the
    // engine lays the page out once, at its final size, and its first frame is the one shown.
    if (!isPageURL(url)) return;
    showNavigationBarWithURL(url);
    configTabBarWithURL(url);
    layoutWebView();
}

bool KXWebViewController::webViewShouldStartLoad(const std::string& url) {
    // Asked for the navigations of every frame (the engine does not say whose): an iframe's is
    // not the page's address, so the address is announced when the main frame starts its load.
    const bool own = url == ownLoad_;
    if (own) ownLoad_.clear();
    // A page of a UI tree reached through a link that leads out of it is never read. The
    // controller's own page goes on as a missing page does: its load starts, then fails.
    if (!KXUrlUtil::canLoadURL(url)) {
        if (own) webViewDidStartLoad(url);
        return false;
    }
    return BridgeViewController::webViewShouldStartLoad(url);
}

void KXWebViewController::webViewDidStartLoad(const std::string& url) {
    BridgeViewController::webViewDidStartLoad(url);
    KXNotificationUtil::postNotificationName(kURLChange, url);
    if (progressView_) progressView_->setHidden(false);
    const std::size_t colon = url.find(':');
    scheme_ = colon == std::string::npos ? std::string() : url.substr(0, colon);
}

void KXWebViewController::webViewDidFinishLoad(const std::string& url) {
    BridgeViewController::webViewDidFinishLoad(url);
    if (progressView_) progressView_->setProgress(1.0);
    KXNotificationUtil::postNotificationName(kURLChange, url);
    if (!webView()) return;
    std::weak_ptr<platform::ui::ViewController> weak = weak_from_this();
    webView()->evaluateJavaScript(kHashScript, [weak, url](std::optional<std::string> json) {
        if (weak.expired() || !json) return;
        const nlohmann::json hash = nlohmann::json::parse(*json, nullptr, false);
        if (hash.is_string()) KXUrlUtil::updateURLWithHash(hash.get<std::string>(), url);
    });
}

void KXWebViewController::webViewDidChangeURL(const std::string& url) {
    BridgeViewController::webViewDidChangeURL(url);
    KXNotificationUtil::postNotificationName(kURLChange, url);
}

void KXWebViewController::webViewProgressChanged(double progress) {
    if (progressView_ && progress > 0) progressView_->setProgress(progress);
}

void KXWebViewController::onURLChange(const platform::Notification& notification) {
    const std::string* url = notification.objectAs<std::string>();
    if (!url || !isPageURL(*url)) return;
    KXLogController::debugLog(kWebViewControllerName, "onURLChange", "URL变化:" + maskedURL(*url));
    showNavigationBarWithURL(*url);
    configTabBarWithURL(*url);
    layoutWebView();
    KXSharedInstance::sharedIns().setCurrURLStr(*url);
}

void KXWebViewController::layoutWebView() {
    if (!webView()) return;
    // Once both bars are set, so that the page is laid out again only when its area changed.
    // The view is laid out upright: turned, its sides swap.
    const platform::ui::Rect frame = view()->frame();
    const bool landscape = KXOrientationUtil::isKXOrientationLandscape();
    const double w = landscape ? frame.height() : frame.width();
    const double h = landscape ? frame.width() : frame.height();
    webView()->view()->setFrame({0, navigationBarHeight_, w, h - navigationBarHeight_ - tabBarHeight_});
}

void KXWebViewController::showNavigationBarWithURL(const std::string& url) {
    const platform::ui::Rect frame = view()->frame();
    double barHeight = kNavigationBarHeight;
    double w = frame.width(), h = frame.height();
    if (KXOrientationUtil::isKXOrientationLandscape()) {
        barHeight = kNavigationBarHeightLandscape;
        std::swap(w, h);
    }
    if (!navigationBar_) navigationBar_ = std::make_shared<KXNavigationBar>(platform::ui::Rect{0, 0, w, barHeight});
    const platform::ui::Rect barFrame = navigationBar_->frame();
    navigationBar_->setFrame({barFrame.x(), barFrame.y(), barFrame.width(), barHeight});
    navigationBar_->removeFromSuperview();
    KXNavBarConfigController::configNavBar(navigationBar_, url, webView() && webView()->canGoBack());
    if (navigationBar_) {
        view()->addSubview(navigationBar_);
    } else {
        barHeight = 0;
    }
    navigationBarHeight_ = barHeight;
    if (!progressView_) {
        progressView_ = std::make_shared<KXProgressView>(platform::ui::Rect{0, barHeight, w, kProgressBarHeight});
        progressView_->setHidden(true);
        progressView_->setProgress(0.2);
        view()->addSubview(progressView_);
    }
}

void KXWebViewController::configTabBarWithURL(const std::string& url) {
    double tabHeight = kTabBarHeight;
    const double screenWidth = KXUIUtil::getScreenWidth(), screenHeight = KXUIUtil::getScreenHeight();
    if (!tabBar_) {
        tabBar_ = std::make_shared<KXTabBar>(platform::ui::Rect{0, screenHeight - tabHeight, screenWidth, tabHeight});
        std::weak_ptr<platform::ui::ViewController> weak = weak_from_this();
        tabBar_->setDelegate([weak](const std::shared_ptr<KXTabBarItem>& item) {
            if (auto self = std::static_pointer_cast<KXWebViewController>(weak.lock())) self->tabBarDidSelectItem(item);
        });
    }
    const platform::ui::Rect barFrame = tabBar_->frame();
    tabBar_->setFrame({barFrame.x(), barFrame.y(), barFrame.width(), tabHeight});
    tabBar_->removeFromSuperview();
    const bool shown = KXTabBarController::configTabBar(tabBar_, url);
    if (tabBar_) {
        view()->addSubview(tabBar_);
    } else {
        tabHeight = 0;
    }
    tabBarHeight_ = tabHeight;
    platform::Console::logf("isTabbarshow: %s", shown ? "YES" : "NO");
    KXNotificationUtil::postNotificationName("KX_PLUME_MSG_IS_TABBAR_SHOWING", shown);
}

void KXWebViewController::tabBarDidSelectItem(const std::shared_ptr<KXTabBarItem>& item) {
    if (!item || item == KXTabBarController::selectedTabBarItem()) return;
    const KXTabBarModel* model = KXTabBarController::tabBarModel();
    const int tag = item->tag();
    if (model && model->menuItems && tag >= 0 && tag < static_cast<int>(model->menuItems->size())) {
        const std::string business = (*model->menuItems)[static_cast<std::size_t>(tag)].businessName;
        std::string entry = KXNodeController::getEntryUrlByApiName(business);
        if (!KXUrlUtil::isHttpOrHttpsURL(entry)) entry = KXUiPaths::uiRootFilePath(entry).string();
        KXSharedInstance::sharedIns().setCurrBusinessName(business);
        if (const auto page = current(); page && page->webView())
            page->loadPage(KXUrlUtil::URLWithURLStr(entry));
    }
    KXTabBarController::saveSelectedTabBarItem(item);
}

std::string KXWebViewController::getCurrNodeURL() const {
    switch (KXSharedInstance::sharedIns().currShowNodeType()) {
        case KXSharedInstance::kNodeLogin: return KXNodeController::entryFilePathOfLoginNode();
        case KXSharedInstance::kNodePay: return KXNodeController::entryFilePathOfPayNode();
        case KXSharedInstance::kNodeUserCenter: return KXNodeController::entryFilePathOfUserCenterNode();
        case KXSharedInstance::kNodeGameNotOpen: return KXNodeController::entryFilePathOfGameNoOpen();
        case KXSharedInstance::kNodeAlphaCode: return KXNodeController::entryFilePathOfAlphaCode();
        case KXSharedInstance::kNodeBusiness:
            return KXPageSources::withCommonParams(
                KXNodeController::getEntryUrlByApiName(KXSharedInstance::sharedIns().currBusinessName()));
        default: return nodePath_;
    }
}

std::string KXWebViewController::nodePathOfStartPage(const std::string& startPage, const std::string& project) {
    if (KXUrlUtil::isHttpOrHttpsURL(startPage) || project.empty()) return startPage;
    const std::string prefix = project + "/";
    return startsWith(startPage, prefix) ? startPage.substr(prefix.size()) : startPage;
}

void KXWebViewController::viewDidAppear() {
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    const int32_t state = shared.uiUpdateState();
    if (state != 2 && state != 3) return;
    nodePath_ = nodePathOfStartPage(startPage(), KXUiPaths::currentUiProjectName());
    if (webView()) webView()->stopLoading();
    if (const std::string url = getCurrNodeURL(); !url.empty()) KXNotificationUtil::postNotificationName(kURLChange, url);
    if (progressView_) {
        progressView_->setHidden(false);
        progressView_->setProgress(0.2);
    }
    shared.setUiUpdateState(3);
    // Watch before the apply starts, so a fast apply is never missed.
    watchUpdateState();
    const std::function<void()> apply = KXPageSources::current().updatePackageIfNeed;
    if (apply) {
        // The page reloads as soon as its apply has ended, not at the next look of the watch
        // (which stays for an apply that ends elsewhere). The apply is outside work while it
        // runs, so that a headless run's frames wait for it: the reload comes at the same frame
        // on any machine.
        std::weak_ptr<platform::ui::ViewController> weak = weak_from_this();
        std::thread([apply, weak, work = platform::OutsideWork()]() mutable {
            apply();
            platform::RunLoop::main().post([weak] {
                if (auto self = std::static_pointer_cast<KXWebViewController>(weak.lock()))
                    self->checkUpdateState();
            });
            work.end();
        }).detach();
    } else {
        shared.setUiUpdateState(4);  // nothing here applies updates
    }
    checkUpdateState();
}

void KXWebViewController::watchUpdateState() {
    std::weak_ptr<platform::ui::ViewController> weak = weak_from_this();
    updateWatch_ = platform::RunLoop::main().scheduleTimer(platform::fromSeconds(kUpdateWatchSeconds), true, [weak] {
        if (auto self = std::static_pointer_cast<KXWebViewController>(weak.lock())) self->checkUpdateState();
    });
}

void KXWebViewController::checkUpdateState() {
    if (!updateWatch_.isActive()) return;
    const int32_t state = KXSharedInstance::sharedIns().uiUpdateState();
    if (state != 4 && state != 5) return;
    updateWatch_.cancel();
    reloadAfterUpdate();
}

void KXWebViewController::reloadAfterUpdate() {
    const std::string node = getCurrNodeURL();
    if (node.empty()) return;
    std::string path = node;
    if (!KXUrlUtil::isHttpOrHttpsURL(node)) {
        const std::string project = KXUiPaths::currentUiProjectName();
        const bool inProject = project.empty() || startsWith(node, project + "/");
        const std::string relative = inProject ? node : project + "/" + node;
        path = KXUiPaths::uiRootFilePath(relative).string();
    }
    const std::string url = KXUrlUtil::URLWithURLStr(path);
    KXLogController::debugLog(kWebViewControllerName, "reloadAfterUpdate",
                              "reload after the UI update: " + maskedURL(url));
    if (webView()) loadPage(url);
    nodePath_.clear();
}

void KXWebViewController::loadPage(const std::string& url) {
    ownLoad_ = url;
    webView()->loadURL(url, kStartPageTimeoutSeconds);
}
