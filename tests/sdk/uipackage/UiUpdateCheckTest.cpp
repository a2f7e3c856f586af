// The UI package update check against the fake SDK server: when a check is due, what each kind
// of reply leads to, the archive downloads with their faults, and the task rows stored.
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/uipackage/KXUIPackageDownloadController.h"
#include "sdk/uipackage/KXUiApplyLock.h"
#include "sdk/uipackage/KXUiNodeDao.h"
#include "sdk/uipackage/KXUiProjectDao.h"
#include "sdk/uipackage/KXUiUpdateTaskDao.h"
#include "tests/fixtures/ZipBuilder.h"
#include "tests/sdk/uipackage/UiPackageTest.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using fixtures::SdkReply;

// One hour in milliseconds, the unit of the clock's wall time and of the stored last-check time.
constexpr int64_t kHour = 3'600'000;

// Returns the lowercase hex SHA-256 of the bytes, high nibble first, so a byte 0xa3 becomes "a3"
// and the whole digest is 64 characters.
std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    for (unsigned char byte : digest) {
        static const char kDigits[] = "0123456789abcdef";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// Builds one node of an update-match reply. An empty "file" means the node has no archive to
// download, and "ver" defaults to "2".
json node(const std::string& nbr, const std::string& entry, const std::string& file, const std::string& ver = "2") {
    return {{"nbr", nbr}, {"entry", entry}, {"ver", ver}, {"file", file}};
}

// Returns a copy of the node with a "sha256" field added.
json withDigest(json node, const std::string& sha256) {
    node["sha256"] = sha256;
    return node;
}

// Each test starts with the default package p1 installed and one archive served under both names.
// Both downloads therefore give the same bytes and the same digest.
class UiUpdateCheckTest : public sdktest::UiPackageTest {
  protected:
    void SetUp() override {
        UiPackageTest::SetUp();
        writeDefaultPackage();
        ASSERT_TRUE(install());
        // A small zip holding an index page and a node.json that lists no files.
        archive = testing_support::zipBytes({{.name = "index.html", .data = "<html>v2</html>"},
                                             {.name = "node.json", .data = R"({"files": []})"}});
        server.addPackage("main_v2.zip", archive);
        server.addPackage("news_v1.zip", archive);
    }
    // Runs one check to its end (state 2 or 4).
    int32_t check() {
        // The check runs asynchronously, so the event loop is pumped until it ends. State 2 means
        // an update was prepared, and state 4 means nothing was.
        KXUpdateMatchController::shared()->updateMatchCheck();
        pumpUntil([] {
            const int32_t state = KXSharedInstance::sharedIns().uiUpdateState();
            return state == 2 || state == 4;
        });
        return KXSharedInstance::sharedIns().uiUpdateState();
    }
    // Lists tasks as "actionType:nodeName". In the cases below, 0 marks a changed node, 1 an added
    // node and 2 a removed node; for a new project every node is added.
    std::vector<std::string> taskSummary() {
        std::vector<std::string> summary;
        for (const KXUiUpdateTaskModel& task : KXUiUpdateTaskDao::uiUpdateTaskDao()->getAllUpdateTasks())
            summary.push_back(std::to_string(task.actionType) + ":" + task.nodeName);
        return summary;
    }
    // A missing tmp folder counts as empty too.
    bool tmpIsEmpty() const {
        const fs::path tmp = documents() / "kxgame/tmp";
        return !fs::exists(tmp) || fs::is_empty(tmp);
    }

    std::string archive;
};

TEST_F(UiUpdateCheckTest, WhenACheckIsDue) {
    // The case times are taken relative to the same clock that checkUpdateFreq reads.
    const int64_t now = clock.wallMillis();
    struct Case {
        const char* label;
        std::optional<int64_t> lastCheck;
        int32_t hours;
        bool due;
    };
    // A check is due when there has been no check, when the interval is 0 or negative, when more
    // hours have passed than the interval, or when the last check lies in the future. For example,
    // 23 hours against 24 is not due, and 25 hours is due.
    const Case cases[] = {
        {"never checked", std::nullopt, 24, true},
        {"interval 0", now - 1, 0, true},
        {"23 hours ago, every 24", now - 23 * kHour, 24, false},
        {"25 hours ago, every 24", now - 25 * kHour, 24, true},
        {"the clock went back", now + kHour, 24, true},
        {"719 hours ago, every 720", now - 719 * kHour, 720, false},
        {"721 hours ago, every 720", now - 721 * kHour, 720, true},
        {"no interval given", now - 1, -1, true},
    };
    for (const Case& c : cases) {
        if (c.lastCheck) {
            KXUserDefaultUtil::setObject(*c.lastCheck, KXUiUpdateController::kLastCheckTimeKey);
        } else {
            KXUserDefaultUtil::removeObjectForKey(KXUiUpdateController::kLastCheckTimeKey);
        }
        EXPECT_EQ(KXUiUpdateController::checkUpdateFreq(c.hours), c.due) << c.label;
    }
    // With no last check a check would be due, so each of the following conditions alone is shown
    // to block it: UI updates turned off, a waiting update project, or no installed project.
    KXUserDefaultUtil::removeObjectForKey(KXUiUpdateController::kLastCheckTimeKey);
    VIDuvuVez::defaultSDK().setUpdateUIEnable(false);
    EXPECT_FALSE(KXUiUpdateController::checkUpdateFreq(0));
    VIDuvuVez::defaultSDK().setUpdateUIEnable(true);
    KXUiProjectDao::uiProjectDao()->addUiProject(KXUiProjectModel("p2", 0, 1));  // an update waits
    EXPECT_FALSE(KXUiUpdateController::checkUpdateFreq(0));
    KXUiInitController::reset();
    EXPECT_FALSE(KXUiUpdateController::checkUpdateFreq(0));
}

TEST_F(UiUpdateCheckTest, RepliesOfEveryKind) {
    const std::string digest = sha256Hex(archive);
    struct Case {
        const char* label;
        std::optional<json> data;
        int32_t state;
        std::vector<std::string> tasks;
        int downloads;
    };
    // Leaving out "pay", which has an empty entry, marks it as gone. Leaving out "login", which
    // has an entry page, rejects the whole reply. A new project needs an archive for every node.
    const Case cases[] = {
        {"nothing changed",
         json{{"projectNbr", "p1"}, {"nodes", {node("main", "index.html", ""), node("login", "login.html", ""),
                                               node("pay", "", "")}}},
         4, {}, 0},
        {"one node changed",
         json{{"projectNbr", "p1"}, {"nodes", {node("main", "index.html", "main_v2.zip"), node("login", "login.html", ""),
                                               node("pay", "", "")}}},
         2, {"0:main"}, 1},
        {"changed, added and gone",
         json{{"projectNbr", "p1"},
              {"nodes", {node("main", "index.html", "main_v2.zip"), node("login", "login.html", ""),
                         node("news", "list.html", "news_v1.zip")}}},
         2, {"0:main", "1:news", "2:pay"}, 2},
        {"a digest that matches",
         json{{"projectNbr", "p1"},
              {"nodes", {node("main", "index.html", "main_v2.zip"), node("login", "login.html", "")}}},
         2, {"0:main", "2:pay"}, 1},
        {"a node with an entry page left out",
         json{{"projectNbr", "p1"}, {"nodes", {node("main", "index.html", "main_v2.zip")}}}, 4, {}, 0},
        {"no project", json{{"projectNbr", ""}, {"nodes", {node("main", "i.html", ""), node("login", "l.html", "")}}}, 4,
         {}, 0},
        {"a new project",
         json{{"projectNbr", "p2"}, {"nodes", {node("main", "index.html", "main_v2.zip"), node("login", "l.html", "news_v1.zip")}}},
         2, {"1:main", "1:login"}, 2},
        {"a new project with a node without archive",
         json{{"projectNbr", "p2"}, {"nodes", {node("main", "index.html", "main_v2.zip"), node("login", "l.html", "")}}},
         4, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        json data = *c.data;
        // The digest can only be known at run time, so the matching digest is added to the reply
        // here.
        if (std::string(c.label) == "a digest that matches") data["nodes"][0] = withDigest(data["nodes"][0], digest);
        server.setUpdateMatch(data);
        // Download requests are counted before the check so that each case's own downloads can be
        // measured.
        const size_t before = server.envelopes("update.package.down").size();
        // Each check starts from the idle state 0.
        KXSharedInstance::sharedIns().setUiUpdateState(0);
        EXPECT_EQ(check(), c.state);
        EXPECT_EQ(taskSummary(), c.tasks);
        EXPECT_EQ(server.envelopes("update.package.down").size() - before, static_cast<size_t>(c.downloads));
        // A prepared update leaves a pending project named by the reply, with its archive under
        // tmp/<project>. A failed or empty check leaves neither and an empty tmp folder.
        if (c.state == 2) {
            const std::optional<KXUiProjectModel> pending = KXUiProjectDao::uiProjectDao()->getNeedUpdateUiProject();
            ASSERT_TRUE(pending);
            EXPECT_EQ(pending->name, data["projectNbr"]);
            EXPECT_TRUE(fs::is_regular_file(documents() / "kxgame/tmp" / pending->name / "main_v2.zip"));
        } else {
            EXPECT_FALSE(KXUiProjectDao::uiProjectDao()->getNeedUpdateUiProject());
            EXPECT_TRUE(tmpIsEmpty());
        }
        // The next case starts from the installed project again.
        KXUpdateMatchController::resetProjcetAndUpdateTaskTable();
        fs::remove_all(documents() / "kxgame/tmp");
    }
    // Every check records its time, including those that found nothing. The installed project
    // stays "p1" throughout.
    EXPECT_TRUE(KXUserDefaultUtil::isObjectExistForKey(KXUiUpdateController::kLastCheckTimeKey));
    EXPECT_EQ(KXUiProjectDao::uiProjectDao()->getValidUiProject()->name, "p1");
}

TEST_F(UiUpdateCheckTest, NamesThatWouldLeaveTheirFoldersFailTheCheck) {
    const json good = {node("main", "index.html", "main_v2.zip"), node("login", "login.html", "")};
    struct Case {
        const char* label;
        std::string projectNbr;
        json nodes;
    };
    // These cases test a project name with ".." or a slash, a node named "..", an archive path and
    // an entry path that climb out, and a digest that is not hex.
    const Case cases[] = {
        {"project", "../p1", good},
        {"project with a slash", "a/b", good},
        {"node", "p1", {node("main", "index.html", "main_v2.zip"), node("login", "login.html", ""), node("..", "x", "")}},
        {"archive", "p1", {node("main", "index.html", "../../main_v2.zip"), node("login", "login.html", "")}},
        {"entry", "p1", {node("main", "../../../etc/passwd", "main_v2.zip"), node("login", "login.html", "")}},
        {"digest", "p1", {withDigest(node("main", "index.html", "main_v2.zip"), "xyz"),
                          node("login", "login.html", "")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        server.setUpdateMatch({{"projectNbr", c.projectNbr}, {"nodes", c.nodes}});
        EXPECT_EQ(check(), 4);
        // A single bad name rejects the whole reply, so no task is stored, not even for the good
        // nodes.
        EXPECT_TRUE(taskSummary().empty());
    }
    // No download was requested in any case, so the names are checked before anything is fetched.
    // The installed package also stays intact.
    EXPECT_TRUE(server.envelopes("update.package.down").empty());
    EXPECT_TRUE(KXUiInitController::checkIntegrity());
}

TEST_F(UiUpdateCheckTest, DownloadFaultsEndTheCheckCleanlyAndTheInstalledPackageStays) {
    server.setUpdateMatch({{"projectNbr", "p1"},
                           {"nodes", {node("news", "list.html", "news_v1.zip"), node("main", "index.html", "main_v2.zip"),
                                      node("login", "login.html", "")}}});
    // The entry is stored uncompressed, so its text appears verbatim in the zip bytes. Flipping
    // bit 0x20 of the first byte turns "s" into "S" but leaves the recorded CRC unchanged, so the
    // check fails on extraction.
    std::string crcBroken = testing_support::zipBytes({{.name = "a.txt", .data = "some stored text", .stored = true}});
    crcBroken[crcBroken.find("some stored text")] ^= 0x20;
    struct Case {
        const char* label;
        SdkReply second;  // the reply to the second download (the first succeeds)
    };
    // The second download fails or is hostile in each case except the last.
    const Case cases[] = {
        {"HTTP 500", SdkReply::httpError(500)},
        {"cut body", SdkReply::drop()},
        {"not a zip", SdkReply::raw("<html>sorry</html>")},
        {"unknown archive", SdkReply::httpError(404)},
        {"hostile archive", SdkReply::raw(testing_support::zipBytes({{.name = "../evil.html", .data = "x"}}))},
        {"symbolic link", SdkReply::raw(testing_support::zipBytes({{.name = "l", .data = "/", .unixMode = 0120777}}))},
        {"bad CRC", SdkReply::raw(crcBroken)},
        {"slow but in time", SdkReply::raw(archive).after(std::chrono::milliseconds(50))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The scripted replies are used in order: the first for "news", the second for "main".
        server.script("update.package.down", SdkReply::raw(archive));
        server.script("update.package.down", c.second);
        const bool succeeds = std::string(c.label) == "slow but in time";
        EXPECT_EQ(check(), succeeds ? 2 : 4);
        EXPECT_EQ(tmpIsEmpty(), !succeeds);
        EXPECT_EQ(taskSummary().empty(), !succeeds);
        // The installed project's state becomes 1 only when an update is prepared. After any fault
        // it stays 0.
        EXPECT_EQ(KXUiProjectDao::uiProjectDao()->getValidUiProject()->state, succeeds ? 1 : 0);
        // The archive entry "../evil.html" must not land in Documents.
        EXPECT_FALSE(fs::exists(documents() / "evil.html"));
        KXUpdateMatchController::resetProjcetAndUpdateTaskTable();
        fs::remove_all(documents() / "kxgame/tmp");
    }
    // A digest that does not match the archive.
    server.setUpdateMatch({{"projectNbr", "p1"},
                           {"nodes", {withDigest(node("main", "index.html", "main_v2.zip"), std::string(64, 'a')),
                                      node("login", "login.html", "")}}});
    EXPECT_EQ(check(), 4);
    EXPECT_TRUE(tmpIsEmpty());
    EXPECT_TRUE(KXUiInitController::checkIntegrity());
}

// Without the local key the download's request cannot be enciphered: it fails at once and
// nothing, not even an empty body, goes to the server.
TEST_F(UiUpdateCheckTest, ADownloadThatCannotBeEncipheredIsNeverSent) {
    // A null localKey removes the key from the settings for this test.
    useSettings({{"sdk", {{"cipher", {{"localKey", nullptr}}}}}});
    const size_t sent = server.envelopes().size();
    std::vector<bool> outcomes;
    // Collects each download notification's outcome. A notification counts as a success only when
    // it carries a non-null response that reports success.
    platform::ObserverToken answered = platform::NotificationCenter::defaultCenter().addObserver(
        KXUIPackageDownloadController::kNotificationName, [&](const platform::Notification& notification) {
            const KXResponseModelPtr* response = notification.objectAs<KXResponseModelPtr>();
            outcomes.push_back(response != nullptr && *response && (*response)->isSuccess());
        });
    auto controller = std::make_shared<KXUIPackageDownloadController>();
    controller->downloadFile("main_v2.zip", "p1");
    // The failure is announced during downloadFile itself, before the run loop turns.
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    // The loop runs for the whole 200 ms, because the predicate never holds, so any late send
    // would reach the server and be counted.
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(server.envelopes().size(), sent);
    EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(UiUpdateCheckTest, OneCheckAtATimeAndNoneDuringAnApply) {
    // States 1 and 3 each make the check return without a request.
    KXSharedInstance::sharedIns().setUiUpdateState(1);
    KXUpdateMatchController::shared()->updateMatchCheck();
    KXSharedInstance::sharedIns().setUiUpdateState(3);
    KXUpdateMatchController::shared()->updateMatchCheck();
    KXSharedInstance::sharedIns().setUiUpdateState(0);
    {
        // The lock is held only inside this scope, and while it is held the check sends nothing.
        const std::lock_guard apply(KXUiApplyLock::mutex());
        KXUpdateMatchController::shared()->updateMatchCheck();
    }
    EXPECT_TRUE(server.envelopes("update.match.check").empty());
    // Without an installed project there is nothing to ask about.
    KXUiInitController::reset();
    KXUpdateMatchController::shared()->updateMatchCheck();
    // With no installed project, the check ends at once in state 4 without asking the server.
    EXPECT_EQ(KXSharedInstance::sharedIns().uiUpdateState(), 4);
    EXPECT_TRUE(server.envelopes("update.match.check").empty());
}

TEST_F(UiUpdateCheckTest, TheRequestLayerStartsADueCheckAfterAReply) {
    // Once the hooks are installed, a reply to any request starts a check if one is due. Removing
    // the last-check time makes it due.
    KXUiUpdateController::installRequestHooks();
    KXUserDefaultUtil::removeObjectForKey(KXUiUpdateController::kLastCheckTimeKey);
    // A keepalive request is used only to produce a reply.
    auto keepalive = std::make_shared<KXBaseRequestController>();
    keepalive->postData(nullptr, "kxid.user.keepalive", server.url("/kxid"));
    ASSERT_TRUE(pumpUntil([this] { return !server.envelopes("update.match.check").empty(); }));
    const fixtures::SdkEnvelope sent = server.envelopes("update.match.check").front();
    EXPECT_EQ(sent.data["projectNbr"], "p1");
    // The check reports the installed project and all three of its nodes, each as nbr and ver.
    // "main" is at version 1.
    EXPECT_EQ(sent.data["nodes"].size(), 3u);
    EXPECT_EQ(sent.data["nodes"][0], (json{{"nbr", "main"}, {"ver", "1"}}));
}

}  // namespace
