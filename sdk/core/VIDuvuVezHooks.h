// What the public API (VIDuvuVez) asks of the SDK's other parts: the UI packages, the
// entry pages and the overlay window, the toast and loading views, the tips sequencer, the
// floating button, login-finish handling and payment. Each part installs its hooks at
// start; a hook not installed does nothing (a missing entry page is empty and is not
// shown, a payment check that is missing refuses). Hooks are read as copies under a lock,
// so any thread may install or run them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sdk/core/KXResult.h"

struct VIDuvuVezHooks {
    // --- UI packages: at start-up, install the package, or check it and apply a waiting
    // update, or reset and install again; while waiting for an update, apply a download.
    std::function<void()> prepareUiPackage;
    std::function<void()> updatePackageIfNeed;

    // --- Pages: the start page of an entry ("login", "pay", "user_center", "game_not_open",
    // "alpha_code"), and showing a start page in the overlay window.
    std::function<std::string(std::string_view apiName)> entryFilePath;
    std::function<void(const std::string& startPage)> showWebPage;

    // --- Views: a toast (nothing for empty text), the loading view with its title.
    std::function<void(const std::string& message)> alertWithMsg;
    std::function<void(const std::string& title)> showLoadingAlertView;
    std::function<void()> dismissLoadingAlertView;

    // --- Tips: the logging-in banner, and the result announced after the welcome banner.
    std::function<void()> startShowLoginingTips;
    std::function<void()> hideLoginingTips;
    std::function<void(const KXResultPtr& result)> tipsSetResult;
    std::function<void()> tipsLoginFinished;

    // --- The floating button: its window made at start-up (on the main thread), shown or hidden.
    std::function<void()> createFloatWindow;
    std::function<void(bool show)> showFloatWindow;

    // --- Login-finish handling: observe the login and registration results.
    std::function<void()> armNotificationController;

    // --- Payment: whether the payment record takes the information; the wallet's return.
    std::function<bool(const nlohmann::json& paymentInfo)> addPaymentInfo;
    std::function<void(const std::string& url, const std::string& application)> parseBrevPayResult;

    static VIDuvuVezHooks current();
    static void install(VIDuvuVezHooks hooks);
};
