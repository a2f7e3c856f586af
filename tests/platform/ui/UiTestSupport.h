// Shared test set-up for the UI layer: a known screen, a fresh headless alert host, and a
// check that no window outlives its test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Application.h"
#include "platform/ui/HeadlessAlertHost.h"
#include "platform/ui/Window.h"

namespace platform::ui::testing {

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Application& app = Application::shared();
        app.setScreen({320, 480}, 2);
        app.setStatusBarOrientation(kOrientationPortrait);
        app.setStatusBarHidden(false);
        alerts = std::make_shared<HeadlessAlertHost>();
        app.setAlertHost(alerts);
    }

    void TearDown() override {
        EXPECT_TRUE(Application::shared().windows().empty()) << "a window outlived its test";
        EXPECT_EQ(Application::shared().keyWindow(), nullptr);
        EXPECT_EQ(Application::shared().touchesDown(), 0u) << "a touch was left down";
        Application::shared().setAlertHost(nullptr);
    }

    static Application& app() { return Application::shared(); }

    std::shared_ptr<HeadlessAlertHost> alerts;
};

}  // namespace platform::ui::testing
