// The native side of a page service: a plugin runs a page's commands by action name and answers
// through the command delegate with the command's callback id. Plugins are made by class name
// from the classes registered here; the bridge attaches each to its page before its first command.
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/web/BridgeCommand.h"

namespace platform::ui {
class ViewController;
}

namespace platform::web {

class WebView;

// The channel back to the page.
class BridgeCommandDelegate {
  public:
    virtual ~BridgeCommandDelegate() = default;
    // Hands `message` to the page's callback `callbackId`; `ok` false reports a bridge error.
    virtual void sendPluginResult(const std::string& callbackId, const nlohmann::json& message, bool ok) = 0;
};

class BridgePlugin {
  public:
    virtual ~BridgePlugin() = default;

    // Runs the action named by the command; false when the plugin has no such action.
    virtual bool execute(const std::string& action, const BridgeCommand& command) = 0;

    void attach(WebView* webView, std::weak_ptr<platform::ui::ViewController> viewController,
                BridgeCommandDelegate* commandDelegate) {
        webView_ = webView;
        viewController_ = std::move(viewController);
        commandDelegate_ = commandDelegate;
    }
    WebView* webView() const { return webView_; }
    std::shared_ptr<platform::ui::ViewController> viewController() const { return viewController_.lock(); }
    BridgeCommandDelegate* commandDelegate() const { return commandDelegate_; }

  private:
    WebView* webView_ = nullptr;
    std::weak_ptr<platform::ui::ViewController> viewController_;
    BridgeCommandDelegate* commandDelegate_ = nullptr;
};

// The plugin classes a bridge can make, by class name.
class BridgePluginClasses {
  public:
    using Factory = std::function<std::unique_ptr<BridgePlugin>()>;

    static void add(const std::string& className, Factory factory) { table()[className] = std::move(factory); }
    // Null when no class of that name was added.
    static std::unique_ptr<BridgePlugin> make(const std::string& className) {
        auto it = table().find(className);
        return it == table().end() ? nullptr : it->second();
    }

  private:
    static std::map<std::string, Factory>& table() {
        static std::map<std::string, Factory> classes;
        return classes;
    }
};

}  // namespace platform::web
