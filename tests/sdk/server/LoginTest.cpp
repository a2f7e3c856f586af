// Login of platform and game accounts against the fake server: what is stored, what the
// login notification carries, wrong passwords, binding, and who hears a login.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXLoginController.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/core/VIDuvuVezProtocol.h"
#include "tests/sdk/server/SdkServerTest.h"

namespace {

using fixtures::SdkReply;

// Collects every notification its controller posts, in arrival order, so a test can count them and
// read the object and userInfo of the latest one.
struct Listener {
    std::vector<platform::Notification> heard;
    void onLogin(const platform::Notification& n) { heard.push_back(n); }
};

// Game-side verifier that the controller consults for game-account logins. mode decides which
// verify method is in play: the synchronous one returns answer, and the asynchronous one returns
// nothing, so the test posts the outcome itself. Both record each account they were asked about.
class GameDelegate : public VIDuvuVezProtocol {
  public:
    enum class Mode { Sync, Async } mode = Mode::Sync;
    KXResultPtr answer;
    std::vector<std::string> asked;
    // Only Async mode answers true here. The second half of the binding test relies on this to
    // reach the path that waits for kGameAccountLoginFin.
    bool respondsToVerifyAsynGameUser() const override { return mode == Mode::Async; }
    // Records the account and returns at once; this form hands no result back.
    void verifyAsynGameUser(const std::string& account, const std::string&) override { asked.push_back(account); }
    KXResultPtr verifyGameUser(const std::string& account, const std::string&) override {
        asked.push_back(account);
        return answer;
    }
};

// Before each test, points the kxid host at the fake server and registers one account there:
// alice, password pw1, kxid 1001, nickname Alice.
class LoginTest : public sdktest::SdkServerTest {
  protected:
    void SetUp() override {
        SdkServerTest::SetUp();
        KXSharedInstance::sharedIns().setKxidHost(server.url("/kxid"));
        // Registered in SetUp, before any login, so the first notification cannot be missed. The
        // observer is attached to this controller only, and ACallerHearsOnlyItsOwnController
        // relies on that.
        controller->addOwnNotificationObserverWithTarget(listener, &Listener::onLogin);
        server.addAccount("alice", "pw1", "1001", "Alice");
    }
    // Starts a login and pumps the run loop until one more notification than before has arrived.
    // Returns that notification's object as a response model, or null when nothing arrived in time
    // or the object is not a KXResponseModelPtr.
    KXResponseModelPtr loginAndWait(const KXUserModel& user) {
        // Counting from the size before the call, rather than testing for emptiness, lets one test
        // log in several times.
        const size_t before = listener->heard.size();
        controller->loginWithUserModel(user);
        EXPECT_TRUE(pumpUntil([&] { return listener->heard.size() > before; }));
        if (listener->heard.size() <= before) return nullptr;
        const KXResponseModelPtr* result = listener->heard.back().objectAs<KXResponseModelPtr>();
        return result ? *result : nullptr;
    }
    // Reads back what a login stored in the user DAO for this account and type. The optional is
    // empty when no row exists.
    static std::optional<KXUserModel> row(const std::string& account, int32_t type) {
        return KXUserDao::userDao()->userWithAccount(account, type);
    }

    // The controller and listener are both held by shared pointer, because
    // addOwnNotificationObserverWithTarget is given the listener in that form.
    std::shared_ptr<KXLoginController> controller = std::make_shared<KXLoginController>();
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(LoginTest, PlatformLoginStoresTheAccountAndTheSession) {
    // In the first login of alice, the notification's data holds only timeout 3600. The session
    // goes to the shared instance, which is checked below, and userInfo names the account with
    // accountType 2.
    KXResponseModelPtr result = loginAndWait(KXUserModel("alice", "pw1"));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isSuccess());
    EXPECT_EQ(result->data(), (nlohmann::json{{"timeout", 3600}}));
    EXPECT_EQ(listener->heard.back().userInfo, (nlohmann::json{{"account", "alice"}, {"accountType", 2}}));
    // The request body carries exactly name and password, and nothing else.
    EXPECT_EQ(server.envelopes("kxid.user.login")[0].data, (nlohmann::json{{"name", "alice"}, {"password", "pw1"}}));

    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    EXPECT_EQ(shared.sid(), "SID-1001-1");
    ASSERT_TRUE(shared.userModel());
    EXPECT_EQ(shared.userModel()->kxid, "1001");
    // The stored row keeps the password as typed, plus the kxid and nickname the server returned.
    const std::optional<KXUserModel> stored = row("alice", 2);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->kxid, "1001");
    EXPECT_EQ(stored->nickname, "Alice");
    EXPECT_EQ(stored->password, "pw1");
    // A successful login also records alice as the last account and switches automatic login on
    // for the SDK.
    EXPECT_EQ(KXLoginUtil::lastLoginAccount(), "alice");
    EXPECT_TRUE(KXLoginUtil::isAutoLoginSDK());
    EXPECT_EQ(VIDuvuVez::defaultSDK().gameName(), "Test Game");

    // A captcha travels when the record holds one; a second login with a new password stores it.
    server.addAccount("alice", "pw2", "1001", "Alice");
    // Re-adding alice with pw2 replaces her password on the fake server, so this second login must
    // use pw2.
    KXUserModel again("alice", "pw2");
    again.captcha = "7x4k";
    ASSERT_TRUE(loginAndWait(again)->isSuccess());
    // Index 1 is the second login's envelope. The captcha set on the user model is sent along
    // unchanged.
    EXPECT_EQ(server.envelopes("kxid.user.login")[1].data["captcha"], "7x4k");
    // The stored password follows the latest successful login.
    EXPECT_EQ(row("alice", 2)->password, "pw2");
}

TEST_F(LoginTest, WrongPasswordClearsOnlyTheStoredPasswordThatWasTried) {
    // A typo that differs from the stored password fails but leaves the stored pw1 intact. Only a
    // failure with the very password that is stored blanks it.
    ASSERT_TRUE(loginAndWait(KXUserModel("alice", "pw1"))->isSuccess());
    KXResponseModelPtr other = loginAndWait(KXUserModel("alice", "typo"));
    EXPECT_EQ(other->statusCode(), 101);
    EXPECT_EQ(row("alice", 2)->password, "pw1");

    // Changing alice's password on the fake server makes the stored pw1 stale. Trying pw1 now
    // fails with the same status 101.
    server.addAccount("alice", "changed-elsewhere", "1001");
    KXResponseModelPtr stale = loginAndWait(KXUserModel("alice", "pw1"));
    EXPECT_EQ(stale->statusCode(), 101);
    const std::optional<KXUserModel> stored = row("alice", 2);
    // The stored password is emptied and flagged as changed, not as random.
    EXPECT_EQ(stored->password, "");
    EXPECT_TRUE(stored->isPasswordChanged);
    EXPECT_FALSE(stored->isRandomPassword);
    // A failed login's notification still carries an object as userInfo.
    EXPECT_TRUE(listener->heard.back().userInfo.is_object());
}

TEST_F(LoginTest, GeneratedPasswordsAreKeptAndASuccessWithoutSessionFails) {
    // The scripted reply carries a password field, which replaces the typed password in storage.
    // isAlpha is passed through as the only data.
    server.script("kxid.user.login",
                  SdkReply::success({{"sid", "S9"}, {"kxid", 1009}, {"password", "gen-123"}, {"isAlpha", 1}}));
    KXResponseModelPtr generated = loginAndWait(KXUserModel("new", "typed"));
    ASSERT_TRUE(generated->isSuccess());
    EXPECT_EQ(generated->data(), (nlohmann::json{{"isAlpha", 1}}));
    EXPECT_EQ(row("new", 2)->password, "gen-123");

    // A success reply with no sid is turned into a failure, and nothing is stored for nosid.
    server.script("kxid.user.login", SdkReply::success({{"kxid", 1010}, {"nickName", "x"}}));
    KXResponseModelPtr noSession = loginAndWait(KXUserModel("nosid", "pw"));
    ASSERT_TRUE(noSession);
    EXPECT_FALSE(noSession->isSuccess());
    EXPECT_FALSE(row("nosid", 2));
    // The shared user model still belongs to new from the first half, so the failed login did not
    // replace it.
    EXPECT_EQ(KXSharedInstance::sharedIns().userModel()->account, "new");
}

TEST_F(LoginTest, ACallerHearsOnlyItsOwnController) {
    // A second controller's login is heard only by its own listener; the fixture's listener on
    // controller stays empty.
    auto background = std::make_shared<KXLoginController>();
    auto backgroundListener = std::make_shared<Listener>();
    background->addOwnNotificationObserverWithTarget(backgroundListener, &Listener::onLogin);
    background->loginWithUserModel(KXUserModel("alice", "pw1"));
    ASSERT_TRUE(pumpUntil([&] { return !backgroundListener->heard.empty(); }));
    EXPECT_TRUE(listener->heard.empty());

    // A user model built with type 7 sends no login request: right after the call, the only login
    // envelope is still the background controller's.
    KXUserModel odd("x", "y", 7);
    controller->loginWithUserModel(odd);
    EXPECT_TRUE(server.envelopes("kxid.user.login").size() == 1u);
}

TEST_F(LoginTest, GameAccountIsConfirmedAndBoundToItsPlatformAccount) {
    auto delegate = std::make_shared<GameDelegate>();
    KXSharedInstance::sharedIns().setGameDelegate(delegate);
    // The synchronous answer carries GSID-1 as its data. The next line tells the fake server that
    // this session belongs to kxid 2002 with nickname Bob.
    delegate->answer = KXResult::resultWithIsSuccess(true, "", "GSID-1");
    server.addGameSession("GSID-1", "2002", "", "Bob");

    KXResponseModelPtr result = loginAndWait(KXUserModel("gamer", "gpw", KXUserModel::kGameAccount));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isSuccess());
    EXPECT_EQ(result->data(), (nlohmann::json{{"timeout", 3600}}));
    // Unlike a platform login, the game-account notification has a null userInfo.
    EXPECT_TRUE(listener->heard.back().userInfo.is_null());
    // The session from the game's answer is checked with kxid.bind.verify, which sends only the
    // sid. The sid then becomes the shared session.
    EXPECT_EQ(server.envelopes("kxid.bind.verify")[0].data, (nlohmann::json{{"sid", "GSID-1"}}));
    EXPECT_EQ(KXSharedInstance::sharedIns().sid(), "GSID-1");

    // The game account is stored under its own name, with the kxid the verification returned and
    // the typed password.
    const std::optional<KXUserModel> game = row("gamer", KXUserModel::kGameAccount);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->kxid, "2002");
    EXPECT_EQ(game->password, "gpw");
    // A platform row keyed by the kxid string 2002 records the binding to gamer, and the nickname
    // comes from the server.
    const std::optional<KXUserModel> platform = row("2002", KXUserModel::kPlatformAccount);
    ASSERT_TRUE(platform);
    EXPECT_EQ(platform->bindedAccountType, KXUserModel::kGameAccount);
    EXPECT_EQ(platform->bindedAccount, "gamer");
    EXPECT_EQ(platform->nickname, "Bob");
    EXPECT_EQ(KXLoginUtil::lastLoginAccountType(), KXUserModel::kGameAccount);
    // After a game login, the shared user is the platform account 2002, and the last login type is
    // the game type.
    EXPECT_EQ(KXSharedInstance::sharedIns().userModel()->account, "2002");

    // Asynchronously this time; the platform row is not bound again.
    delegate->mode = GameDelegate::Mode::Async;
    // In Async mode the controller asks the delegate, which is the second entry in asked, and then
    // waits. The test posts kGameAccountLoginFin with the same session, as the game would.
    controller->loginWithUserModel(KXUserModel("gamer", "gpw", KXUserModel::kGameAccount));
    ASSERT_EQ(delegate->asked.size(), 2u);
    platform::NotificationCenter::defaultCenter().post(KXLoginController::kGameAccountLoginFin,
                                                       KXResult::resultWithIsSuccess(true, "", "GSID-1"));
    ASSERT_TRUE(pumpUntil([&] { return listener->heard.size() == 2; }));
    // There is still one platform row, so logging the bound account in again added no second
    // binding.
    EXPECT_EQ(KXUserDao::userDao()->userArrayOfAccountType(KXUserModel::kPlatformAccount).size(), 1u);
}

// Three game checks end the login before any binding: no delegate gives status -1, a refusal
// passes the game's own status 7 through, and a success without session data gives -1.
TEST_F(LoginTest, GameChecksWithoutSessionEndTheLogin) {
    struct Case {
        const char* what;
        bool withDelegate;
        KXResultPtr answer;
        int32_t code;
    };
    const Case cases[] = {
        {"no delegate", false, nullptr, -1},
        {"the game refuses", true, std::make_shared<KXResult>(7, "bad password"), 7},
        {"success without a session", true, KXResult::resultWithIsSuccess(true, "ok"), -1},
    };
    for (const Case& c : cases) {
        auto delegate = std::make_shared<GameDelegate>();
        delegate->answer = c.answer;
        // Installing null means the controller finds no game delegate at all.
        KXSharedInstance::sharedIns().setGameDelegate(c.withDelegate ? delegate : nullptr);
        KXResponseModelPtr result = loginAndWait(KXUserModel("gamer", "gpw", KXUserModel::kGameAccount));
        ASSERT_TRUE(result) << c.what;
        EXPECT_FALSE(result->isSuccess()) << c.what;
        EXPECT_EQ(result->statusCode(), c.code) << c.what;
    }
    // None of the three cases produced a session, so none of them reached bind verification or
    // stored a game row.
    EXPECT_TRUE(server.envelopes("kxid.bind.verify").empty());
    EXPECT_FALSE(row("gamer", KXUserModel::kGameAccount));

    auto delegate = std::make_shared<GameDelegate>();
    // A session the fake server does not know is refused at verification with status 5. No game
    // row is kept then either.
    delegate->answer = KXResult::resultWithIsSuccess(true, "", "UNKNOWN");
    KXSharedInstance::sharedIns().setGameDelegate(delegate);
    KXResponseModelPtr refused = loginAndWait(KXUserModel("gamer", "gpw", KXUserModel::kGameAccount));
    EXPECT_EQ(refused->statusCode(), 5);
    EXPECT_FALSE(row("gamer", KXUserModel::kGameAccount));
}

}  // namespace
