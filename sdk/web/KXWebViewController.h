// KXWebViewController: the controller of every SDK page. A bridge controller whose page root is
// the UI tree "kxgame/ui", with a navigation bar and a bottom tab bar configured per page
// address, a thin progress bar, the record of the page now shown (currURLStr, which the bridge
// gate reads), the SDK's orientation rules, and the apply of a downloaded UI package update
// while a page is up, after which the page reloads. Pages are opened only through
// showWebViewControllerWithStartPage, in the overlay window. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/web/BridgeViewController.h"

class KXNavigationBar;
class KXProgressView;
class KXTabBar;
class KXTabBarItem;
namespace platform {
struct Notification;
}

class KXWebViewController : public platform::web::BridgeViewController {
  public:
    static constexpr const char* kPageRoot = "kxgame/ui";
    static constexpr const char* kHashScript = "function f(){var hash = window.location.hash; return hash;} f();";
    static constexpr double kNavigationBarHeight = 44;
    static constexpr double kNavigationBarHeightLandscape = 32;
    static constexpr double kTabBarHeight = 49;
    static constexpr double kProgressBarHeight = 3;

    // Waits for a page still sliding out, then presents a new page at the start page.
    static std::shared_ptr<KXWebViewController> showWebViewControllerWithStartPage(const std::string& startPage);
    // Loads an address into the page now shown; nothing when none is.
    static void webViewLoadURLStr(const std::string& url);
    // The page now shown (the overlay window's controller), or null.
    static std::shared_ptr<KXWebViewController> current();

    // With the default whitelist (the trusted domains, else the bundle's "ExternalHosts").
    KXWebViewController();
    explicit KXWebViewController(const std::vector<std::string>& whiteList);
    ~KXWebViewController() override;

    void setStartPage(std::string page) override;
    // Called by the overlay window once the page is in it.
    void viewDidAppear();

    bool prefersStatusBarHidden() const override { return true; }
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;

    bool webViewShouldStartLoad(const std::string& url) override;
    void webViewDidStartLoad(const std::string& url) override;
    void webViewDidFinishLoad(const std::string& url) override;
    void webViewDidChangeURL(const std::string& url) override;
    void webViewProgressChanged(double progress) override;

    void onURLChange(const platform::Notification& notification);
    void showNavigationBarWithURL(const std::string& url);
    void configTabBarWithURL(const std::string& url);
    // The page between the bars set last.
    void layoutWebView();
    void tabBarDidSelectItem(const std::shared_ptr<KXTabBarItem>& item);
    std::string getCurrNodeURL() const;

    const std::shared_ptr<KXNavigationBar>& navigationBar() const { return navigationBar_; }
    std::shared_ptr<KXNavigationBar>& navigationBarSlot() { return navigationBar_; }
    const std::shared_ptr<KXTabBar>& tabBar() const { return tabBar_; }
    const std::shared_ptr<KXProgressView>& progressView() const { return progressView_; }
    const std::string& scheme() const { return scheme_; }
    const std::string& nodePath() const { return nodePath_; }

    // The start page without the UI project's folder (only a leading "<project>/" goes).
    static std::string nodePathOfStartPage(const std::string& startPage, const std::string& project);

  protected:
    void loadView() override;
    void viewDidLoad() override;
    std::optional<std::string> startPageURL() const override;
    bool commandsAllowed() const override;
    void willExecuteCommand(const platform::web::BridgeCommand& command) override;
    void historyStepped(const std::string& url) override;
    void willLoadStartPage(const std::string& url) override;

  private:
    // Loads a page of the controller's own choosing into the main frame.
    void loadPage(const std::string& url);
    void watchUpdateState();
    void checkUpdateState();
    void reloadAfterUpdate();

    std::shared_ptr<KXNavigationBar> navigationBar_;
    std::shared_ptr<KXTabBar> tabBar_;
    std::shared_ptr<KXProgressView> progressView_;
    std::string scheme_;
    std::string nodePath_;
    // The page the controller asked the main frame to load last, until its load is asked about.
    std::string ownLoad_;
    double navigationBarHeight_ = 0, tabBarHeight_ = 0;
    platform::Timer updateWatch_;
};
