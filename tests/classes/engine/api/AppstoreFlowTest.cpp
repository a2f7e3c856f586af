// The purchase API end to end: the scripted store, the main run loop under a virtual clock,
// and a real verification server on loopback that checks what it receives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/DesktopUrlOpener.h"
#include "platform/ui/UrlOpener.h"
#include "tests/classes/engine/api/PurchaseTestSupport.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

using namespace std::chrono_literals;
using purchase_testing::base64Of;
using purchase_testing::kOrder;
using purchase_testing::PurchaseFixture;
using purchase_testing::VerificationServer;
using Reply = VerificationServer::Reply;

class AppstoreFlowTest : public PurchaseFixture {
  protected:
    void SetUp() override { AppstoreAPI::setAppId(str("123456").get()); }

    // Buys gold for kOrder and runs until the server's answer was used: the purchase is
    // finished, or waits to be verified again.
    void buyAndVerify(VerificationServer& server, size_t requestsBefore = 0) {
        buy(kOrder, "gold.100");
        // The condition needs both a request newer than requestsBefore and a settled transaction,
        // because the server may count a request before the API has used its reply; pumpPending
        // then drains the work still queued on the run loop, so the caller's alert and overlay
        // checks see the final state.
        ASSERT_TRUE(pumpUntil([&] {
            return server.count() > requestsBefore &&
                   (unfinished() == 0 || !AppstoreAPI::waitingVerifications().empty());
        }));
        pumpPending();
    }

    // Built with store_, which the base fixture has already constructed when this member
    // initialises, so the server can compare what it receives with what the store issued.
    VerificationServer server_{store_};
};

TEST_F(AppstoreFlowTest, ProductsAreListedOnceWithLocalPrices) {
    // Four slots, with slot 2 left null. Of the three ids named, the scripted store knows gold.100
    // and sword, so gone is reported on the console and the null slot is skipped.
    Ref<NSBaseArray> ids = NSBaseArray::initWithInfo(NSBaseArray::String, 4);
    ids->setStringValue(0, str("gold.100").get());
    ids->setStringValue(1, str("gone").get());
    ids->setStringValue(3, str("sword").get());  // entry 2 stays null and names nothing

    AppstoreAPI::reqProductsList(ids.get());
    // -1 means the request is in flight. pumpUntil lets the main loop deliver the store's answer,
    // and 0 then means it was answered.
    EXPECT_EQ(AppstoreAPI::getReqProductsState(), -1);
    ASSERT_TRUE(pumpUntil([] { return AppstoreAPI::getReqProductsState() != -1; }));
    EXPECT_EQ(AppstoreAPI::getReqProductsState(), 0);
    EXPECT_TRUE(console_.contains("返回无效的商品：gone\n"));

    Ref<NSBaseArray> table = AppstoreAPI::getProductsList();
    ASSERT_TRUE(table);
    // Only the two valid ids come back, in the order asked. Each row holds id, title, price in the
    // store's locale, and description.
    ASSERT_EQ(table->getLength(), 2);
    const std::vector<std::vector<std::string>> expected = {
        {"gold.100", "100 金币", "$0.99", "A bag of gold"},
        {"sword", "Sword", "¥6.00", "Sharp"},
    };
    for (int32_t row = 0; row < 2; ++row) {
        NSBaseArray* fields = table->getArrayValue(row);
        ASSERT_NE(fields, nullptr);
        ASSERT_EQ(fields->getLength(), 4);
        for (int32_t field = 0; field < 4; ++field) {
            ASSERT_NE(fields->getStringValue(field), nullptr);
            EXPECT_EQ(fields->getStringValue(field)->utf8(), expected[row][field]) << row << "," << field;
        }
    }
    // getProductsList gives the table away, so a second call gets null until another request fills
    // it.
    EXPECT_FALSE(AppstoreAPI::getProductsList()) << "the table is handed over once";
}

// An answer that holds only invalid ids still counts as answered (state 0), but it yields no table
// and shows no alert.
TEST_F(AppstoreFlowTest, ProductsAnswerWithNothingValidGivesNoTable) {
    Ref<NSBaseArray> ids = NSBaseArray::initWithInfo(NSBaseArray::String, 1);
    ids->setStringValue(0, str("gone").get());
    AppstoreAPI::reqProductsList(ids.get());
    ASSERT_TRUE(pumpUntil([] { return AppstoreAPI::getReqProductsState() != -1; }));
    EXPECT_EQ(AppstoreAPI::getReqProductsState(), 0);
    EXPECT_FALSE(AppstoreAPI::getProductsList());
    EXPECT_TRUE(alertTitles().empty());
}

TEST_F(AppstoreFlowTest, ProductsFailureSetsStateOneAndAlerts) {
    // The scripted store fails the request, so the state becomes 1 and an alert is shown. Its
    // title uses a full-width exclamation mark, unlike the plain "fail!" of verification failures
    // further down.
    store_->setProductsRequestError(platform::StoreError{0, "no network"});
    Ref<NSBaseArray> ids = NSBaseArray::initWithInfo(NSBaseArray::String, 1);
    ids->setStringValue(0, str("gold.100").get());
    AppstoreAPI::reqProductsList(ids.get());
    ASSERT_TRUE(pumpUntil([] { return AppstoreAPI::getReqProductsState() != -1; }));
    EXPECT_EQ(AppstoreAPI::getReqProductsState(), 1);
    EXPECT_FALSE(AppstoreAPI::getProductsList());
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"fail！"});
    EXPECT_TRUE(console_.contains("请求商品列表失败： no network:"));
}

TEST_F(AppstoreFlowTest, PurchaseIsVerifiedWithTheReceiptIntactThenFinished) {
    initStore(server_.prefix());
    // buy shows the overlay and leaves getBuyState at -1 until a verdict ends the purchase.
    buy(kOrder, "gold.100");
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(AppstoreAPI::getBuyState(), -1);
    // The test waits for exactly one request and for the store's queue to hold no unfinished
    // transaction.
    ASSERT_TRUE(pumpUntil([&] { return server_.count() == 1 && unfinished() == 0; }));
    pumpPending();

    auto receipts = store_->issuedReceipts();
    ASSERT_EQ(receipts.size(), 1u);
    // This is the issued receipt as Base64. The fixture makes sure it holds both '+' and '/', so
    // the comparison below proves both survive the query string.
    const std::string receipt = base64Of(receipts[0]);
    ASSERT_NE(receipt.find('+'), std::string::npos) << "the fixture's receipt must hold a '+'";
    ASSERT_NE(receipt.find('/'), std::string::npos) << "the fixture's receipt must hold a '/'";

    auto got = server_.received().at(0);
    EXPECT_EQ(got.order, kOrder);
    EXPECT_EQ(got.identifier, "gold.100");
    EXPECT_EQ(got.receipt, receipt) << "a '+' read as a space would spoil the receipt";
    // rfind(..., 0) == 0 means the target starts with the prefix's path and query, so game=t is
    // kept and order follows it.
    EXPECT_EQ(got.target.rfind("/verify?game=t&order=", 0), 0u) << "the prefix is kept as given";
    // No raw '+' may appear in the target: the receipt must reach the server percent-encoded.
    EXPECT_EQ(got.target.find('+'), std::string::npos);

    EXPECT_EQ(alertTitles(), std::vector<std::string>{"success!"});
    EXPECT_EQ(unfinished(), 0u);
    EXPECT_TRUE(AppstoreAPI::waitingVerifications().empty());
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(AppstoreAPI::getBuyState(), 1);
    EXPECT_TRUE(console_.contains("appstore购买成功！"));
    EXPECT_TRUE(console_.contains("请求购买：gold.100  ,  " + kOrder));
    // No console line may contain the receipt text or the receipt= part of the address.
    for (const std::string& line : console_.lines()) {
        EXPECT_EQ(line.find(receipt), std::string::npos) << "receipt logged: " << line;
        EXPECT_EQ(line.find("receipt="), std::string::npos) << "address logged: " << line;
    }
}

TEST_F(AppstoreFlowTest, ServerVerdictsFinishTheTransaction) {
    struct Case {
        std::string reply;
        std::vector<std::string> alerts;
    };
    // Replies are backquote-separated fields. A negative leading number is a refusal whose second
    // field, if any, is the alert title, while -3 alone shows nothing. Empty text, 0, text with no
    // number and the empty-field form all count as success. The case " -2`spaced" shows that
    // leading whitespace is skipped before the number.
    const std::vector<Case> cases = {
        {"-1`订单已使用", {"订单已使用"}},
        {"-3", {}},
        {"", {"success!"}},
        {"0`ok", {"success!"}},
        {"``1``", {"success!"}},
        {"not a number`x", {"success!"}},
        {" -2`spaced", {"spaced"}},
    };
    initStore(server_.prefix());
    // The server's count is carried from case to case, so each buyAndVerify waits for a request
    // newer than the previous case's.
    size_t requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("reply [" + c.reply + "]");
        // A fresh alert host for each case lets alertTitles() see only this case's alerts.
        std::shared_ptr<platform::ui::HeadlessAlertHost> alerts =
            std::make_shared<platform::ui::HeadlessAlertHost>();
        alerts_ = alerts;
        platform::ui::Application::shared().setAlertHost(alerts);
        server_.script(Reply{200, c.reply});
        buyAndVerify(server_, requests);
        requests = server_.count();
        EXPECT_EQ(alertTitles(), c.alerts);
        EXPECT_EQ(unfinished(), 0u);
        EXPECT_TRUE(AppstoreAPI::waitingVerifications().empty());
        EXPECT_FALSE(overlayShown());
    }
}

TEST_F(AppstoreFlowTest, ServerErrorStatusIsRetriedNotTakenAsAVerdict) {
    initStore(server_.prefix());
    // The 500 body would read as success, but an error status is not taken as a verdict. The
    // purchase stays unfinished and waits, stamped with the virtual wall clock.
    server_.script(Reply{500, "0`internal error page"});
    buyAndVerify(server_);
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"fail!"});
    EXPECT_EQ(unfinished(), 1u) << "a 500 must not finish the purchase";
    auto waiting = AppstoreAPI::waitingVerifications();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].lastAttemptMs, clock_.wallMillis());
    EXPECT_FALSE(overlayShown());

    // After 180 s of virtual time, the check sends the waiting purchase again, and the reply to
    // that second request finishes it.
    advance(180s);
    AppstoreAPI::checkVerifyTranstations();
    ASSERT_TRUE(pumpUntil([&] { return unfinished() == 0; }));
    EXPECT_EQ(server_.count(), 2u);
    EXPECT_TRUE(AppstoreAPI::waitingVerifications().empty());
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"fail!"}) << "a retry of an old purchase shows nothing";
}

TEST_F(AppstoreFlowTest, VerificationThatTimesOutWaits) {
    // The limit is 1 s and the server holds its reply for 5000 ms, so the request times out. The
    // purchase waits for a retry instead of being finished.
    platform::ScopedSettings settings(nlohmann::json{{"appstore", {{"verifyTimeoutSeconds", 1}}}});
    initStore(server_.prefix());
    server_.script(Reply{200, "0`too late", std::chrono::milliseconds(5000)});
    buy(kOrder, "gold.100");
    ASSERT_TRUE(pumpUntil([] { return !AppstoreAPI::waitingVerifications().empty(); }));
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"fail!"});
    EXPECT_TRUE(console_.contains("timed out"));
    EXPECT_EQ(unfinished(), 1u);
}

TEST_F(AppstoreFlowTest, UnreachableServerIsRetriedOnlyAfter180Seconds) {
    // Nothing listens on this port, so the verification request fails to connect.
    initStore("http://127.0.0.1:" + std::to_string(fixtures::unusedLoopbackPort()) + "/verify?game=t");
    buy(kOrder, "gold.100");
    ASSERT_TRUE(pumpUntil([&] { return !AppstoreAPI::waitingVerifications().empty(); }));
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"fail!"});
    EXPECT_TRUE(console_.contains("requestFailed"));
    EXPECT_EQ(unfinished(), 1u);
    EXPECT_FALSE(overlayShown());
    // The retry interval is counted from this stamp.
    const int64_t failedAt = AppstoreAPI::waitingVerifications()[0].lastAttemptMs;

    // The server is back; a second initStore must not register a second observer.
    initStore(server_.prefix());
    EXPECT_EQ(queue_->observerCount(), 1u);

    // This steps to exactly 179 s after the failure. For example, with failedAt 1000 and the wall
    // clock at 1500, the step is 1000 + 179000 - 1500 = 178500 ms, one second short of the
    // interval.
    advance(std::chrono::milliseconds(failedAt + 179000 - clock_.wallMillis()));
    AppstoreAPI::checkVerifyTranstations();
    pumpPending();
    EXPECT_EQ(server_.count(), 0u) << "sent again before 180 s";

    // The extra second reaches the full 180 s, so the next check may send.
    advance(1s);
    AppstoreAPI::checkVerifyTranstations();
    AppstoreAPI::checkVerifyTranstations();  // the first one just marked it: sent once
    ASSERT_TRUE(pumpUntil([&] { return unfinished() == 0; }));
    pumpPending();
    EXPECT_EQ(server_.count(), 1u);
    EXPECT_TRUE(AppstoreAPI::waitingVerifications().empty());
}

TEST_F(AppstoreFlowTest, WrongOrdersAndProductsAreRefused) {
    struct Case {
        const char* name;
        std::optional<std::string> order;
        std::optional<std::string> product;
    };
    // kOrder has 32 characters; dropping one gives 31 and appending one gives 33, so only 32
    // passes the length check. The markup case is exactly 32 characters long (25 + "<body>" + 1),
    // so the markup check alone refuses it.
    const std::vector<Case> cases = {
        {"null order", std::nullopt, "gold.100"},
        {"empty order", "", "gold.100"},
        {"31 characters", kOrder.substr(1), "gold.100"},
        {"33 characters", kOrder + "1", "gold.100"},
        {"<body> inside", "2026121400000000000000000<body>1", "gold.100"},
        {"null product", kOrder, std::nullopt},
        {"empty product", kOrder, ""},
    };
    initStore(server_.prefix());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto alerts = std::make_shared<platform::ui::HeadlessAlertHost>();
        alerts_ = alerts;
        platform::ui::Application::shared().setAlertHost(alerts);
        // Refusal happens inside reqBuy itself: the alert is shown and the buy state is 1 at once,
        // with no overlay and nothing sent to the store.
        AppstoreAPI::reqBuy(c.order ? str(*c.order).get() : nullptr,
                            c.product ? str(*c.product).get() : nullptr);
        EXPECT_EQ(alertTitles(), std::vector<std::string>{"fail！"});
        EXPECT_EQ(AppstoreAPI::getBuyState(), 1);
        EXPECT_FALSE(overlayShown());
        pumpPending();
        EXPECT_EQ(unfinished(), 0u) << "no payment may reach the store";
    }
    EXPECT_EQ(server_.count(), 0u);
    EXPECT_TRUE(console_.contains("订单号错误！"));
}

TEST_F(AppstoreFlowTest, OrderIdCannotRewriteTheQuery) {
    // This id is 32 characters of query metacharacters. The server must see all of it as the one
    // order parameter (orderCount 1), so each character has to be encoded.
    const std::string order = "a&order=b#c?d%e f+g/h=i;j,k&aaaa";
    ASSERT_EQ(order.size(), 32u);
    initStore(server_.prefix());
    buy(order, "sword");
    ASSERT_TRUE(pumpUntil([&] { return server_.count() == 1 && unfinished() == 0; }));
    auto got = server_.received().at(0);
    EXPECT_EQ(got.order, order);
    EXPECT_EQ(got.orderCount, 1u);
    EXPECT_EQ(got.identifier, "sword");
}

TEST_F(AppstoreFlowTest, CancelledAndFailedPurchases) {
    struct Case {
        const char* name;
        platform::PurchaseOutcome outcome;
        const char* error;  // the store's message for a failed purchase
        std::vector<std::string> alerts;
        const char* logged;
    };
    // A cancel logs but shows no alert, while a failure also shows the full-width "fail！". Neither
    // outcome reaches the verification server.
    const Case cases[] = {
        {"cancelled", platform::PurchaseOutcome::cancelled, "", {}, "交易取消！"},
        {"failed", platform::PurchaseOutcome::failed, "declined", {"fail！"}, "购买失败！"},
    };
    initStore(server_.prefix());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto alerts = std::make_shared<platform::ui::HeadlessAlertHost>();
        alerts_ = alerts;
        platform::ui::Application::shared().setAlertHost(alerts);
        // The script tells the scripted store how to end the next gold.100 purchase.
        platform::PurchaseScript script;
        script.outcome = c.outcome;
        script.error.message = c.error;
        store_->setPurchaseScript("gold.100", script);
        buy(kOrder, "gold.100");
        EXPECT_TRUE(overlayShown());
        ASSERT_TRUE(pumpUntil([] { return AppstoreAPI::getBuyState() == 1; }));
        pumpPending();
        EXPECT_EQ(alertTitles(), c.alerts);
        EXPECT_TRUE(console_.contains(c.logged));
        EXPECT_FALSE(overlayShown());
        EXPECT_EQ(unfinished(), 0u);
    }
    EXPECT_EQ(server_.count(), 0u);
}

TEST_F(AppstoreFlowTest, PurchasesBeforeAPrefixWaitThenGoAtTheFirstCheck) {
    // With no prefix, the purchase completes at the store but waits unverified with lastAttemptMs
    // 0. Since 0 lies far behind the clock, the first check after a prefix is set sends it at
    // once.
    AppstoreAPI::initStore(nullptr);
    buy(kOrder, "gold.100");
    ASSERT_TRUE(pumpUntil([] { return !AppstoreAPI::waitingVerifications().empty(); }));
    EXPECT_EQ(AppstoreAPI::waitingVerifications()[0].lastAttemptMs, 0);
    AppstoreAPI::checkVerifyTranstations();  // no prefix: nothing to send to
    pumpPending();
    EXPECT_EQ(server_.count(), 0u);
    EXPECT_EQ(unfinished(), 1u);

    initStore(server_.prefix());
    // Setting the prefix by a second initStore keeps a single observer on the queue.
    EXPECT_EQ(queue_->observerCount(), 1u);
    AppstoreAPI::checkVerifyTranstations();
    ASSERT_TRUE(pumpUntil([&] { return unfinished() == 0; }));
    EXPECT_EQ(server_.count(), 1u);
    EXPECT_TRUE(AppstoreAPI::waitingVerifications().empty());
}

TEST_F(AppstoreFlowTest, RestartDeliversTheUnfinishedPurchaseAgain) {
    initStore("http://127.0.0.1:" + std::to_string(fixtures::unusedLoopbackPort()) + "/verify?game=t");
    buy(kOrder, "gold.100");
    ASSERT_TRUE(pumpUntil([] { return !AppstoreAPI::waitingVerifications().empty(); }));
    ASSERT_EQ(unfinished(), 1u);

    // The game starts again: fresh API state, a new queue over the same file.
    AppstoreAPI::resetState();
    // Work queued by the previous run is dropped, so none of it reaches the fresh API state.
    platform::RunLoop::main().discardAll();
    restartQueue();
    ASSERT_EQ(unfinished(), 1u);
    auto alerts = std::make_shared<platform::ui::HeadlessAlertHost>();
    alerts_ = alerts;
    platform::ui::Application::shared().setAlertHost(alerts);

    AppstoreAPI::setAppId(str("123456").get());
    initStore(server_.prefix());
    // A new purchase is under way when the old one comes back: it must not end it.
    store_->setPurchaseScript("sword", {platform::PurchaseOutcome::noAnswer, {}, 0});
    const std::string second = "20261214000000000000000000000002";
    buy(second, "sword");
    // Once the old transaction is verified and finished, only the new sword transaction remains in
    // the queue.
    ASSERT_TRUE(pumpUntil([&] { return server_.count() == 1 && queue_->transactions().size() == 1; }));
    pumpPending();
    auto got = server_.received().at(0);
    EXPECT_EQ(got.order, kOrder);
    EXPECT_EQ(got.receipt, base64Of(store_->issuedReceipts().at(0)));
    EXPECT_EQ(queue_->transactions().at(0)->payment().productIdentifier, "sword");
    EXPECT_TRUE(alertTitles().empty()) << "an old purchase's verdict is not shown";
    EXPECT_EQ(AppstoreAPI::getBuyState(), -1) << "the new purchase is still running";
    EXPECT_TRUE(overlayShown());
}

TEST_F(AppstoreFlowTest, RestoredPurchasesAreFinishedWithoutEndingTheOneUnderWay) {
    initStore(server_.prefix());
    // This is a past sword purchase that the store hands back on restore. gold.100 gets noAnswer,
    // so it stays under way throughout.
    store_->addPastPurchase({"old-1", "sword", 1, 1'600'000'000'000});
    store_->setPurchaseScript("gold.100", {platform::PurchaseOutcome::noAnswer, {}, 0});
    buy(kOrder, "gold.100");
    // The restored transaction is finished without a verification request, and the purchase under
    // way keeps its state, overlay and silence.
    queue_->restoreCompletedTransactions();
    ASSERT_TRUE(pumpUntil([&] { return console_.contains("恢复交易！"); }));
    pumpPending();
    ASSERT_EQ(unfinished(), 1u) << "the restored transaction is finished, the purchase still runs";
    EXPECT_EQ(queue_->transactions().at(0)->payment().productIdentifier, "gold.100");
    EXPECT_EQ(AppstoreAPI::getBuyState(), -1);
    EXPECT_TRUE(overlayShown());
    EXPECT_TRUE(alertTitles().empty());
    EXPECT_EQ(server_.count(), 0u) << "restores are not verified";
}

TEST_F(AppstoreFlowTest, BuyStateEndsAfter180SecondsWithoutAnAnswer) {
    initStore(server_.prefix());
    store_->setPurchaseScript("gold.100", {platform::PurchaseOutcome::noAnswer, {}, 0});
    buy(kOrder, "gold.100");
    pumpPending();
    EXPECT_TRUE(overlayShown());
    // At 179999 ms the purchase is still under way. One more millisecond reaches 180000 ms and the
    // API gives up: state 1 and the overlay hidden, with no pump in between, so advancing the
    // clock alone drives this timeout.
    advance(179999ms);
    EXPECT_EQ(AppstoreAPI::getBuyState(), -1);
    EXPECT_TRUE(overlayShown());
    advance(1ms);
    EXPECT_EQ(AppstoreAPI::getBuyState(), 1);
    EXPECT_FALSE(overlayShown());
}

TEST_F(AppstoreFlowTest, InitStoreWithoutAnAppIdAlertsAndTakesTheDefault) {
    // defaultAppId is used when no id was set, and reviewHost names the host of the review page.
    platform::ScopedSettings settings(
        nlohmann::json{{"appstore", {{"defaultAppId", "987"}, {"reviewHost", "store.example"}}}});
    std::vector<std::string> opened;
    platform::ui::UrlOpener::setHandler([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    AppstoreAPI::setAppId(nullptr);
    initStore(server_.prefix());
    // A missing app id shows this alert when the store starts, but the default id still lets
    // toAssess build an address.
    EXPECT_EQ(alertTitles(),
              std::vector<std::string>{
                  "初始化appstore失败，请游戏启动时调用[AppstoreAPI setCurAppId]设置当前应用id"});
    AppstoreAPI::toAssess();
    // The id is percent-encoded into the address: "12 3&x" becomes 12%203%26x.
    AppstoreAPI::setAppId(str("12 3&x").get());
    AppstoreAPI::toAssess();
    platform::ui::UrlOpener::setHandler({});
    const std::string page =
        "https://store.example/WebObjects/MZStore.woa/wa/"
        "viewContentsUserReviews?type=Purple+Software&id=";
    EXPECT_EQ(opened, (std::vector<std::string>{page + "987", page + "12%203%26x"}));

    // Now that an id is set, a second init adds no alert and no second observer.
    initStore(server_.prefix());
    EXPECT_EQ(alerts_->shownAlerts().size(), 1u) << "the app id is set now";
    EXPECT_EQ(queue_->observerCount(), 1u);
}

TEST_F(AppstoreFlowTest, ReviewPageNeedsAHostSetting) {
    // With no appstore.reviewHost setting, toAssess opens nothing and logs the setting's name.
    bool opened = false;
    platform::ui::UrlOpener::setHandler([&](const std::string&) { return opened = true; });
    AppstoreAPI::toAssess();
    platform::ui::UrlOpener::setHandler({});
    EXPECT_FALSE(opened);
    EXPECT_TRUE(console_.contains("appstore.reviewHost"));
}

// The review page opens through the opener stage installs in a window: the desktop's
// "xdg-open" (here a stand-in first on PATH that writes down its argument) is handed the
// page's https address on the review host.
TEST_F(AppstoreFlowTest, ReviewPageOpensOverHttpsThroughTheDesktopOpener) {
    // A temporary directory is put first on PATH, holding a shell script named xdg-open.
    testing_support::TempDir bin;
    const std::filesystem::path opened = bin / "opened";
    {
        std::ofstream script(bin / "xdg-open");
        // The script writes its first argument to a .part file and then renames it, so the test
        // never reads a half-written address.
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".part' && mv '"
               << opened.string() << ".part' '" << opened.string() << "'\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // PATH is restored right after toAssess, once the opener has been handed the address.
    setenv("PATH", (bin.path().string() + ":" + path).c_str(), 1);
    platform::ScopedSettings settings(nlohmann::json{{"appstore", {{"reviewHost", "apps.example.com"}}}});
    platform::ui::DesktopUrlOpener::install();
    AppstoreAPI::toAssess();
    platform::ui::UrlOpener::setHandler({});
    setenv("PATH", path.c_str(), 1);
    // The opener's process may finish later, so this polls up to 500 × 20 ms = 10 s for the file.
    for (int i = 0; i < 500 && !std::filesystem::exists(opened); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(opened);
    const std::string address((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(address,
              "https://apps.example.com/WebObjects/MZStore.woa/wa/"
              "viewContentsUserReviews?type=Purple+Software&id=123456");
}

TEST_F(AppstoreFlowTest, SettingsNameTheVerificationServer) {
    // The verifyUrlPrefix setting takes the place of the prefix passed to initStore. The .invalid
    // host is never contacted, and the one request lands at server_.
    platform::ScopedSettings settings(nlohmann::json{{"appstore", {{"verifyUrlPrefix", server_.prefix()}}}});
    initStore("https://verify.invalid/check?game=t");
    buyAndVerify(server_);
    EXPECT_EQ(server_.count(), 1u);
    EXPECT_EQ(unfinished(), 0u);
}

TEST_F(AppstoreFlowTest, CanMakePaymentsFollowsTheStore) {
    // The answer follows the store on each call, so setCanMakePayments(false) shows at once.
    EXPECT_TRUE(AppstoreAPI::isCanMakePayments());
    store_->setCanMakePayments(false);
    EXPECT_FALSE(AppstoreAPI::isCanMakePayments());
}

}  // namespace
