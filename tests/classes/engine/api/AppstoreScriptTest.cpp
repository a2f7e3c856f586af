// A compiled script page buys through the native codes 901-911: the argument arrays, the
// results pushed back (booleans, ints, strings, the string table) and the whole purchase
// against the loopback verification server, with one verification retried by the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/engine/api/ScriptApi.h"
#include "classes/engine/vm/PageRunner.h"
#include "tests/classes/engine/api/PurchaseTestSupport.h"

namespace {

using namespace std::chrono_literals;
using purchase_testing::PurchaseFixture;
using purchase_testing::VerificationServer;

// The purchase bundle's PageMain is run through the machine, which is reset on both sides of each
// test with the script API registered anew.
class AppstoreScriptTest : public PurchaseFixture {
  protected:
    void SetUp() override {
        PageRunner::resetMachine();
        PageRunner::setBundleRoot(STAGE_BUNDLES_DIR "/purchase");
        registerScriptApi();
    }
    void TearDown() override { PageRunner::resetMachine(); }

    PageRunner* page() { return PageRunner::getPageRunner("scriptPages/PageMain"); }
    void call(const char* method) { page()->invokeMethod(0, method, "()V"); }
    // Whole printed lines are matched by requiring the trailing newline.
    bool printed(const std::string& line) {
        return console_.printed().find(line + "\n") != std::string::npos;
    }

    VerificationServer server_{store_};
};

TEST_F(AppstoreScriptTest, PageListsBuysAndRetriesThroughTheNativeCodes) {
    // The page takes its verification prefix from this setting.
    platform::ScopedSettings settings(nlohmann::json{{"appstore", {{"verifyUrlPrefix", server_.prefix()}}}});
    ASSERT_FALSE(page()->isEmpty());

    call("init");
    EXPECT_TRUE(printed("payments allowed"));
    EXPECT_TRUE(printed("products state -1"));
    ASSERT_TRUE(pumpUntil([] { return AppstoreAPI::getReqProductsState() != -1; }));

    call("products");
    EXPECT_TRUE(printed("products state 0"));
    EXPECT_TRUE(printed("product gold.100 | 100 金币 | $0.99 | A bag of gold"));
    EXPECT_TRUE(printed("products handed over once"));
    EXPECT_TRUE(console_.contains("返回无效的商品：gone\n"));

    // The first verification meets a server error; the page's frames send it again.
    server_.script(VerificationServer::Reply{503, "busy"});
    call("buy");
    // The printed lines show the page's refused buy ending at state 1 and its real buy still
    // running at -1 with an empty receipt.
    EXPECT_TRUE(printed("refused buy state 1"));
    EXPECT_TRUE(printed("buy state -1"));
    EXPECT_TRUE(printed("receipt []"));
    ASSERT_TRUE(pumpUntil([] { return !AppstoreAPI::waitingVerifications().empty(); }));
    EXPECT_EQ(unfinished(), 1u);

    // This first frame's check does not resend, because the 503 failure was stamped just now; the
    // server still counts one request.
    call("run");
    EXPECT_TRUE(printed("frame 1 buy state 1"));
    pumpPending();
    EXPECT_EQ(server_.count(), 1u);

    // 180 s later, the next frame's check sends the purchase again, and the retry finishes it.
    advance(180s);
    call("run");
    ASSERT_TRUE(pumpUntil([&] { return unfinished() == 0; }));
    ASSERT_EQ(server_.count(), 2u);
    auto got = server_.received().at(1);
    EXPECT_EQ(got.order, "20261214000000000000000000000042");
    EXPECT_EQ(got.identifier, "gold.100");
    EXPECT_EQ(got.receipt, purchase_testing::base64Of(store_->issuedReceipts().at(0)));
    EXPECT_TRUE(AppstoreAPI::waitingVerifications().empty());
    // There are two alerts: the full-width one from the refused buy and the plain one from the
    // failed verification.
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{"fail！", "fail!"}));
    EXPECT_FALSE(overlayShown());
}

}  // namespace
