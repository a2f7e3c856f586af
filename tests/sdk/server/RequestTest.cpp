// Requests to the fake SDK server: the envelope and its client description, the header, the
// session taken from replies before the handler runs, synchronous calls, cancelled and
// destroyed controllers, replies that cannot be read, and TLS verification.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/device/NetworkIdentity.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "sdk/core/DEDedInfo.h"
#include "sdk/core/KXBaseRequestController.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXNetUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/core/VIDuvuVez.h"
#include "tests/fixtures/TestCertificate.h"
#include "tests/sdk/server/SdkServerTest.h"

namespace {

using fixtures::SdkReply;

class RecordingController : public KXBaseRequestController {
  public:
    void handleResponse(const KXResponseModelPtr& response) override {
        sidAtHandler = KXSharedInstance::sharedIns().sid();
        responses.push_back(response);
    }
    std::vector<KXResponseModelPtr> responses;
    std::string sidAtHandler;
};

class RequestTest : public sdktest::SdkServerTest {
  protected:
    std::shared_ptr<RecordingController> controller = std::make_shared<RecordingController>();

    KXResponseModelPtr postAndWait(const nlohmann::json& data, const std::string& service, std::string url = {}) {
        const size_t before = controller->responses.size();
        controller->postData(data, service, std::move(url));
        EXPECT_TRUE(pumpUntil([&] { return controller->responses.size() > before; }));
        return controller->responses.size() > before ? controller->responses.back() : nullptr;
    }

    std::string warnLogText() { return logText("warn"); }
    static std::string logText(const std::string& kind) {
        std::string all;
        for (const std::string& line : sdktest::logLines(kind))
            all += line + "\n";
        return all;
    }
};

TEST_F(RequestTest, EnvelopeCarriesTheGameTheClientAndOnlyTheAgentHeader) {
    VIDuvuVez& sdk = VIDuvuVez::defaultSDK();
    sdk.setCpId(7);
    sdk.setGameId(1001);
    sdk.setServerId(3);
    ASSERT_TRUE(controller->postdataSyc({{"sid", "S"}}, "kxid.user.keepalive", server.url("/kxid")));

    const auto seen = server.envelopes();
    ASSERT_EQ(seen.size(), 1u);
    const fixtures::SdkEnvelope& e = seen[0];
    EXPECT_EQ(e.path, "/kxid");
    EXPECT_EQ(e.service, "kxid.user.keepalive");
    EXPECT_EQ(e.data, (nlohmann::json{{"sid", "S"}}));
    EXPECT_EQ(e.envelope["id"], platform::Clock::current().wallMillis());
    EXPECT_EQ(e.game, (nlohmann::json{{"cpId", 7}, {"gameId", 1001}, {"channelId", "TQ_2"}, {"serverId", 3}}));
    EXPECT_EQ(e.client["ve"], "2.0.12");
    EXPECT_EQ(e.client["os"], "ios");
    EXPECT_EQ(e.client["fr"], DEDedInfo::systemName() + " " + DEDedInfo::systemVersion());
    EXPECT_EQ(e.client["si"], "");
    EXPECT_EQ(e.client["model"], "iPhone");
    EXPECT_EQ(e.client["resX"], 320);
    EXPECT_EQ(e.client["resY"], 480);
    EXPECT_EQ(e.client["ex"], "model:iPhone|net:wifi|resX:320|resY:480|mac:0A:1B:2C:3D:4E:5F|orient:P");

    const std::string agent = e.header("User-Agent");
    EXPECT_EQ(agent, KXNetUtil::getUAValue());
    EXPECT_EQ(agent.rfind("DEDED(iPhone; " + DEDedInfo::systemName() + " ", 0), 0u) << agent;
    // Besides the agent only what HTTP itself needs: no Accept, Expect or content type.
    for (const auto& [name, value] : e.headers) {
        const bool needed = name == "Host" || name == "User-Agent" || name == "Content-Length" ||
                            name.rfind("REMOTE_", 0) == 0 || name.rfind("LOCAL_", 0) == 0;
        EXPECT_TRUE(needed) << name << ": " << value;
    }
}

TEST_F(RequestTest, EmptyDataTravelsAsEmptyTextAndAnEmptyAddressMeansTheHostService) {
    ASSERT_TRUE(controller->postdataSyc(nullptr, "si.apply", ""));
    const auto seen = server.envelopes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/cs/data/host");
    EXPECT_EQ(seen[0].data, "");
}

TEST_F(RequestTest, PackagedExtrasTravelOnlyWithTheConfigurationRequest) {
    writePackagedParams({"channelId=C9", "ex_lang=zh", "ex_store=abc", "bad=a=b", "ex_x="});
    ASSERT_TRUE(controller->postdataSyc({{"debug", 0}}, "system.config", ""));
    ASSERT_TRUE(controller->postdataSyc(nullptr, "si.apply", ""));
    const auto seen = server.envelopes();
    ASSERT_EQ(seen.size(), 2u);
    const std::string base = "model:iPhone|net:wifi|resX:320|resY:480|mac:0A:1B:2C:3D:4E:5F|orient:P";
    EXPECT_EQ(seen[0].client["ex"], base + "|lang:zh|store:abc|x:");
    EXPECT_EQ(seen[1].client["ex"], base);
    EXPECT_EQ(seen[0].game["channelId"], "C9");
    // The public API's channel id is the packaged one, and so are the pages' parameters.
    EXPECT_EQ(VIDuvuVez::defaultSDK().channelId(), "C9");
    EXPECT_NE(KXUrlUtil::paramsStr().find("&channelid=C9&"), std::string::npos);
}

// A packaged line whose text is not UTF-8 (a GBK channel id) is skipped: the channel falls
// back as when it is absent. Of a key given twice the later line wins.
TEST_F(RequestTest, PackagedLinesThatAreNotUtf8AreSkippedAndARepeatedKeyTakesItsLaterLine) {
    const std::string gbk = "\xC7\xFE\xB5\xC0";  // a channel's name in GBK
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string channelId;
        std::string extras;
    };
    const Case cases[] = {
        {"GBK channel id", {"channelId=" + gbk, "ex_lang=zh"}, "TQ_2", "|lang:zh"},
        {"GBK extra value and key", {"ex_name=" + gbk, "ex_" + gbk + "=x", "ex_lang=zh"}, "TQ_2", "|lang:zh"},
        {"repeated keys",
         {"channelId=A", "ex_lang=zh", "ex_store=s", "channelId=B", "ex_lang=en"},
         "B",
         "|lang:en|store:s"},
        {"a GBK repeat leaves the earlier line",
         {"channelId=A", "ex_lang=zh", "channelId=" + gbk, "ex_lang=" + gbk},
         "A",
         "|lang:zh"},
    };
    const std::string base = "model:iPhone|net:wifi|resX:320|resY:480|mac:0A:1B:2C:3D:4E:5F|orient:P";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXUserDefaultUtil::removeObjectForKey(KXPackParamsController::kChannelIdKey);
        writePackagedParams(c.lines);
        ASSERT_TRUE(controller->postdataSyc({{"debug", 0}}, "system.config", ""));
        const fixtures::SdkEnvelope sent = server.envelopes().back();
        EXPECT_EQ(sent.game["channelId"], c.channelId);
        EXPECT_EQ(sent.client["ex"], base + c.extras);
    }
}

// Text that an older build stored in another encoding is read as absent, said in one line, and
// kept until the key is written; text that is not UTF-8 in a request's data is replaced: the
// request goes out.
TEST_F(RequestTest, StoredTextThatIsNotUtf8IsReadAsAbsentAndKeptAndNoTextStopsARequest) {
    const std::string gbk = "\xC7\xFE\xB5\xC0";
    KXUserDefaultUtil::setObject(gbk, KXPackParamsController::kChannelIdKey);
    KXUserDefaultUtil::setObject(gbk, "kxg_sdk_save_k_si");
    writePackagedParams({"channelId=C9"});
    auto said = [&](const std::string& part) {
        size_t n = 0;
        for (const std::string& line : console.lines())
            n += line.find(part) != std::string::npos;
        return n;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(
            controller->postdataSyc({{"name", "hero" + gbk}}, "kxid.user.login", server.url("/kxid")));
        const fixtures::SdkEnvelope sent = server.envelopes().back();
        EXPECT_EQ(sent.game["channelId"], "C9") << "the packaged channel id, as when none is stored";
        EXPECT_EQ(sent.client["si"], "");
        const std::string name = sent.data.value("name", "");
        EXPECT_EQ(name.rfind("hero\xEF\xBF\xBD", 0), 0u) << name;
    }
    // The packaged channel id was written over the stored one; the device token was only read.
    EXPECT_EQ(KXUserDefaultUtil::stringForKey(KXPackParamsController::kChannelIdKey), "C9");
    const platform::UserDefaults onDisk(platform::UserDefaults::standard()->path());
    EXPECT_EQ(onDisk.stringForKey("kxg_sdk_save_k_si"), gbk);
    EXPECT_EQ(said("\"KXChannelId\" is not UTF-8"), 1u) << console.printed();
    EXPECT_EQ(said("\"kxg_sdk_save_k_si\" is not UTF-8"), 1u) << console.printed();
    EXPECT_EQ(said("kxid.user.login: text that is not UTF-8 was replaced"), 2u) << console.printed();
}

// The client string's network type is asked at each request, from the route to the
// platform's host; its MAC is the device's hardware address unless a setting gives one.
TEST_F(RequestTest, TheClientStringTellsTheNetworkOfEachRequestAndTheDevicesAddress) {
    std::string interfaceName, mac;
    for (const platform::NetworkInterfaceInfo& info : platform::NetworkIdentity::listInterfaces()) {
        if (info.hardwareAddress.size() != 6) continue;
        char text[18];
        const auto& a = info.hardwareAddress;
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
        interfaceName = info.name;
        mac = text;
        break;
    }
    if (interfaceName.empty()) GTEST_SKIP() << "no interface with a hardware address";
    auto exOfNextRequest = [&](const nlohmann::json& settings) {
        useSettings(settings);
        EXPECT_TRUE(controller->postdataSyc(nullptr, "kxid.user.keepalive", server.url("/kxid")));
        return server.envelopes().back().client["ex"].get<std::string>();
    };
    const nlohmann::json measured = {{"device", {{"networkType", nullptr}, {"mac", nullptr}}}};
    nlohmann::json onThisDevice = {{"sdk", measured}, {"device", {{"networkInterface", interfaceName}}}};
    // The SDK server's host (loopback here) by default, else the host the settings name.
    EXPECT_EQ(exOfNextRequest(onThisDevice),
              "model:iPhone|net:wifi|resX:320|resY:480|mac:" + mac + "|orient:P");
    onThisDevice["sdk"]["network"] = {{"reachabilityHost", "fe80::1"}};
    EXPECT_NE(exOfNextRequest(onThisDevice).find("|net:|"), std::string::npos) << "no route";
    onThisDevice["sdk"]["network"] = {{"reachabilityHost", "localhost"}};
    EXPECT_NE(exOfNextRequest(onThisDevice).find("|net:wifi|"), std::string::npos);
    // The setting still replaces the device's address.
    onThisDevice["sdk"]["device"]["mac"] = "0A:1B:2C:3D:4E:5F";
    EXPECT_NE(exOfNextRequest(onThisDevice).find("|mac:0A:1B:2C:3D:4E:5F|"), std::string::npos);
}

TEST_F(RequestTest, OrientationLetterIsPortraitOnlyForSettingZero) {
    for (int orientation = 0; orientation <= 5; ++orientation) {
        VIDuvuVez::defaultSDK().setOrientation(orientation);
        EXPECT_EQ(DEDedInfo::orient(), orientation == 0 ? "P" : "L") << orientation;
    }
}

TEST_F(RequestTest, SessionIsTakenAndHandedToTheRefresherBeforeTheHandler) {
    std::vector<std::pair<std::string, int64_t>> refreshed;
    std::vector<int32_t> asked;
    int checks = 0;
    KXRequestHooks hooks;
    hooks.refreshSid = [&](const std::string& sid, int64_t timeout) { refreshed.emplace_back(sid, timeout); };
    hooks.checkUpdateFreq = [&](int32_t freq) {
        asked.push_back(freq);
        return freq == 0;
    };
    hooks.updateMatchCheck = [&] { ++checks; };
    KXRequestHooks::install(hooks);
    server.addAccount("alice", "pw", "1001");

    KXResponseModelPtr reply = postAndWait({{"name", "alice"}, {"password", "pw"}}, "kxid.user.login", server.url("/kxid"));
    ASSERT_TRUE(reply && reply->isSuccess());
    EXPECT_EQ(controller->sidAtHandler, "SID-1001-1");
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(refreshed[0], std::make_pair(std::string("SID-1001-1"), int64_t{3600}));
    EXPECT_EQ(asked, std::vector<int32_t>{24});

    struct Case {
        const char* what;
        std::string service;
        SdkReply reply;
        bool checksUpdate;
    };
    SdkReply noFreq = SdkReply::success({{"sid", "NEW"}});
    noFreq.updateFreq.reset();
    SdkReply dueNow = SdkReply::success(nlohmann::json::array({"sid"}));
    dueNow.updateFreq = 0;
    SdkReply configDue = SdkReply::success({{"k", 1}});
    configDue.updateFreq = 0;
    const Case cases[] = {
        {"array data keeps the session", "kxid.game.gameData", dueNow, true},
        {"text data keeps the session", "kxid.game.gameData", SdkReply::success("sid"), true},
        {"a failure keeps it and asks nothing", "kxid.user.login", SdkReply::failure(11, "expired", {{"sid", "X"}}), false},
        {"the configuration asks nothing", "system.config", configDue, false},
        {"no interval reads as -1", "kxid.game.gameData", noFreq, true},
    };
    for (const Case& c : cases) {
        asked.clear();
        checks = 0;
        server.script(c.service, c.reply);
        ASSERT_TRUE(postAndWait(nullptr, c.service, server.url("/kxid"))) << c.what;
        EXPECT_EQ(!asked.empty(), c.checksUpdate) << c.what;
        if (std::string(c.what) == "no interval reads as -1") {
            EXPECT_EQ(asked, std::vector<int32_t>{-1});
            EXPECT_EQ(KXSharedInstance::sharedIns().sid(), "NEW");
        } else {
            EXPECT_EQ(KXSharedInstance::sharedIns().sid(), "SID-1001-1") << c.what;
        }
        if (std::string(c.what) == "array data keeps the session") {
            EXPECT_EQ(checks, 1);
            EXPECT_EQ(KXSharedInstance::sharedIns().uiUpdateFreq(), 0);
        }
    }
    EXPECT_EQ(refreshed.size(), 2u);
}

TEST_F(RequestTest, UnreadableRepliesBecomeTheNetworkFailure) {
    VIDuvuVez::defaultSDK().setLogLevel(1);
    const KXResponseModelPtr network = KXResponseModel::failNetWorkResponse();
    struct Case {
        const char* what;
        SdkReply reply;
        bool syncGivesNull;  // the reply arrived but does not read
    };
    const Case cases[] = {
        {"garbage body", SdkReply::garbage(), true},
        {"HTTP 500", SdkReply::httpError(500), true},
        {"dropped connection", SdkReply::drop(), false},
    };
    for (const Case& c : cases) {
        server.script("kxid.game.gameData", c.reply);
        KXResponseModelPtr async = postAndWait({{"a", 1}}, "kxid.game.gameData", server.url("/kxid"));
        ASSERT_TRUE(async) << c.what;
        EXPECT_FALSE(async->isSuccess()) << c.what;
        EXPECT_EQ(async->statusCode(), -1) << c.what;
        EXPECT_EQ(async->message(), network->message()) << c.what;

        server.script("kxid.game.gameData", c.reply);
        KXResponseModelPtr sync = controller->postdataSyc({{"a", 1}}, "kxid.game.gameData", server.url("/kxid"));
        if (c.syncGivesNull) {
            EXPECT_FALSE(sync) << c.what;
        } else {
            ASSERT_TRUE(sync) << c.what;
            EXPECT_EQ(sync->message(), network->message()) << c.what;
        }
    }
    EXPECT_NE(warnLogText().find("respnoseModel is nil"), std::string::npos);

    // An archive download's reply is not JSON; it is not warned about.
    std::filesystem::remove_all(KXLogController::getLogFolderPathWithLogName("warn"));
    server.script("update.package.down", SdkReply::garbage());
    ASSERT_TRUE(postAndWait(nullptr, "update.package.down", server.url("/update")));
    EXPECT_EQ(warnLogText().find("respnoseModel is nil"), std::string::npos);
}

// A request is sent once: a server that closes the connection on it without any answer
// gives the network failure, and the request never reaches it a second time, whether the
// connection was a fresh one or one reused from an earlier request.
TEST_F(RequestTest, AConnectionClosedWithoutAnAnswerFailsAndIsNotSentAgain) {
    const std::string network = KXResponseModel::failNetWorkResponse()->message();
    auto sentRegistrations = [&] { return server.envelopes("kxid.user.register").size(); };

    server.script("kxid.user.register", SdkReply::close());
    KXResponseModelPtr sync =
        controller->postdataSyc({{"password", "pw"}}, "kxid.user.register", server.url("/kxid"));
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->message(), network);
    EXPECT_EQ(sentRegistrations(), 1u);

    for (const bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "reused connection" : "fresh connection");
        // A new client has no connection to reuse; an answered request leaves one open.
        sdk::resetHttpClientForTesting();
        if (reused) {
            ASSERT_TRUE(postAndWait(nullptr, "kxid.user.keepalive", server.url("/kxid")));
        }
        const size_t before = sentRegistrations();
        server.script("kxid.user.register", SdkReply::close());
        KXResponseModelPtr async =
            postAndWait({{"password", "pw"}}, "kxid.user.register", server.url("/kxid"));
        ASSERT_TRUE(async);
        EXPECT_EQ(async->statusCode(), -1);
        EXPECT_EQ(async->message(), network);
        EXPECT_EQ(sentRegistrations(), before + 1);
    }
    // Nothing arrives later either.
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(sentRegistrations(), 3u);
}

// Without the local key no body can be enciphered: nothing is sent, the request fails as
// the network at once, and the missing setting is reported once.
TEST_F(RequestTest, ABodyThatCannotBeEncipheredIsNeverSent) {
    useSettings({{"sdk", {{"cipher", {{"localKey", nullptr}}}}}});
    const std::string network = KXResponseModel::failNetWorkResponse()->message();
    for (int i = 0; i < 2; ++i) {
        KXResponseModelPtr async = postAndWait({{"sid", "S"}}, "kxid.user.keepalive", server.url("/kxid"));
        ASSERT_TRUE(async);
        EXPECT_EQ(async->message(), network);
        KXResponseModelPtr sync =
            controller->postdataSyc({{"sid", "S"}}, "kxid.user.keepalive", server.url("/kxid"));
        ASSERT_TRUE(sync);
        EXPECT_EQ(sync->message(), network);
    }
    EXPECT_TRUE(server.envelopes().empty()) << "not even an empty body";
    size_t reports = 0;
    for (const std::string& line : console.lines())
        reports += line.find("sdk.cipher.localKey") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, 1u);
    // A cancelled one is not answered.
    controller->postData(nullptr, "kxid.user.keepalive", server.url("/kxid"));
    controller->cancelRequest();
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(controller->responses.size(), 2u);
}

// The synchronous send writes its steps to the debug log and first releases an asynchronous
// request the controller still holds, whose answer then never comes.
TEST_F(RequestTest, TheSynchronousSendReleasesTheHeldRequestAndLogsItsSteps) {
    VIDuvuVez::defaultSDK().setLogLevel(2);
    server.script("kxid.game.gameData", SdkReply::success().after(std::chrono::milliseconds(200)));
    controller->postData(nullptr, "kxid.game.gameData", server.url("/kxid"));
    ASSERT_TRUE(pumpUntil([&] { return server.envelopes().size() == 1; }));

    ASSERT_TRUE(controller->postdataSyc({{"sid", "S"}}, "kxid.user.keepalive", ""));
    ASSERT_TRUE(controller->postdataSyc({{"sid", "S"}}, "kxid.user.keepalive", server.url("/kxid")));
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_TRUE(controller->responses.empty()) << "the released request is not answered";
    ASSERT_EQ(server.envelopes().size(), 3u);
    EXPECT_EQ(server.envelopes()[1].path, "/cs/data/host") << "an empty address means the host service";

    const std::vector<std::string> expected = {"同步接口：, {",
                                               "m_request 不为nil,在此release",
                                               "传入的url有错误，使用默认的",
                                               "请求完成:成功",
                                               "{\"data\":",
                                               "同步接口：http",
                                               "请求完成:成功",
                                               "{\"data\":"};
    std::vector<std::string> steps;
    for (const std::string& line : sdktest::logLines("debug")) {
        const std::vector<std::string> f = sdktest::logFields(line);
        if (f.size() == 4 && f[2] == "postdataSyc") steps.push_back(f[3]);
    }
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].rfind(expected[i], 0), 0u) << steps[i];
}

TEST_F(RequestTest, ServerCodesAndMessagesPassThrough) {
    server.script("kxid.user.login", SdkReply::failure(13, "登录过于频繁"));
    KXResponseModelPtr sync = controller->postdataSyc(nullptr, "kxid.user.login", server.url("/kxid"));
    ASSERT_TRUE(sync);
    EXPECT_FALSE(sync->isSuccess());
    EXPECT_EQ(sync->statusCode(), 13);
    EXPECT_EQ(sync->message(), "登录过于频繁");
}

TEST_F(RequestTest, NothingAnswersACancelledOrDestroyedController) {
    server.script("kxid.game.gameData", SdkReply::success().after(std::chrono::milliseconds(100)));
    controller->postData(nullptr, "kxid.game.gameData", server.url("/kxid"));
    ASSERT_TRUE(pumpUntil([&] { return server.envelopes().size() == 1; }));
    controller->cancelRequest();

    auto doomed = std::make_shared<RecordingController>();
    std::weak_ptr<RecordingController> watch = doomed;
    server.script("kxid.game.gameData", SdkReply::success().after(std::chrono::milliseconds(100)));
    doomed->postData(nullptr, "kxid.game.gameData", server.url("/kxid"));
    ASSERT_TRUE(pumpUntil([&] { return server.envelopes().size() == 2; }));
    doomed.reset();
    EXPECT_TRUE(watch.expired());

    // A later request of the cancelled controller is answered normally, and alone.
    KXResponseModelPtr later = postAndWait(nullptr, "kxid.user.keepalive", server.url("/kxid"));
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->isSuccess());
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(controller->responses.size(), 1u);
}

TEST_F(RequestTest, AStartedRequestReplacesTheRunningOne) {
    server.script("kxid.game.gameData", SdkReply::success({{"n", 1}}).after(std::chrono::milliseconds(100)));
    controller->postData(nullptr, "kxid.game.gameData", server.url("/kxid"));
    KXResponseModelPtr second = postAndWait(nullptr, "kxid.user.keepalive", server.url("/kxid"));
    ASSERT_TRUE(second);
    EXPECT_EQ(controller->apiName(), "kxid.user.keepalive");
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(controller->responses.size(), 1u);
}

TEST_F(RequestTest, AnUnreachableServerFailsAsTheNetwork) {
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(fixtures::unusedLoopbackPort()) + "/kxid";
    KXResponseModelPtr sync = controller->postdataSyc(nullptr, "kxid.user.keepalive", nowhere);
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->message(), KXResponseModel::failNetWorkResponse()->message());
    KXResponseModelPtr async = postAndWait(nullptr, "kxid.user.keepalive", nowhere);
    ASSERT_TRUE(async);
    EXPECT_EQ(async->statusCode(), -1);
}

TEST_F(RequestTest, HttpsIsVerified) {
    fixtures::TestCertificate certificate;
    fixtures::FakeSdkServer secure(sdktest::testKeys(), certificate);
    ASSERT_TRUE(secure.start());

    // Not trusted: refused before any envelope reaches the server.
    KXResponseModelPtr refused = controller->postdataSyc(nullptr, "kxid.user.keepalive", secure.url("/kxid"));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->isSuccess());
    EXPECT_TRUE(secure.envelopes().empty());

    useSettings({{"sdk", {{"http", {{"caFile", certificate.pemPath()}}}}}});
    KXResponseModelPtr trusted = postAndWait(nullptr, "kxid.user.keepalive", secure.url("/kxid"));
    ASSERT_TRUE(trusted);
    EXPECT_TRUE(trusted->isSuccess());
    EXPECT_EQ(secure.envelopes().size(), 1u);
}

TEST_F(RequestTest, NotificationsNameTheirControllerAsSender) {
    struct Named : KXBaseRequestController {
        Named() : KXBaseRequestController("test_fin") {}
    };
    struct Listener {
        int own = 0, any = 0;
        void onOwn(const platform::Notification&) { ++own; }
        void onAny(const platform::Notification&) { ++any; }
    };
    auto mine = std::make_shared<Named>();
    auto other = std::make_shared<Named>();
    auto ownListener = std::make_shared<Listener>();
    auto anyListener = std::make_shared<Listener>();
    mine->addOwnNotificationObserverWithTarget(ownListener, &Listener::onOwn);
    mine->addNotificationObserverWithTarget(anyListener, &Listener::onAny);
    other->postNotificationWithObject(KXResponseModel::succResponse());
    mine->postNotificationWithObject(KXResponseModel::succResponse());
    EXPECT_EQ(ownListener->own, 1);
    EXPECT_EQ(anyListener->any, 2);

    auto silent = std::make_shared<KXBaseRequestController>();
    silent->addNotificationObserverWithTarget(anyListener, &Listener::onAny);
    silent->postNotificationWithObject(KXResponseModel::succResponse());
    EXPECT_EQ(anyListener->any, 2);
}

}  // namespace
