// Service and page addresses: hosts from settings and start-up, page parameters and their
// escaping, local page URLs, the address tests and the gate for native calls.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXMD5Util.h"
#include "sdk/core/KXNetUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/core/SdkUiRoots.h"
#include "sdk/core/VIDuvuVez.h"
#include "tests/sdk/server/SdkServerTest.h"

namespace {

class AddressTest : public sdktest::SdkServerTest {
  protected:
    void SetUp() override {
        SdkServerTest::SetUp();
        useSettings({{"sdk",
                      {{"server", {{"release", "https://sdk.example.com"}, {"test", "https://test.example.com"}}},
                       {"portal",
                        {{"feedback", "https://cs.example.com"},
                         {"forum", "https://bbs.example.com"},
                         {"guide", "https://info.example.com"}}},
                       {"feedbackSignKey", "0123456789ABCDEF"}}}});
    }
    void TearDown() override {
        // Clears the UI project locator that LocalPagesMustBeFilesInsideTheProject installs,
        // because that lambda captures a path inside that test's bundle and must not stay
        // installed once the test is over.
        sdk::setUiProjectLocator(nullptr);
        SdkServerTest::TearDown();
    }
    // Stores a logged-in user in the shared instance. It builds a model with a fixed account and
    // password, sets its platform id and nickname, then stores the model and the session id. The
    // page-parameter and feedback expectations read these values back.
    static void login(const std::string& kxid, const std::string& nickname, const std::string& sid) {
        KXUserModel user("acc", "pw");
        user.kxid = kxid;
        user.nickname = nickname;
        KXSharedInstance::sharedIns().setUserModel(user);
        KXSharedInstance::sharedIns().setSid(sid);
    }
};

// In release mode the release root is used even though a debug override is stored. In debug mode
// the stored override is returned exactly as stored. Once it is removed, the test root plus
// "/cs/data/host/" is used, with a trailing slash that the release form lacks. The si address
// takes the active server root and never the override.
TEST_F(AddressTest, ServiceHostsFollowDebugModeAndFallBackWhenEmpty) {
    KXUserDefaultUtil::setObject("https://override.example.com/h", "KXG_SDK_URL_HOST_DEBUG");
    EXPECT_EQ(KXUrlUtil::hostUrlStr(), "https://sdk.example.com/cs/data/host");  // release ignores overrides
    EXPECT_EQ(KXUrlUtil::siUrlStr(), "https://sdk.example.com/cs/data/si/");
    VIDuvuVez::defaultSDK().setIsDebug(true);
    EXPECT_EQ(KXUrlUtil::hostUrlStr(), "https://override.example.com/h");
    EXPECT_EQ(KXUrlUtil::siUrlStr(), "https://test.example.com/cs/data/si/");
    KXUserDefaultUtil::removeObjectForKey("KXG_SDK_URL_HOST_DEBUG");
    EXPECT_EQ(KXUrlUtil::hostUrlStr(), "https://test.example.com/cs/data/host/");
    VIDuvuVez::defaultSDK().setIsDebug(false);

    // The message host and the update host fall back differently when set to empty strings. The
    // message address then equals the host address, while the update address takes the proxy host.
    // Non-empty values are returned exactly as set.
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    shared.setProxyHost("https://proxy.example.com");
    shared.setMsgHost("");
    shared.setUpdateHost("");
    EXPECT_EQ(KXUrlUtil::msgUrlStr(), KXUrlUtil::hostUrlStr());
    EXPECT_EQ(KXUrlUtil::updateUrlStr(), "https://proxy.example.com");  // empty counts as unset
    shared.setMsgHost("https://msg.example.com");
    shared.setUpdateHost("https://update.example.com");
    EXPECT_EQ(KXUrlUtil::msgUrlStr(), "https://msg.example.com");
    EXPECT_EQ(KXUrlUtil::updateUrlStr(), "https://update.example.com");
}

// The network type a request reports is measured on the route to the server it goes to.
TEST_F(AddressTest, TheNetworkTypeIsMeasuredTowardsTheServerTheRequestsGoTo) {
    // The reachability host is the bare host name of the active address. It comes from the release
    // root by default and from the test root in debug mode. For a debug override, the scheme, port
    // and path are stripped, so ":8443/h" leaves only the name.
    EXPECT_EQ(KXNetUtil::reachabilityHost(), "sdk.example.com");
    VIDuvuVez::defaultSDK().setIsDebug(true);
    EXPECT_EQ(KXNetUtil::reachabilityHost(), "test.example.com");
    KXUserDefaultUtil::setObject("https://override.example.com:8443/h", "KXG_SDK_URL_HOST_DEBUG");
    EXPECT_EQ(KXNetUtil::reachabilityHost(), "override.example.com");
    useSettings({{"sdk", {{"network", {{"reachabilityHost", "probe.example.com"}}}}}});
    EXPECT_EQ(KXNetUtil::reachabilityHost(), "probe.example.com") << "the setting comes first";
}

// Without a session, the string starts at cpid. The channel id is "TQ_" plus the server id, so
// server 2 gives TQ_2. appchannel is fixed, and every pair, including the last one, ends in "&".
TEST_F(AddressTest, PageParametersAreEscapedSoAValueCannotAddParameters) {
    VIDuvuVez& sdk = VIDuvuVez::defaultSDK();
    sdk.setCpId(7);
    sdk.setGameId(1001);
    sdk.setServerId(2);
    EXPECT_EQ(KXUrlUtil::paramsStr(), "cpid=7&gameid=1001&channelid=TQ_2&serverid=2&appchannel=sdkios&");

    // Once a user is logged in, sid and uid come first. The session id "S+1/#x" is percent-encoded
    // to S%2B1%2F%23x so that its '#' and '+' cannot end the query or change a value. The nickname
    // never appears in these parameters.
    login("42", "a&b=c", "S+1/#x");
    EXPECT_EQ(KXUrlUtil::paramsStr(),
              "sid=S%2B1%2F%23x&uid=42&cpid=7&gameid=1001&channelid=TQ_2&serverid=2&appchannel=sdkios&");
    // The forum and guide addresses are the portal roots with a fixed path and "?", followed by
    // the parameter string. The guide inserts cateid=gl& before the shared parameters.
    EXPECT_EQ(KXUrlUtil::gameBbsUrlStr(), "https://bbs.example.com/Board/index?" + KXUrlUtil::paramsStr());
    EXPECT_EQ(KXUrlUtil::gameGuideUrlStr(), "https://info.example.com/sdk.html?cateid=gl&" + KXUrlUtil::paramsStr());

    sdk.setGameName("游戏 1");
    // The signature is the MD5 of the signing key concatenated with the uid, the game id and
    // "D01", and "D01" is also sent as skey. The game name is sent as percent-encoded UTF-8 with
    // its space as %20. The nickname's '&' and '=' are escaped so it stays a single uname value.
    const std::string sign = KXMD5Util::MD5Hash("0123456789ABCDEF" "42" "1001" "D01");
    EXPECT_EQ(KXUrlUtil::feedbackUrlStr(), "https://cs.example.com/login?uid=42&gid=1001&gname=%E6%B8%B8%E6%88%8F%201&"
                                           "uname=a%26b%3Dc&skey=D01&sign=" + sign + "&");

    // A gameBbsUrl in the client configuration replaces the forum portal. Because that address
    // already has a query, the parameters are joined with "&" instead of "?".
    KXSharedInstance::sharedIns().setClientConfig({{"gameBbsUrl", "https://forum.example.com/x?y=1"}});
    EXPECT_EQ(KXUrlUtil::gameBbsUrlStr(), "https://forum.example.com/x?y=1&" + KXUrlUtil::paramsStr());
}

// Remote addresses pass through unchanged, and paths become file URLs. The first '?' or '#'
// decides where the query and fragment begin, so in "/ui/index.html#/p?x=1" the "?x=1" stays
// inside the fragment. Spaces and '|' are percent-encoded in the path, query and fragment, and an
// empty trailing "#" is dropped.
TEST_F(AddressTest, LocalPageAddressesSplitQueryAndFragment) {
    struct Case {
        const char* in;
        std::string out;
    };
    const std::string cwd = "file://" + std::filesystem::current_path().string();
    const Case cases[] = {
        {"https://a.example.com/p?x=1#y", "https://a.example.com/p?x=1#y"},
        {"/ui/index.html?a=1#/home", "file:///ui/index.html?a=1#/home"},
        {"/ui/index.html#/p?x=1", "file:///ui/index.html#/p?x=1"},
        {"/ui/index.html?q=a b|c#f g", "file:///ui/index.html?q=a%20b%7Cc#f%20g"},
        {"/ui/my page.html", "file:///ui/my%20page.html"},
        {"/ui/index.html#", "file:///ui/index.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KXUrlUtil::URLWithURLStr(c.in), c.out) << c.in;
}

// The three predicates check the http(s) scheme, the file scheme, and a legal remote address. A
// legal remote address must also have a host with a dot and a path that does not end in ".". The
// empty string fails all three.
TEST_F(AddressTest, AddressTests) {
    struct Case {
        const char* url;
        bool httpOrHttps, local, legalRemote;
    };
    const Case cases[] = {
        {"http://a.example.com", true, false, true},
        {"https://a.b.c/path?x=1&y=2#frag", true, false, true},
        {"https://localhost/x", true, false, false},  // the pattern wants a dot in the host
        {"https://a.example.com/path.", true, false, false},
        {"ftp://a.example.com", false, false, false},
        {"file:///ui/index.html", false, true, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KXUrlUtil::isHttpOrHttpsURL(c.url), c.httpOrHttps) << c.url;
        EXPECT_EQ(KXUrlUtil::isLocalURL(c.url), c.local) << c.url;
        EXPECT_EQ(KXUrlUtil::isLegalRemoteURL(c.url), c.legalRemote) << c.url;
    }
}

TEST_F(AddressTest, LocalPagesMustBeFilesInsideTheProject) {
    // The project "proj" holds login/index.html, while secret.txt sits one level up in ui, outside
    // the project. Local URLs are resolved against whatever path the locator returns.
    const std::filesystem::path ui = bundle / "kxgame/ui", project = ui / "proj";
    std::filesystem::create_directories(project / "login");
    std::ofstream(project / "login" / "index.html") << "<html/>";
    std::ofstream(ui / "secret.txt") << "x";
    sdk::setUiProjectLocator([project] { return project; });

    struct Case {
        std::string url;
        bool exists;
    };
    const Case cases[] = {
        {"file://login/index.html", true},
        {"file://login/index.html?a=1#/p", true},
        {"file:///login/index.html", true},
        {"file://login/index%2Ehtml", true},
        {"file://", false},
        {"file://login", false},                 // a folder
        {"file://../secret.txt", false},         // outside the project
        {"file://login/../../secret.txt", false},
        {"file://login/%2E%2E/%2E%2E/secret.txt", false},
        {"login/index.html", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KXUrlUtil::isLocalURLExist(c.url), c.exists) << c.url;
        EXPECT_EQ(KXUrlUtil::isLegalURL(c.url), c.exists) << c.url;
    }
    // A link is what it names while it stays inside the UI tree, by the tree's rule.
    std::filesystem::create_symlink(ui / "secret.txt", project / "link.txt");
    EXPECT_TRUE(KXUrlUtil::isLocalURLExist("file://link.txt"));
    std::ofstream(bundle / "outside.txt") << "x";
    std::filesystem::create_symlink(bundle / "outside.txt", project / "out.txt");
    sdk::resetUiProjectRefusalsForTesting();
    // This link file lies inside the project, but its target is outside the UI tree, so it is
    // refused.
    EXPECT_FALSE(KXUrlUtil::isLocalURLExist("file://out.txt"));
}

// The installed tree is the first UI root. The white list holds one exact host and one wildcard
// entry.
TEST_F(AddressTest, GateLetsOnlyTrustedPagesCallNativeCode) {
    const std::filesystem::path installed = sdk::uiRoots().front();
    std::filesystem::create_directories(installed / "proj");
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    shared.setWhiteList(std::vector<std::string>{"pay.example.com", "*.trusted.org"});

    // With no current address set, the gate refuses and logs "curr url is nil".
    EXPECT_FALSE(KXUrlUtil::currURLCanCallH5());
    EXPECT_TRUE(console.contains("curr url is nil"));

    struct Case {
        std::string url;
        bool allowed;
    };
    // Local files pass only when they lie in a UI root, either the installed tree or the bundle's
    // kxgame/ui, after ".." is resolved. Remote pages need https and a white-listed host, compared
    // without regard to case or a port. "*.trusted.org" matches subdomains only, not the bare
    // domain or a name that merely ends the same way. An appended suffix or a user-info prefix
    // does not fool the host match.
    const Case cases[] = {
        {"file://" + (installed / "proj/index.html").string(), true},
        {"file://" + (bundle / "kxgame/ui/proj/index.html").string(), true},
        {"file://" + (installed / "../../secret.html").string(), false},
        {"file:///etc/passwd", false},
        {"https://pay.example.com/p?sid=S", true},
        {"https://PAY.example.com:443/p", true},
        {"https://a.trusted.org/p", true},
        {"https://trusted.org/p", false},
        {"https://eviltrusted.org/p", false},
        {"https://pay.example.com.evil.net/p", false},
        {"https://user@evil.net/p", false},
        {"http://pay.example.com/p", false},  // plain http only when debugging allows it
        {"ftp://pay.example.com/p", false},
        {"javascript:alert(1)", false},
    };
    for (const Case& c : cases) {
        shared.setCurrURLStr(c.url);
        EXPECT_EQ(KXUrlUtil::currURLCanCallH5(), c.allowed) << c.url;
    }
    // The refusal log names only the scheme and the parsed host, with no user info or path.
    // Because of this, a refused address's query, such as the session id, never reaches the
    // console.
    EXPECT_TRUE(console.contains("curr url no in whitelist:https://evil.net"));
    EXPECT_FALSE(console.contains("sid=S"));

    // The allowPlainHttp setting lets plain http through for a white-listed host.
    useSettings({{"sdk", {{"web", {{"allowPlainHttp", true}}}}}});
    shared.setCurrURLStr("http://pay.example.com/p");
    EXPECT_TRUE(KXUrlUtil::currURLCanCallH5());
}

// The gate compares a page's real path, every link resolved, with the UI trees; a tree
// reached through a link in place of "kxgame" or "ui" counts as none. A page inside a tree gets
// the gate only where the tree's rule lets it be read: not through a link out of the tree, and
// not in a bundle's project whose tree holds one.
TEST_F(AddressTest, GateTakesLocalPagesByTheirRealPath) {
    const std::filesystem::path documents = home.path() / "Documents";
    const std::filesystem::path outside = home.path() / "outside";
    std::filesystem::create_directories(outside / "proj");
    std::ofstream(outside / "proj/index.html") << "<html></html>";
    for (const char* project : {"proj", "other"}) {
        std::filesystem::create_directories(bundle / "kxgame/ui" / project);
        std::ofstream(bundle / "kxgame/ui" / project / "index.html") << "<html></html>";
    }
    // The relative target resolves next to the link, so alias.html leads to proj/index.html inside
    // the same tree.
    std::filesystem::create_symlink("index.html", bundle / "kxgame/ui/proj/alias.html");
    std::filesystem::create_symlink(outside / "proj/index.html", bundle / "kxgame/ui/other/linked.html");
    std::filesystem::create_directory_symlink(outside, bundle / "kxgame/ui/other/linkedFolder");
    std::filesystem::create_directories(documents / "kxgame");
    std::filesystem::create_directory_symlink(outside, documents / "kxgame/ui");  // the installed tree a link
    const struct {
        const char* label;
        std::filesystem::path file;
        bool inRoots, allowed;
    } cases[] = {
        {"a page of the bundle's tree", bundle / "kxgame/ui/proj/index.html", true, true},
        {"the same through a spelling with \"..\"", bundle / "kxgame/ui/proj/../proj/index.html", true, true},
        {"a link in the tree to a page of the tree", bundle / "kxgame/ui/proj/alias.html", true, true},
        {"a link in the tree to a page outside", bundle / "kxgame/ui/other/linked.html", false, false},
        {"a page under a linked folder", bundle / "kxgame/ui/other/linkedFolder/proj/index.html", false,
         false},
        {"a page of a project holding a link out", bundle / "kxgame/ui/other/index.html", true, false},
        {"a page of an installed tree that is a link", documents / "kxgame/ui/proj/index.html", false, false},
        {"the page it leads to", outside / "proj/index.html", false, false},
    };
    // The two calls disagree only for other/index.html. That file lies in a root, but it is
    // refused because its project holds links that lead out of the tree.
    for (const auto& c : cases) {
        EXPECT_EQ(KXUrlUtil::canCallH5("file://" + c.file.string()), c.allowed) << c.label;
        EXPECT_EQ(sdk::isInUiRoots(c.file), c.inRoots) << c.label;
    }
}

// An empty hash posts nothing. A non-empty hash replaces the fragment of the given address, and
// the resulting address is posted as the notification object under
// "kx_notification_name_url_change".
TEST_F(AddressTest, HashChangesArePostedWithTheNewAddress) {
    std::vector<std::string> seen;
    platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
        "kx_notification_name_url_change",
        [&](const platform::Notification& n) { seen.push_back(std::any_cast<std::string>(n.object)); });
    KXUrlUtil::updateURLWithHash("", "file:///ui/index.html#/a");
    KXUrlUtil::updateURLWithHash("#/b", "file:///ui/index.html#/a");
    EXPECT_EQ(seen, std::vector<std::string>{"file:///ui/index.html#/b"});
}

}  // namespace
