// A web view: one page of a web engine, shown as a view of the UI layer and driven from the main
// thread. The engine behind it is hidden: `makeEngineWebView` gives the real one, tests use a
// scripted double. Everything here, the delegate's calls included, happens on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/KeyboardFocus.h"

namespace platform::ui {
class View;
}

namespace platform::web {

// What a web view tells its owner. Every URL but the one asked about is the absolute text of a
// main-frame URL.
class WebViewDelegate {
  public:
    virtual ~WebViewDelegate() = default;
    // Asked before a frame navigates to `url` (a link, a script, a form, back or forward, or a
    // load of the owner's own); false stops the navigation before anything is fetched. The
    // engine may not say which frame: an answer must not take `url` for the page's address,
    // which webViewDidStartLoad gives.
    virtual bool webViewShouldStartLoad(const std::string& url) = 0;
    // The main frame started loading `url`.
    virtual void webViewDidStartLoad(const std::string& url) = 0;
    // The main frame finished loading; `url` is the committed URL.
    virtual void webViewDidFinishLoad(const std::string& url) = 0;
    // The main frame's load failed (not found, refused, cancelled by the policy above).
    virtual void webViewDidFailLoad(const std::string& url, const std::string& error) = 0;
    // The committed URL changed without a load (a hash change, history.pushState).
    virtual void webViewDidChangeURL(const std::string& url) = 0;
    // The load progress estimate, from 0 to 1.
    virtual void webViewProgressChanged(double progress) = 0;
    // A message the bridge script of the top frame posted: its JSON text, unparsed. Messages of
    // other frames never arrive here.
    virtual void webViewDidReceiveBridgeMessage(const std::string& json) = 0;
};

// Keys a page can be sent besides text; the letters are the editing shortcuts, sent with Control.
enum class WebKey { Backspace, Delete, Enter, Tab, Escape, Left, Right, Up, Down, Home, End, A, C, V, X };

class WebView {
  public:
    virtual ~WebView() = default;

    // The delegate is not owned; null stops the calls.
    virtual void setDelegate(WebViewDelegate* delegate) = 0;

    // The view that shows the page and takes its touches; its frame is set by the owner, and the
    // page is laid out to its size.
    virtual std::shared_ptr<platform::ui::View> view() = 0;

    // Loads `url` in the main frame (asking the delegate first); `timeoutSeconds` bounds the wait
    // for the first byte where the engine can do so.
    virtual void loadURL(const std::string& url, double timeoutSeconds) = 0;
    // Loads an HTML text; an empty base URL means none.
    virtual void loadHTML(const std::string& html, const std::string& baseURL) = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    // The main frame's URL as it is now (the one being loaded once a load started); "" when none.
    virtual std::string currentURL() const = 0;
    virtual bool isLoading() const = 0;

    // Runs a script in the top frame's page; `done` gets the result as JSON text, or nothing when
    // the script threw or the result cannot be turned into JSON. `done` may be empty.
    using ScriptResult = std::function<void(std::optional<std::string> json)>;
    virtual void evaluateJavaScript(const std::string& script, ScriptResult done) = 0;

    // Input, in the view's own points. Text is UTF-8.
    virtual void sendPointer(double x, double y, bool pressed) = 0;
    virtual void sendPointerMove(double x, double y) = 0;
    virtual void sendText(const std::string& text) = 0;
    virtual void sendKey(WebKey key, ui::KeyModifiers modifiers) = 0;
};

// What every page of a web view gets before its own scripts run, in the top frame only.
struct WebViewConfig {
    // Source of the bridge's page-side script, run at document start of the top frame.
    std::string bridgeScript;
    // The name under which the script posts its messages
    // (window.webkit.messageHandlers.<name>.postMessage).
    std::string bridgeMessageName = "stageBridge";
};

// The real engine's web view, or null with a console line when the engine cannot start.
std::unique_ptr<WebView> makeEngineWebView(const WebViewConfig& config);

// Lets the engine do its due work; the run loop calls it once per pass while any engine view
// lives. Cheap when there is nothing to do.
void pumpEngine();

}  // namespace platform::web
