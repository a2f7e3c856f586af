// The bridge's view controller: a web view whose page talks to native plugins. It loads its
// start page (resolved against its page root) when its view loads, takes the page's bridge
// messages into a command queue that runs them one at a time on the main thread, makes each
// plugin once by its class name and attaches it, and answers pages by evaluating
// window.stageBridge.onResult(...) with JSON-encoded values.
//
// Commands arrive as messages from the top frame's bridge script (see bridge.js); there is no
// command URL path to intercept, so the gate only has to hold at command execution.
// A page's commands wait while a new main-frame load is under way and run once it has
// committed and finished, so they are judged by the page that is really shown.
//
// Make controllers with std::make_shared. Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"
#include "platform/web/BridgeCommand.h"
#include "platform/web/BridgePlugin.h"
#include "platform/web/BridgeSettings.h"
#include "platform/web/BridgeWhitelist.h"
#include "platform/web/WebView.h"

namespace platform::web {

class BridgeViewController : public platform::ui::ViewController,
                             public WebViewDelegate,
                             public BridgeCommandDelegate {
  public:
    static constexpr double kStartPageTimeoutSeconds = 20;

    // What makes the controllers' web views; the application installs the engine's maker,
    // tests a double. Without one a controller has no web view (and says so on the console).
    using WebViewMaker = std::function<std::unique_ptr<WebView>(const WebViewConfig&)>;
    static void setWebViewMaker(WebViewMaker maker);

    // The default whitelist is the settings' "ExternalHosts".
    explicit BridgeViewController(BridgeSettings settings);
    // With a whitelist of its own.
    BridgeViewController(BridgeSettings settings, const std::vector<std::string>& whiteList);
    ~BridgeViewController() override;

    // The folder local start pages are relative to.
    const std::string& wwwFolderName() const { return wwwFolderName_; }
    void setWwwFolderName(std::string folder) { wwwFolderName_ = std::move(folder); }
    const std::string& startPage() const { return startPage_; }
    virtual void setStartPage(std::string page) { startPage_ = std::move(page); }

    // Also becomes the bridge's shared whitelist.
    void setWhitelist(std::shared_ptr<const BridgeWhitelist> whitelist);
    const std::shared_ptr<const BridgeWhitelist>& whitelist() const { return whitelist_; }
    const BridgeSettings& settings() const { return settings_; }

    // Null until the view is loaded, or when no web view could be made.
    WebView* webView() const { return webView_.get(); }
    // The main frame's URL as last committed (finished loading or changed in place); "" while
    // none has.
    const std::string& committedURL() const { return committedURL_; }

    // History steps; each announces the URL read right after the step (historyStepped).
    void goBack();
    void goForward();

    // The execution step for one command: the gate, then the plugin's action. False when the
    // command did not run.
    bool executeCommand(const BridgeCommand& command);
    // The plugin of a class, made and attached on first use; null when no such class exists.
    BridgePlugin* pluginInstance(const std::string& className);

    // BridgeCommandDelegate.
    void sendPluginResult(const std::string& callbackId, const nlohmann::json& message, bool ok) override;

    // WebViewDelegate. Subclasses that override call these first.
    bool webViewShouldStartLoad(const std::string& url) override;
    void webViewDidStartLoad(const std::string& url) override;
    void webViewDidFinishLoad(const std::string& url) override;
    void webViewDidFailLoad(const std::string& url, const std::string& error) override;
    void webViewDidChangeURL(const std::string& url) override;
    void webViewProgressChanged(double progress) override;
    void webViewDidReceiveBridgeMessage(const std::string& json) override;

    // A page's bridge message as a command; nullopt (with a console line) when it does not
    // read as one.
    std::optional<BridgeCommand> commandOfMessage(const std::string& json) const;

    // The error page for a start page that gives no URL; the page text is escaped.
    static std::string startPageErrorHTML(const std::string& startPage);

  protected:
    // Makes the web view, puts it over the whole view and loads the start page.
    void viewDidLoad() override;
    // The URL of the start page, or nullopt when it gives none (the error page is shown).
    // By default an address with a scheme is used as it is, and anything else is a file under
    // the page root.
    virtual std::optional<std::string> startPageURL() const;
    // Whether the page now shown may run commands. By default the committed URL must be a
    // local file or a whitelisted remote page.
    virtual bool commandsAllowed() const;
    // Called for a command that passed the gate and found its plugin, before it runs.
    virtual void willExecuteCommand(const BridgeCommand&) {}
    // Called after a history step with the web view's URL (not for an empty one).
    virtual void historyStepped(const std::string&) {}
    // Called once the web view is over the whole view, just before the start page's URL is
    // loaded: the place to give the page its final frame, so that the engine lays it out once.
    virtual void willLoadStartPage(const std::string&) {}

  private:
    void scheduleDrain();
    void drain();
    void runMessage(const std::string& json);

    BridgeSettings settings_;
    std::shared_ptr<const BridgeWhitelist> whitelist_;
    std::string wwwFolderName_ = "www";
    std::string startPage_ = "index.html";
    std::unique_ptr<WebView> webView_;
    std::map<std::string, std::unique_ptr<BridgePlugin>> plugins_;
    std::deque<std::string> pendingMessages_;
    std::string committedURL_;
    bool loading_ = false;
    bool executing_ = false;
    bool drainScheduled_ = false;
};

}  // namespace platform::web
