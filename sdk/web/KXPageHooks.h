// What the page plugins ask of the SDK window and its bars, which the web view controller
// side supplies: it installs these hooks when the SDK starts; until then the plugins' calls
// change nothing on screen. Hooks are read as copies under a lock.
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

namespace platform::ui {
class ViewController;
}

struct KXPageHooks {
    // Applies a page's navigation-bar configuration to the bar of the page's controller.
    std::function<void(platform::ui::ViewController* pageController, const nlohmann::json& config)> updateNavBar;
    // Closes the SDK window from the page's controller.
    std::function<void(platform::ui::ViewController* pageController)> dismissSdkWindow;

    static KXPageHooks current();
    static void install(KXPageHooks hooks);
};
