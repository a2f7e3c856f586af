/*
 * Hosts a web view that loads the start page with the bridge script, queues the page's bridge
 * messages and runs them one at a time on a later pass of the main run loop. Each message becomes
 * a command whose service maps to a plugin class. That plugin is made and attached once, then
 * asked to run the action, and it answers through sendPluginResult as a call to
 * window.stageBridge.onResult. Commands run only while no load is in progress, and only for a
 * committed page that is a file URL or passes the whitelist. Each controller's whitelist also
 * becomes the shared one.
 */
#include "platform/web/BridgeViewController.h"

#include <filesystem>

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/web/BridgeScript.h"

namespace platform::web {
namespace {

BridgeViewController::WebViewMaker& webViewMaker() {
    // While no maker is set, viewDidLoad makes no web view and the page stays empty.
    static BridgeViewController::WebViewMaker maker;
    return maker;
}

// JSON text that is also a JavaScript expression: ASCII only, so no line separators slip in.
std::string jsLiteral(const nlohmann::json& value) {
    // ensure_ascii escapes every non-ASCII character, so the text can be spliced into a script as
    // a literal.
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string htmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Escapes the five HTML-special characters so a start page name cannot add markup; every other
    // byte passes through unchanged.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

bool hasScheme(const std::string& url) {
    const std::size_t colon = url.find("://");
    return colon != std::string::npos && colon > 0 && url.find_first_of("/?#") > colon;
}

}  // namespace

void BridgeViewController::setWebViewMaker(WebViewMaker maker) { webViewMaker() = std::move(maker); }

BridgeViewController::BridgeViewController(BridgeSettings settings)
    : BridgeViewController(settings, settings.externalHosts) {}

BridgeViewController::BridgeViewController(BridgeSettings settings, const std::vector<std::string>& whiteList)
    : settings_(std::move(settings)) {
    setWhitelist(std::make_shared<const BridgeWhitelist>(whiteList));
}

BridgeViewController::~BridgeViewController() {
    // Detaches so the web view keeps no delegate pointer to this controller once it is destroyed.
    if (webView_) webView_->setDelegate(nullptr);
}

void BridgeViewController::setWhitelist(std::shared_ptr<const BridgeWhitelist> whitelist) {
    // A null whitelist becomes an empty one, so whitelist_ is never null and commandsAllowed can
    // dereference it. The latest controller's whitelist also replaces the shared one.
    whitelist_ = whitelist ? std::move(whitelist) : std::make_shared<const BridgeWhitelist>(std::vector<std::string>{});
    BridgeWhitelist::setShared(whitelist_);
}

void BridgeViewController::viewDidLoad() {
    // startPageURL gives no URL only when the start page is empty; the error page then names it as
    // ''.
    const std::optional<std::string> url = startPageURL();
    if (webViewMaker()) {
        WebViewConfig config;
        config.bridgeScript = bridgeScriptSource();
        webView_ = webViewMaker()(config);
    }
    if (!webView_) {
        platform::Console::log("bridge: no web view could be made; the page stays empty");
        return;
    }
    webView_->setDelegate(this);
    const std::shared_ptr<platform::ui::View>& root = view();
    // The web view fills the root view's bounds as they are at load time.
    webView_->view()->setFrame(root->bounds());
    root->addSubview(webView_->view());
    if (url) {
        willLoadStartPage(*url);
        webView_->loadURL(*url, kStartPageTimeoutSeconds);
    } else {
        webView_->loadHTML(startPageErrorHTML(startPage_), "");
    }
}

std::string BridgeViewController::startPageErrorHTML(const std::string& startPage) {
    const std::string error = "ERROR: Start Page at '" + startPage + "' was not found.";
    return "<html><body> " + htmlEscaped(error) + " </body></html>";
}

std::optional<std::string> BridgeViewController::startPageURL() const {
    if (startPage_.empty()) return std::nullopt;
    if (hasScheme(startPage_)) return startPage_;
    const std::filesystem::path file = std::filesystem::absolute(std::filesystem::path(wwwFolderName_) / startPage_);
    return "file://" + file.string();
}

bool BridgeViewController::commandsAllowed() const {
    // Local file pages are always allowed. Any other committed URL, including the empty one before
    // the first load ends, is decided by the whitelist.
    if (committedURL_.rfind("file://", 0) == 0) return true;
    return whitelist_->allowsURL(committedURL_);
}

void BridgeViewController::goBack() {
    if (!webView_) return;
    webView_->goBack();
    // The URL is read as soon as goBack returns, and an empty one skips historyStepped.
    const std::string url = webView_->currentURL();
    if (!url.empty()) historyStepped(url);
}

void BridgeViewController::goForward() {
    if (!webView_) return;
    webView_->goForward();
    const std::string url = webView_->currentURL();
    if (!url.empty()) historyStepped(url);
}

bool BridgeViewController::webViewShouldStartLoad(const std::string&) { return true; }

void BridgeViewController::webViewDidStartLoad(const std::string&) { loading_ = true; }

void BridgeViewController::webViewDidFinishLoad(const std::string& url) {
    loading_ = false;
    committedURL_ = url;
    // Ending the load clears loading_, which releases the messages drain was holding back.
    scheduleDrain();
}

void BridgeViewController::webViewDidFailLoad(const std::string&, const std::string&) {
    // The page shown is whatever the main frame kept.
    loading_ = false;
    // After a failed load, the committed URL is whatever the web view still reports, or empty when
    // there is no web view.
    committedURL_ = webView_ ? webView_->currentURL() : std::string();
    scheduleDrain();
}

void BridgeViewController::webViewDidChangeURL(const std::string& url) {
    committedURL_ = url;
    scheduleDrain();
}

void BridgeViewController::webViewProgressChanged(double) {}

void BridgeViewController::webViewDidReceiveBridgeMessage(const std::string& json) {
    // Messages are queued even during a load; drain holds them until loading_ clears.
    pendingMessages_.push_back(json);
    scheduleDrain();
}

void BridgeViewController::scheduleDrain() {
    // At most one drain is posted at a time, and an empty queue posts none.
    if (drainScheduled_ || pendingMessages_.empty()) return;
    drainScheduled_ = true;
    // A weak reference makes a drain posted before the controller goes away find nothing and do
    // nothing.
    std::weak_ptr<platform::ui::ViewController> weak = weak_from_this();
    platform::RunLoop::main().post([weak] {
        if (auto self = std::static_pointer_cast<BridgeViewController>(weak.lock())) {
            // The flag is cleared before draining, so messages that arrive during the drain can
            // schedule another one.
            self->drainScheduled_ = false;
            self->drain();
        }
    });
}

void BridgeViewController::drain() {
    // A plugin may turn the run loop while it runs; the outer drain goes on afterwards.
    if (executing_) return;
    // Stops as soon as a load starts, for example when a plugin navigates the page; the remaining
    // messages wait until that load ends.
    while (!loading_ && !pendingMessages_.empty()) {
        const std::string json = std::move(pendingMessages_.front());
        pendingMessages_.pop_front();
        executing_ = true;
        runMessage(json);
        executing_ = false;
    }
}

void BridgeViewController::runMessage(const std::string& json) {
    // Refused pages learn nothing, not even whether their message was well formed.
    if (!commandsAllowed()) return;
    if (std::optional<BridgeCommand> command = commandOfMessage(json)) executeCommand(*command);
}

std::optional<BridgeCommand> BridgeViewController::commandOfMessage(const std::string& json) const {
    nlohmann::json message = nlohmann::json::parse(json, nullptr, false);
    // Some engines hand over a posted string as a JSON string holding the object.
    if (message.is_string()) message = nlohmann::json::parse(message.get<std::string>(), nullptr, false);
    const auto refuse = [](const char* problem) -> std::optional<BridgeCommand> {
        platform::Console::logf("bridge: message refused: %s", problem);
        return std::nullopt;
    };
    if (!message.is_object()) return refuse("not a JSON object");
    const auto text = [&](const char* key) -> const nlohmann::json* {
        auto it = message.find(key);
        return it != message.end() && it->is_string() ? &*it : nullptr;
    };
    const nlohmann::json* callbackId = text("callbackId");
    const nlohmann::json* service = text("service");
    const nlohmann::json* action = text("action");
    if (!callbackId || !service || !action) return refuse("callbackId, service and action must be text");
    BridgeCommand command;
    // An absent or null "arguments" field leaves arguments null; anything else that is not a list
    // is refused.
    if (auto args = message.find("arguments"); args != message.end() && !args->is_null()) {
        if (!args->is_array()) return refuse("arguments must be a list");
        command.arguments = *args;
    }
    command.callbackId = callbackId->get<std::string>();
    // An unknown service gives an empty class name, which executeCommand then rejects.
    command.className = settings_.pluginClassOfService(service->get<std::string>());
    command.methodName = action->get<std::string>();
    return command;
}

bool BridgeViewController::executeCommand(const BridgeCommand& command) {
    // Checks again, so a call that does not come through runMessage is held to the same rule.
    if (!commandsAllowed()) return false;
    if (command.className.empty() || command.methodName.empty()) {
        platform::Console::log("ERROR: Classname and/or methodName not found for command.");
        return false;
    }
    BridgePlugin* plugin = pluginInstance(command.className);
    if (!plugin) {
        platform::Console::logf("ERROR: Plugin '%s' not found, or is not a bridge plugin. Check the plugin mapping in %s.",
                                command.className.c_str(), BridgeSettings::kFileName);
        return false;
    }
    willExecuteCommand(command);
    if (!plugin->execute(command.methodName, command)) {
        platform::Console::logf("ERROR: Method '%s:' not defined in Plugin '%s'", command.methodName.c_str(),
                                command.className.c_str());
        return false;
    }
    return true;
}

BridgePlugin* BridgeViewController::pluginInstance(const std::string& className) {
    // Each class is made once per controller and reused for every later command. A class that
    // could not be made is tried again on the next command.
    if (auto it = plugins_.find(className); it != plugins_.end()) return it->second.get();
    std::unique_ptr<BridgePlugin> plugin = BridgePluginClasses::make(className);
    if (!plugin) return nullptr;
    // The plugin is attached to the current web view, this controller and its delegate before it
    // runs its first command.
    plugin->attach(webView_.get(), weak_from_this(), this);
    return plugins_.emplace(className, std::move(plugin)).first->second.get();
}

void BridgeViewController::sendPluginResult(const std::string& callbackId, const nlohmann::json& message, bool ok) {
    // Nothing is sent back when there is no web view or no callback id.
    if (!webView_ || callbackId.empty()) return;
    // Both the callback id and the message go through jsLiteral, so their text stays inside the
    // call's literals. For example, id "a" with {"x":1} gives
    // window.stageBridge.onResult("a",true,{"x":1});
    webView_->evaluateJavaScript("window.stageBridge.onResult(" + jsLiteral(callbackId) + "," +
                                     (ok ? "true" : "false") + "," + jsLiteral(message) + ");",
                                 {});
}

}  // namespace platform::web
