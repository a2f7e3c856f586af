// Doubles for plugin tests: a command delegate that records every answer, a web view that
// records what it was asked to do, and a helper that runs one page command on a plugin.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/web/BridgePlugin.h"
#include "platform/web/WebView.h"

namespace sdktest {

// Records every result a plugin sends, in order; `to` picks out those sent to one callback id.
struct RecordingCommandDelegate : platform::web::BridgeCommandDelegate {
    struct Answer {
        std::string callbackId;
        nlohmann::json message;
        bool ok;
    };
    std::vector<Answer> answers;

    // Keeps the callback id, message and ok flag exactly as passed.
    void sendPluginResult(const std::string& callbackId, const nlohmann::json& message, bool ok) override {
        answers.push_back({callbackId, message, ok});
    }
    // The messages sent to one callback.
    std::vector<nlohmann::json> to(const std::string& callbackId) const {
        std::vector<nlohmann::json> found;
        for (const Answer& a : answers)
            if (a.callbackId == callbackId) found.push_back(a.message);
        return found;
    }
};

// Records the addresses it is asked to load and how many times it went back; canGoBack reports
// `backPossible`, currentURL reports `url`, and every other call does nothing.
class RecordingWebView : public platform::web::WebView {
  public:
    std::vector<std::string> loaded;
    int backs = 0;
    bool backPossible = false;
    std::string url = "file:///page.html";

    void setDelegate(platform::web::WebViewDelegate*) override {}
    std::shared_ptr<platform::ui::View> view() override { return view_; }
    // The second argument of loadURL is ignored.
    void loadURL(const std::string& address, double) override { loaded.push_back(address); }
    void loadHTML(const std::string&, const std::string&) override {}
    void stopLoading() override {}
    void reload() override {}
    bool canGoBack() const override { return backPossible; }
    bool canGoForward() const override { return false; }
    void goBack() override { ++backs; }
    void goForward() override {}
    std::string currentURL() const override { return url; }
    bool isLoading() const override { return false; }
    void evaluateJavaScript(const std::string&, ScriptResult) override {}
    void sendPointer(double, double, bool) override {}
    void sendPointerMove(double, double) override {}
    void sendText(const std::string&) override {}
    void sendKey(platform::web::WebKey, platform::ui::KeyModifiers) override {}

  private:
    // One view for the web view's lifetime: view() returns the same object on each call.
    std::shared_ptr<platform::ui::View> view_ = std::make_shared<platform::ui::View>();
};

// A plugin attached to a recording page.
struct PluginPage {
    RecordingCommandDelegate delegate;
    RecordingWebView webView;
    std::shared_ptr<platform::ui::ViewController> controller = std::make_shared<platform::ui::ViewController>();
    // Declared last, so it is destroyed first, while the web view, controller and delegate it was
    // attached to still exist.
    std::unique_ptr<platform::web::BridgePlugin> plugin;

    // The plugin is attached only when one was made.
    explicit PluginPage(std::unique_ptr<platform::web::BridgePlugin> made) : plugin(std::move(made)) {
        if (plugin) plugin->attach(&webView, controller, &delegate);
    }
    // Runs an action with one argument dictionary (or none for null); false when unknown.
    bool run(const std::string& callbackId, const std::string& action, const nlohmann::json& arguments = nullptr) {
        platform::web::BridgeCommand command;
        command.callbackId = callbackId;
        command.methodName = action;
        // Null arguments give a command with no argument array; anything else becomes a
        // one-element array holding the dictionary.
        command.arguments = arguments.is_null() ? nlohmann::json() : nlohmann::json::array({arguments});
        return plugin->execute(action, command);
    }
    // The one answer an action gave.
    nlohmann::json answer(const std::string& action, const nlohmann::json& arguments = nullptr) {
        // The per-page counter makes each callback id unique; for example, a first call to
        // getPageParams gets "getPageParams1".
        const std::string id = action + std::to_string(++calls_);
        if (!run(id, action, arguments)) return "no such action";
        const auto sent = delegate.to(id);
        // Anything but exactly one answer gives a text such as "answered 0 times", which fails
        // comparison with any envelope.
        return sent.size() == 1 ? sent.front() : nlohmann::json("answered " + std::to_string(sent.size()) + " times");
    }

  private:
    int calls_ = 0;
};

}  // namespace sdktest
