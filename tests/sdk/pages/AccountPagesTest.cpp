// The account and pay pages of the demo's UI package, end to end: the SDK, its parts joined as
// the running program joins them (KXSdkAssembly), is started against the fake SDK server with
// the demo bundle, installs the bundle's UI package into a fresh home, and the public API shows
// the installed pages in the real web engine through the SDK's own page controller. The tests
// drive the pages as a user would (typing into the inputs, clicking the buttons and links) and
// read what the pages show, what the server holds and what the game hears; after a login the
// welcome banner comes, as it does in the game.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OutsideWork.h"
#include "platform/ui/Application.h"
#include "platform/web/BridgeWhitelist.h"
#include "platform/web/WpeEngine.h"
#include "sdk/assembly/KXSdkAssembly.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXHeartBeatController.h"
#include "sdk/core/KXLoginFinishHooks.h"
#include "sdk/core/KXMoveUserController.h"
#include "sdk/core/KXNotificationController.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/SdkUiRoots.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "sdk/float/KXFloatController.h"
#include "sdk/tips/KXTipsShowController.h"
#include "sdk/tips/KXWelcomeTipsController.h"
#include "sdk/uipackage/KXUiInitController.h"
#include "sdk/web/KXNavBarConfigController.h"
#include "sdk/web/KXTabBarController.h"
#include "sdk/web/KXWebViewController.h"
#include "sdk/web/KXWindow.h"
#include "tests/platform/foundation/Waits.h"
#include "tests/sdk/server/SdkServerTest.h"

namespace {

namespace fs = std::filesystem;

// What the game hears from the SDK, in order.
struct Game {
    std::vector<std::pair<std::string, KXResultPtr>> heard;
    std::vector<platform::ObserverToken> tokens;
    Game() {
        for (const char* name : {kxg::kMsgInitFin, kxg::kMsgLoginFin, kxg::kMsgPayFin, kxg::kMsgPayExit}) {
            tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, [this, name](const platform::Notification& n) {
                    const KXResultPtr* result = n.objectAs<KXResultPtr>();
                    heard.emplace_back(name, result ? *result : nullptr);
                }));
        }
    }
    // The results of one notification, in order.
    std::vector<KXResultPtr> of(const std::string& name) const {
        std::vector<KXResultPtr> found;
        for (const auto& [heardName, result] : heard)
            if (heardName == name) found.push_back(result);
        return found;
    }
};

std::string quoted(const std::string& text) {
    return nlohmann::json(text).dump();
}

class AccountPages : public sdktest::SdkServerTest {
  protected:
    // The engine's settings of the environment, made before the suite's threads run.
    static void SetUpTestSuite() { platform::web::WpeEngine::prepareProcess(); }

    void SetUp() override {
        SdkServerTest::SetUp();
        KXWindow::resetForTesting();
        KXNavBarConfigController::clearCache();
        KXTabBarController::clearCache();
        platform::web::BridgeWhitelist::setShared(nullptr);
        platform::ui::Application::shared().setScreen({320, 480}, 2);
        sdk::setBundleDirectory(STAGE_DEMO_BUNDLE);
        VIDuvuVez::defaultSDK().setCrashLogEnable(false);
        KXSdkAssembly::install();
        server.addAccount("alice", "pw1", "1001", "Alice");

        // The game starts the SDK on a thread of its own; the SDK installs the bundle's UI
        // package in the background meanwhile, and the game asks for pages once both are done.
        std::thread([] { VIDuvuVez::defaultSDK().initSDK(); }).join();
        ASSERT_TRUE(pumpUntil([&] { return !game.of(kxg::kMsgInitFin).empty() && KXUiInitController::isInit(); }));
        ASSERT_TRUE(game.of(kxg::kMsgInitFin)[0]->isSuccess());
    }
    void TearDown() override {
        KXWindow::resetForTesting();
        KXMoveUserController::waitUntilDone();
        KXTipsShowController::resetForTesting();
        KXFloatController::resetForTesting();
        VIDuvuVezHooks::install({});
        KXLoginFinishHooks::resetForTesting();
        KXNotificationController::resetForTesting();
        KXHeartBeatController::resetForTesting();
        SdkServerTest::TearDown();
    }

    // --- The page now shown.
    static platform::web::WebView* page() {
        const auto controller = KXWebViewController::current();
        return controller ? controller->webView() : nullptr;
    }
    // Runs the main run loop until `done`: the page's scripts act in the engine's processes in
    // their own time, so they are waited for in real time.
    static bool waitFor(const std::function<bool()>& done) { return testing_support::waitOutside(done); }
    // Lets the window's slides end: their time passes on the virtual clock, however long the
    // engine's work holds that still.
    static void slide() {
        ASSERT_TRUE(testing_support::clockMovesOn(platform::fromSeconds(KXWindow::kSlideSeconds + 0.1)));
    }

    // The script's JSON answer in the page now shown; nullopt when none came.
    static std::optional<std::string> evaluate(const std::string& script) {
        platform::web::WebView* view = page();
        if (view == nullptr) return std::nullopt;
        auto answer = std::make_shared<std::optional<std::optional<std::string>>>();
        view->evaluateJavaScript(script, [answer](std::optional<std::string> json) { *answer = std::move(json); });
        waitFor([&] { return answer->has_value(); });
        return answer->value_or(std::nullopt);
    }
    // Asks the page until the script answers `expected` (JSON); whether it did.
    static bool pageAnswers(const std::string& script, const std::string& expected) {
        return testing_support::asksUntil([&] {
            if (evaluate(script) == expected) return true;
            platform::RunLoop::main().runOnce();
            return false;
        });
    }
    static std::string textOf(const std::string& id) {
        return "document.getElementById(" + quoted(id) + ").textContent";
    }
    // Whether the element comes to show the text; if not, what it shows by then.
    static ::testing::AssertionResult shows(const std::string& id, const std::string& text) {
        if (pageAnswers(textOf(id), quoted(text))) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "#" << id << " shows " << evaluate(textOf(id)).value_or("nothing: no page answers");
    }
    // Waits for the page at this address (relative to the installed project) to be loaded.
    bool showsPage(const std::string& relative) {
        const std::string url = "file://" + (installedProject() / relative).string();
        return waitFor([&] {
                   const auto controller = KXWebViewController::current();
                   return controller && controller->committedURL() == url;
               }) &&
               pageAnswers("document.readyState + ' ' + (typeof sdk)", quoted("complete object"));
    }
    fs::path installedProject() const { return sdk::documentsDirectory() / "kxgame/ui/demo"; }

    // Types into an input as the keyboard would.
    static bool type(const std::string& id, const std::string& text) {
        evaluate("document.getElementById(" + quoted(id) + ").focus()");
        page()->sendText(text);
        return pageAnswers("document.getElementById(" + quoted(id) + ").value", quoted(text));
    }
    static void setValue(const std::string& id, const std::string& text) {
        evaluate("document.getElementById(" + quoted(id) + ").value = " + quoted(text));
    }
    static void click(const std::string& selector) {
        evaluate("document.querySelector(" + quoted(selector) + ").click()");
    }
    // Taps the element's middle with the pointer (the view's points are the page's pixels).
    static bool tap(const std::string& id) {
        const auto middle = evaluate("(function () { var r = document.getElementById(" + quoted(id) +
                                     ").getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
        if (!middle) return false;
        const nlohmann::json point = nlohmann::json::parse(*middle);
        page()->sendPointer(point[0].get<double>(), point[1].get<double>(), true);
        page()->sendPointer(point[0].get<double>(), point[1].get<double>(), false);
        return true;
    }

    // Whether the welcome banner the tips show after a login is up.
    static bool welcomed() {
        const auto& controller = KXTipsShowController::shareTSController()->tipsController();
        return controller && controller->tipsType() == KXWelcomeTipsController::kWelcomeBack &&
               controller->isShowing() && controller->tipsViewShowing();
    }

    // Logs alice in from the login page, and waits for her welcome.
    void logInAlice() {
        VIDuvuVez::defaultSDK().login();
        ASSERT_TRUE(showsPage("account/login.html"));
        setValue("account", "alice");
        setValue("password", "pw1");
        click("#submit");
        ASSERT_TRUE(waitFor([&] { return !game.of(kxg::kMsgLoginFin).empty(); }));
        slide();
        ASSERT_TRUE(waitFor(welcomed)) << "the welcome banner";
    }

    Game game;
};

TEST_F(AccountPages, TheGameRegistersAnAccountFromTheLoginPage) {
    VIDuvuVez::defaultSDK().login();
    ASSERT_TRUE(showsPage("account/login.html")) << "the login entry is the installed package's login page";
    click("#register");
    ASSERT_TRUE(showsPage("account/register.html"));

    ASSERT_TRUE(type("mobile", "13800000000"));
    ASSERT_TRUE(type("password", "secret-1"));
    click("#submit");

    ASSERT_TRUE(waitFor([&] { return !game.of(kxg::kMsgLoginFin).empty(); }));
    const KXResultPtr heard = game.of(kxg::kMsgLoginFin).front();
    ASSERT_NE(heard, nullptr);
    EXPECT_TRUE(heard->isSuccess());
    EXPECT_EQ(heard->message(), "注册成功");
    ASSERT_EQ(server.envelopes("kxid.user.register").size(), 1u);
    EXPECT_EQ(server.envelopes("kxid.user.register")[0].data["mobile"], "13800000000");
    EXPECT_EQ(server.passwordOfKxid("3001"), "secret-1");
    EXPECT_FALSE(VIDuvuVez::defaultSDK().sid().empty());
    const auto stored = KXUserDao::userDao()->userWithAccount("3001", KXUserModel::kPlatformAccount);
    ASSERT_TRUE(stored.has_value()) << "the new account is remembered";
    EXPECT_EQ(stored->password, "secret-1");

    slide();
    EXPECT_EQ(KXWindow::sharedIns().sdkStatus(), KXWindow::kStatusDismissed) << "the SDK window closed";
}

TEST_F(AccountPages, TheLoginPageShowsTheServersAnswerAndLogsInWithTheRightPassword) {
    VIDuvuVez::defaultSDK().login();
    ASSERT_TRUE(showsPage("account/login.html"));

    ASSERT_TRUE(type("account", "alice"));
    ASSERT_TRUE(type("password", "wrong"));
    click("#submit");
    ASSERT_TRUE(shows("message", "密码错误")) << "the server's refusal is shown";
    slide();
    EXPECT_TRUE(game.of(kxg::kMsgLoginFin).empty()) << "the game hears nothing of a refused attempt";
    EXPECT_EQ(KXWindow::sharedIns().sdkStatus(), KXWindow::kStatusShown);

    setValue("password", "");
    ASSERT_TRUE(type("password", "pw1"));
    ASSERT_TRUE(tap("submit"));
    ASSERT_TRUE(shows("message", "登录成功 alice"))
        << "; the server had " << server.envelopes("kxid.user.login").size() << " login requests";
    ASSERT_TRUE(waitFor([&] { return !game.of(kxg::kMsgLoginFin).empty(); }));
    EXPECT_TRUE(game.of(kxg::kMsgLoginFin).front()->isSuccess());
    EXPECT_FALSE(VIDuvuVez::defaultSDK().sid().empty());
    EXPECT_EQ(server.envelopes("kxid.user.login").size(), 2u);
    slide();
    EXPECT_EQ(KXWindow::sharedIns().sdkStatus(), KXWindow::kStatusDismissed);
    ASSERT_TRUE(waitFor(welcomed)) << "the welcome banner";
    EXPECT_EQ(KXTipsShowController::shareTSController()->tipsController()->tipsViewShowing()->contentLabel()->text(),
              "Alice, 欢迎回来") << "by her nickname";
}

TEST_F(AccountPages, AnAccountTheServerMarksAsksForACaptchaOnTheLoginPage) {
    VIDuvuVez::defaultSDK().login();
    ASSERT_TRUE(showsPage("account/login.html"));
    EXPECT_EQ(evaluate("document.getElementById('captcha').hidden"), "true");
    server.script("kxid.user.login", fixtures::SdkReply::failure(101, "密码错误", {{"isCheckCaptcha", 1}}));
    setValue("account", "alice");
    setValue("password", "wrong");
    click("#submit");
    ASSERT_TRUE(shows("message", "密码错误"));

    // The next attempt is stopped on this side until the captcha is filled in.
    setValue("password", "pw1");
    click("#submit");
    ASSERT_TRUE(shows("message", "请输入验证码"));
    EXPECT_EQ(evaluate("document.getElementById('captcha').hidden"), "false");
    EXPECT_EQ(server.envelopes("kxid.user.login").size(), 1u);

    ASSERT_TRUE(type("captcha", "x7k2"));
    click("#submit");
    ASSERT_TRUE(waitFor([&] { return !game.of(kxg::kMsgLoginFin).empty(); }));
    EXPECT_TRUE(game.of(kxg::kMsgLoginFin).front()->isSuccess());
    ASSERT_EQ(server.envelopes("kxid.user.login").size(), 2u);
    EXPECT_EQ(server.envelopes("kxid.user.login")[1].data.value("captcha", ""), "x7k2");
}

TEST_F(AccountPages, TheUserCentreChangesThePassword) {
    ASSERT_NO_FATAL_FAILURE(logInAlice());
    VIDuvuVez::defaultSDK().enterUserCenter();
    ASSERT_TRUE(showsPage("user_center/index.html")) << "the user centre entry";
    ASSERT_TRUE(shows("account", "alice"));
    click("#password");
    ASSERT_TRUE(showsPage("account/password.html"));

    struct Case {
        const char* name;
        std::string oldPassword, newPassword, shown;
        bool changed;
    } cases[] = {
        {"no new password (refused without a request)", "pw1", "", "操作失败", false},
        {"wrong old password", "nope", "pw2", "原密码错误", false},
        {"right old password", "pw1", "pw2", "密码已修改", true},
    };
    for (const Case& c : cases) {
        evaluate("document.getElementById('message').textContent = ''");
        setValue("oldPassword", c.oldPassword);
        setValue("password", c.newPassword);
        click("#submit");
        EXPECT_TRUE(shows("message", c.shown)) << c.name;
        EXPECT_EQ(server.passwordOfKxid("1001"), c.changed ? "pw2" : "pw1") << c.name;
    }
    EXPECT_EQ(server.envelopes("kxid.user.changePassword").size(), 2u);
    const auto stored = KXUserDao::userDao()->userWithAccount("alice", KXUserModel::kPlatformAccount);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->password, "pw2") << "the remembered password follows the change";
}

TEST_F(AccountPages, AnExpiredSessionLogsInAgainOnceBeforeThePasswordChanges) {
    ASSERT_NO_FATAL_FAILURE(logInAlice());
    VIDuvuVez::defaultSDK().enterUserCenter();
    ASSERT_TRUE(showsPage("user_center/index.html"));
    click("#password");
    ASSERT_TRUE(showsPage("account/password.html"));

    // The session ends: the change logs alice in again with her remembered password and
    // then goes through.
    server.expireSession(VIDuvuVez::defaultSDK().sid());
    const size_t logins = server.envelopes("kxid.user.login").size();
    setValue("oldPassword", "pw1");
    setValue("password", "pw2");
    click("#submit");
    ASSERT_TRUE(shows("message", "密码已修改"));
    EXPECT_EQ(server.envelopes("kxid.user.login").size(), logins + 1);
    EXPECT_EQ(server.passwordOfKxid("1001"), "pw2");

    // The session ends and the remembered password no longer logs in: one attempt, then the
    // login page.
    server.addAccount("alice", "changed-elsewhere", "1001", "Alice");
    server.expireSession(VIDuvuVez::defaultSDK().sid());
    const size_t changes = server.envelopes("kxid.user.changePassword").size();
    setValue("oldPassword", "pw2");
    setValue("password", "pw3");
    click("#submit");
    ASSERT_TRUE(showsPage("account/login.html")) << "the login entry page replaces the password page";
    EXPECT_EQ(server.envelopes("kxid.user.login").size(), logins + 2) << "one attempt to log in again";
    EXPECT_EQ(server.envelopes("kxid.user.changePassword").size(), changes + 1) << "the change is not repeated";
    EXPECT_EQ(server.passwordOfKxid("1001"), "changed-elsewhere");
}

TEST_F(AccountPages, TheHistoryListsRememberedAccountsAndFillsTheLoginPage) {
    ASSERT_NO_FATAL_FAILURE(logInAlice());
    VIDuvuVez::defaultSDK().logout();
    VIDuvuVez::defaultSDK().login();
    ASSERT_TRUE(showsPage("account/login.html"));
    click("#history");
    ASSERT_TRUE(showsPage("account/history.html"));
    ASSERT_TRUE(pageAnswers("Array.from(document.querySelectorAll('#accounts .account')).map(a => a.textContent)",
                            R"(["alice"])"));

    click("#accounts .account");
    ASSERT_TRUE(showsPage("account/login.html"));
    ASSERT_TRUE(pageAnswers("[document.getElementById('account').value, document.getElementById('password').value]",
                            R"(["alice","pw1"])"))
        << "the chosen account comes with its remembered password";
    EXPECT_EQ(evaluate("location.search + location.hash"), quoted("")) << "no password in the address";

    click("#history");
    ASSERT_TRUE(showsPage("account/history.html"));
    click("#accounts .delete");
    ASSERT_TRUE(shows("message", "没有历史帐号"));
    EXPECT_FALSE(KXUserDao::userDao()->userWithAccount("alice", KXUserModel::kPlatformAccount).has_value());
}

TEST_F(AccountPages, PaymentThroughTheWalletReachesTheGame) {
    ASSERT_NO_FATAL_FAILURE(logInAlice());
    struct Case {
        const char* outcome;
        bool paid;
        std::string resultStatus, shown;
    } cases[] = {
        {"success", true, "9000", "支付成功"},
        {"failure", false, "4000", "订单支付失败"},
        {"cancel", false, "6001", "用户中途取消"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        useSettings({{"wallet", {{"outcome", c.outcome}}}});
        const size_t before = game.of(kxg::kMsgPayFin).size();
        VIDuvuVez::defaultSDK().payWithPaymentInfo(
            {{"payAmount", "6"}, {"customInfo", "order-1"}, {"roleName", "mobai"}, {"allowContinuousPay", false}});
        ASSERT_TRUE(showsPage("pay/index.html")) << "the pay entry";
        ASSERT_TRUE(shows("amount", "6.00"));
        EXPECT_TRUE(shows("role", "mobai"));

        click("#pay");
        ASSERT_TRUE(waitFor([&] { return game.of(kxg::kMsgPayFin).size() > before; }));
        const KXResultPtr heard = game.of(kxg::kMsgPayFin).back();
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(heard->isSuccess(), c.paid);
        EXPECT_EQ(heard->data().value("resultStatus", ""), c.resultStatus);
        EXPECT_EQ(heard->message(), c.shown);
        EXPECT_TRUE(shows("message", c.shown));

        const size_t exits = game.of(kxg::kMsgPayExit).size();
        click("#close");
        ASSERT_TRUE(waitFor([&] { return game.of(kxg::kMsgPayExit).size() > exits; }));
        slide();
        EXPECT_EQ(KXWindow::sharedIns().sdkStatus(), KXWindow::kStatusDismissed);
    }
}

}  // namespace
