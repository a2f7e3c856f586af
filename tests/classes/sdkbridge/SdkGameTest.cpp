// The whole game with its SDK, headless, as the runtime assembles it: a script page starts the
// SDK through the KXQRIOSAPI rows on its first frame; once the SDK is up it shows the login
// page, which the web engine draws over the game; the test types a game account into the page
// and submits it; the SDK has the game verify the account at the passport service and bind it
// at the fake SDK server; the script sees the login by polling and pays through the pay page.
// And the demo, logged in through its login page as a player would: its welcome banner and
// then a tip from the server, drawn with the bundle's own pictures.
// The frame loop runs throughout: every wait below runs frames.
#include "SdkGameFixture.h"

namespace {

using namespace sdkgametest;

TEST_F(SdkGame, AScriptLogsInAGameAccountThroughTheLoginPageAndPays) {
    SHELL_REQUIRE_GL();
    ASSERT_NO_FATAL_FAILURE(launch());
    if (IsSkipped()) return;
    MainCanvas& canvas = shell->canvas();
    platform::ui::ScreenCompositor compositor(canvas.weak_from_this());

    // The game's passport check, then its first frames: the SDK starts on its own thread, and
    // once it is up the game asks for a login, which shows the login page.
    PageRunner* game = PageRunner::getPageRunner("scriptPages/PageMain");
    ASSERT_NE(game, nullptr);
    Method* givePassport = game->getMethod("passport", "(Ljava/lang/String;)V");
    ASSERT_NE(givePassport, nullptr);
    const Ref<ScriptString> passportTemplate = ScriptString::fromUtf8(passport.templateUrl());
    PageRunner::push(passportTemplate.get());
    game->invokeMethod(givePassport);
    ASSERT_EQ(PageRunner::stack().top(), 0);
    ASSERT_TRUE(framesUntil([] { return KxIOSAPI::getInitSDK() == 1; })) << console.printed();
    ASSERT_TRUE(framesUntil([&] { return shownPage() != nullptr && pageHas("#account"); })) << console.printed();
    ASSERT_TRUE(framesUntil([] { return KXWindow::sharedIns().isInSDK(); }));
    ASSERT_TRUE(framesUntil([&] { return pageDrawn(); }));

    // The login page over the game: the composed screen differs from the game's own frame
    // where the page lies, and is written out as a screenshot.
    const std::vector<uint8_t> gameOnly = canvas.screen()->readRGBA();
    const std::vector<uint8_t> composed = compositor.compose(*canvas.screen(), 1.5).readRGBA();
    ASSERT_EQ(composed.size(), 720u * 480u * 4u);
    size_t changed = 0;
    for (size_t i = 0; i < composed.size(); i += 4)
        changed += composed[i] != gameOnly[i] || composed[i + 1] != gameOnly[i + 1];
    EXPECT_GT(changed, composed.size() / 4 / 4) << "the page covers a good part of the screen";
    std::string problem;
    const fs::path shot = fs::path(testing::TempDir()) / "sdk-login-over-game.png";
    EXPECT_TRUE(platform::writePng(shot, 720, 480, composed.data(), platform::PixelRows::topFirst, problem)) << problem;

    const uint64_t framesWithThePageUp = canvas.framesStarted();

    // The player types the game account into the page and submits it.
    ASSERT_NO_FATAL_FAILURE(logInThroughThePage(kAccount, kPassword, true));

    // The SDK asked the game to verify the account: the passport was asked, the account bound,
    // and the script sees the login as a game account's, with its bound session.
    ASSERT_TRUE(framesUntil([] { return KxIOSAPI::getLoginState() == 1; })) << console.printed();
    EXPECT_EQ(KxIOSAPI::getLoginType(), 1);
    EXPECT_EQ(KxIOSAPI::getSessionId()->utf8(), kBoundSession);
    EXPECT_FALSE(passport.targets().empty());
    ASSERT_EQ(server->bindRequests().size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(server->bindRequests()[0])["data"]["gameUser"], kAccount);
    EXPECT_NE(console.printed().find("sdk 1 1 1 hero session frame "), std::string::npos) << console.printed();
    EXPECT_GT(canvas.framesStarted(), framesWithThePageUp) << "frames ran while the page was up";
    // The game asked for one login: one login page came up, and the stat log has one login,
    // which succeeded (no earlier start left unfinished).
    EXPECT_EQ(std::count(presented.begin(), presented.end(), KXSharedInstance::kNodeLogin), 1);
    EXPECT_EQ(sdktest::statStatuses("LOGIN"), std::vector<std::string>{"S"});

    // Logged in, the script pays: the pay page shows, and its wallet payment ends the payment.
    ASSERT_TRUE(framesUntil([&] { return shownPage() != nullptr && pageHas("#pay"); })) << console.printed();
    ASSERT_EQ(evaluate("document.getElementById('pay').click(), 'paid'"), "\"paid\"");
    ASSERT_TRUE(framesUntil([&] { return payments > 0; })) << console.printed();
    EXPECT_EQ(presented, (std::vector<int32_t>{KXSharedInstance::kNodeLogin, KXSharedInstance::kNodePay}));

    // Frames ran all along, one at a time.
    EXPECT_EQ(console.printed().find("nested"), std::string::npos) << "no frame ran inside another";
    EXPECT_EQ(PageRunner::stack().top(), 0);
    EXPECT_FALSE(console.contains("not built yet"));
}

// The demo bundle, whose banners draw its own pictures.
class DemoAfterLogin : public SdkGame {
  protected:
    DemoAfterLogin() : SdkGame("demo") {}

    // The tips controller's banner once it has slid in, of the kind asked for.
    static bool bannerUp(int32_t kind) {
        const auto& controller = KXTipsShowController::shareTSController()->tipsController();
        return controller && controller->tipsType() == kind && controller->isShowing() &&
               controller->tipsViewShowing() && controller->tipsViewShowing()->center().y > 0;
    }
    static bool near(const std::vector<int>& seen, std::vector<int> wanted, int tolerance) {
        for (size_t i = 0; i < 3; ++i)
            if (std::abs(seen[i] - wanted[i]) > tolerance) return false;
        return true;
    }
};

TEST_F(DemoAfterLogin, ItsBannersShowWithTheirBackgroundIconAndCloseButton) {
    SHELL_REQUIRE_GL();
    server->addAccount("demo", "demo1234", "2001", "demo");
    const int64_t now = platform::VirtualClock::kDefaultStartWallMillis;
    server->setTipsMessages({{{"msgId", 7}, {"content", "欢迎来到#演示#世界"}, {"contentUrl", ""}, {"priority", 1},
                              {"msgRate", 1}, {"displayTime", -1}, {"startTime", now - 1000},
                              {"endTime", now + 3'600'000}, {"msgType", 0}}});
    ASSERT_NO_FATAL_FAILURE(launch());
    if (IsSkipped()) return;
    MainCanvas& canvas = shell->canvas();
    platform::ui::ScreenCompositor compositor(canvas.weak_from_this());

    // The demo asks for a login once its SDK is up; the player logs in on the page.
    ASSERT_TRUE(framesUntil([&] { return shownPage() != nullptr && pageHas("#account"); })) << console.printed();
    ASSERT_NO_FATAL_FAILURE(logInThroughThePage("demo", "demo1234", false));
    ASSERT_TRUE(framesUntil([] { return KxIOSAPI::getLoginState() == 1; })) << console.printed();

    // Welcomed back first; then, after the tips are fetched, the server's tip, which stays.
    ASSERT_TRUE(framesUntil([] { return bannerUp(KXWelcomeTipsController::kWelcomeBack); })) << console.printed();
    const auto welcome = KXTipsShowController::shareTSController()->tipsController()->tipsViewShowing();
    EXPECT_EQ(welcome->contentLabel()->text(), "demo, 欢迎回来");
    ASSERT_TRUE(framesUntil([] { return bannerUp(0) && !KXWindow::sharedIns().isInSDK(); })) << console.printed();
    const auto tip = KXTipsShowController::shareTSController()->tipsController()->tipsViewShowing();
    // Slid in across the top, fully shown.
    ASSERT_TRUE(framesUntil([&] {
        return tip->frame() == platform::ui::Rect(0, 0, 480, 50) &&
               tip->alpha() == KXTipsController::kShownAlpha;
    })) << tip->frame();

    const std::vector<uint8_t> shot = compositor.compose(*canvas.screen(), 1.5).readRGBA();
    std::string problem;
    const fs::path file = fs::path(testing::TempDir()) / "demo-after-login.png";
    EXPECT_TRUE(platform::writePng(file, 720, 480, shot.data(), platform::PixelRows::topFirst, problem)) << problem;

    // The band across the top: the dark background, its orange foot, the game's icon at the
    // left, the highlighted word in the text, and the close button's white cross at the right.
    auto at = [&](const platform::ui::View& part, platform::ui::Point p) {
        const platform::ui::Point shown = part.convertPointToScreen(p);
        return shelltest::whiteGamePixel(shot, shown.x, shown.y);
    };
    const platform::ui::ImageView& icon = *tip->iconImageView();
    const platform::ui::ImageView& cross = *tip->button()->imageView;
    EXPECT_TRUE(near(shelltest::whiteGamePixel(shot, 200, 4), {22, 30, 46}, 30)) << "the background";
    EXPECT_TRUE(near(shelltest::whiteGamePixel(shot, 200, 49), {253, 123, 53}, 40)) << "its foot";
    EXPECT_TRUE(near(at(icon, {icon.bounds().midX(), icon.bounds().midY() - 7.5}), {242, 186, 42}, 40))
        << "the icon's coin";
    EXPECT_TRUE(near(at(cross, cross.bounds().mid()), {255, 255, 255}, 40)) << "the close button's cross";
    EXPECT_TRUE(near(at(cross, {cross.bounds().midX() + 4.5, cross.bounds().midY()}), {22, 30, 46}, 60))
        << "inside its ring";
    int orange = 0;
    for (double x = 150; x < 330; x += 0.67)
        for (double y = 15; y < 35; y += 0.67)
            orange += near(shelltest::whiteGamePixel(shot, x, y), {253, 123, 53}, 50);
    EXPECT_GT(orange, 20) << "the highlighted word";
    EXPECT_EQ(console.printed().find("nested"), std::string::npos) << "no frame ran inside another";
}

}  // namespace
