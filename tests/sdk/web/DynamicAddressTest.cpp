// Pages on the platform's servers by business name ("client_api.json"'s "dynamic" and the
// built-in forum, feedback and guide pages), and the placeholders of page addresses.
#include <gtest/gtest.h>

#include <fstream>

#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/KXPackParamsController.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/web/KXClientApiDynamicURLUtil.h"
#include "sdk/web/KXURLParamReplaceUtil.h"
#include "sdk/web/KXUiPaths.h"
#include "tests/sdk/SdkTestSupport.h"

namespace fs = std::filesystem;

namespace {

class DynamicAddressTest : public sdktest::SdkTest {
  protected:
    // The bundle points at a temporary folder and the path sources fix the project at "p1". This
    // is why the project's config lives under kxgame/ui/p1. A forum portal address is added to the
    // test settings for this test only.
    void SetUp() override {
        SdkTest::SetUp();
        sdk::setBundleDirectory(bundle.path());
        KXUiPaths::setSources({[] { return false; }, [] { return std::string("p1"); }});
        nlohmann::json root = sdktest::testSettings()->root();
        root["sdk"]["portal"] = {{"forum", "https://bbs.example.com"}};
        scoped = std::make_unique<platform::ScopedSettings>(root);
    }
    void TearDown() override {
        // Teardown runs in reverse order: the settings are restored first, then the sources and
        // the bundle folder are cleared.
        scoped.reset();
        KXUiPaths::setSources({});
        sdk::setBundleDirectory({});
        SdkTest::TearDown();
    }
    // Creates any missing parent folders before writing the file.
    void writeConfig(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    testing_support::TempDir bundle;
    std::unique_ptr<platform::ScopedSettings> scoped;
};

TEST_F(DynamicAddressTest, AddressesByBusinessName) {
    writeConfig(bundle / "kxgame/ui/p1/conf/client_api.json", R"({"dynamic": {
        "news": "https://news.example.com/list", "shop": "https://shop.example.com/?a=1", "blank": "",
        "count": 3, "bbs": "https://not-the-forum.example.com/"}})");
    const std::string params = KXUrlUtil::paramsStr();
    struct Case {
        const char* name;
        std::optional<std::string> address;
    };
    // Non-empty string entries get the common parameters, after "?" or after "&" when a query
    // already exists. Empty or non-string entries give nothing. "bbs" always comes from the
    // built-in forum address.
    const Case cases[] = {
        {"news", "https://news.example.com/list?" + params},
        {"shop", "https://shop.example.com/?a=1&" + params},  // already has a query
        {"bbs", KXUrlUtil::gameBbsUrlStr()},                  // built in, whatever "dynamic" says
        {"blank", std::nullopt},
        {"count", std::nullopt},
        {"unknown", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(KXClientApiDynamicURLUtil::clientApiURLWithBusinessName(c.name), c.address) << c.name;

    // The reverse lookup matches whole addresses, common parameters included.
    EXPECT_EQ(KXClientApiDynamicURLUtil::businessNameWithURL(KXUrlUtil::gameBbsUrlStr()), "bbs");
    const std::string shop = *KXClientApiDynamicURLUtil::clientApiURLWithBusinessName("shop");
    EXPECT_EQ(KXClientApiDynamicURLUtil::businessNameWithURL(shop), "shop");
    // The common parameters carry the session: an address made before a login no longer matches.
    KXSharedInstance::sharedIns().setSid("SID-1");
    EXPECT_FALSE(KXClientApiDynamicURLUtil::businessNameWithURL(shop));
}

TEST_F(DynamicAddressTest, TheBundleFileServesWhenTheProjectHasNoneAndBrokenFilesServeNothing) {
    // The bundle-level client_api.json answers only while the project has no file of its own.
    writeConfig(bundle / "client_api.json", R"({"dynamic": {"news": "https://bundle.example.com/"}})");
    EXPECT_EQ(KXClientApiDynamicURLUtil::clientApiURLWithBusinessName("news"),
              "https://bundle.example.com/?" + KXUrlUtil::paramsStr());
    // A project file that is empty, not an object, truncated, or has a non-object "dynamic" serves
    // nothing, and the lookup does not fall back to the bundle file.
    for (const char* broken : {"", "[1, 2]", "{\"dynamic\": ", "{\"dynamic\": [\"news\"]}"}) {
        writeConfig(bundle / "kxgame/ui/p1/conf/client_api.json", broken);
        EXPECT_FALSE(KXClientApiDynamicURLUtil::clientApiURLWithBusinessName("news")) << broken;
    }
    writeConfig(bundle / "kxgame/ui/p1/conf/client_api.json", "[1, 2]");
    EXPECT_FALSE(KXClientApiDynamicURLUtil::clientApiConfigDict());
}

// Every placeholder occurrence is replaced with its percent-encoded value. A zero serverId and an
// unset gameId or uid become empty. For example, the sid "a b/中&x" becomes "a%20b%2F%E4%B8%AD%26x"
// at both places.
TEST_F(DynamicAddressTest, PlaceholdersAreFilledEncoded) {
    VIDuvuVez::defaultSDK().setCpId(7);
    VIDuvuVez::defaultSDK().setServerId(0);
    KXSharedInstance::sharedIns().setSid("a b/中&x");
    const std::string url = KXURLParamReplaceUtil::replaceURLWithCommonParam(
        "https://x.example.com/{gameId}/p?cp={cpId}&s={serverId}&sid={sid}&again={sid}&u={uid}&c={channelId}");
    EXPECT_EQ(url, "https://x.example.com//p?cp=7&s=&sid=a%20b%2F%E4%B8%AD%26x&again=a%20b%2F%E4%B8%AD%26x&u=&c=" +
                       KXPackParamsController::getPackChannelId());
    EXPECT_EQ(KXURLParamReplaceUtil::replaceURLWithTipsMsgId("m={tipsMsgId}", 42), "m=42");
    // The source is encoded as UTF-8 bytes with the space as %20. In replaceURL the value is
    // encoded before it is put in, so a "{x}" value turns into "%7Bx%7D" and is never matched
    // again.
    EXPECT_EQ(KXURLParamReplaceUtil::replaceURLWithSource("s={source}&t={source}", "浮窗 1"),
              "s=%E6%B5%AE%E7%AA%97%201&t=%E6%B5%AE%E7%AA%97%201");
    // A value that holds the placeholder itself is not filled again.
    EXPECT_EQ(KXURLParamReplaceUtil::replaceURL("{x}{x}", "{x}", "{x}"), "%7Bx%7D%7Bx%7D");
}

}  // namespace
