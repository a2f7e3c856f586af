// Payment: the amount rules of the game's request, the payment information the pay page reads,
// the outcome the page reports to the game, and wallet payments through the configured wallet
// with their result flattened for the page.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/UrlOpener.h"
#include "platform/wallet/WalletClient.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXPayModel.h"
#include "sdk/core/KXResult.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/web/KXBrevPay.h"
#include "sdk/web/KXPagePlugins.h"
#include "sdk/web/KXPayService.h"
#include "tests/sdk/server/SdkServerTest.h"
#include "tests/sdk/web/PluginTestSupport.h"

namespace {

using nlohmann::json;
using sdktest::PluginPage;

// Registers the page plugins before making one, because the fixture's `pay` member is built in its
// initializer, which runs before SetUp registers them.
std::unique_ptr<platform::web::BridgePlugin> madePlugin(const char* className) {
    registerPagePlugins();
    return platform::web::BridgePluginClasses::make(className);
}

// In release, text must be a whole number from 0 to 9999 with an optional ".00" and no leading
// zero, and empty text counts as 0; debug also takes fractions. Numbers and other JSON types
// follow the table: for example 100.5 is accepted in release with amount 0, while -1 is refused in
// release and kept as -1 in debug.
TEST(PayAmount, TextAndNumbersInReleaseAndDebug) {
    // `amount` is checked only when the value is accepted.
    struct Case {
        json value;
        bool debug;
        bool accepted;
        float amount;
    };
    const Case cases[] = {
        {"100", false, true, 100},     {"100.00", false, true, 100}, {"100.5", false, false, 0},
        {"0", false, true, 0},         {"10000", false, false, 0},   {"word", false, false, 0},
        {"", false, true, 0},          {"0100", false, false, 0},    {"9999", false, true, 9999},
        {"-1", true, false, 0},        {"0.5", true, true, 0.5f},    {"100.5", true, true, 100.5f},
        {100, false, true, 100},       {100.5, false, true, 0},      {10000, false, true, 0},
        {-1, false, false, 0},         {-1, true, true, -1},         {0, false, true, 0},
        {true, false, true, 0},        {json::array(), false, true, 0},
    };
    for (const Case& c : cases) {
        // Preset to -99 so that an accepted value that leaves the amount unwritten is caught.
        float amount = -99;
        EXPECT_EQ(KXPayModel::amountOf(&c.value, c.debug, amount), c.accepted) << c.value << " debug " << c.debug;
        if (c.accepted) {
            EXPECT_EQ(amount, c.amount) << c.value << " debug " << c.debug;
        }
    }
    float amount = -99;
    // A missing value (null pointer) is accepted as 0.
    EXPECT_TRUE(KXPayModel::amountOf(nullptr, false, amount));
    EXPECT_EQ(amount, 0);
}

// Each addPaymentInfo call resets every field, so a later request keeps nothing from the one
// before it.
TEST(PayAmount, ARequestReplacesTheLastOneWhole) {
    KXPayModel model;
    ASSERT_TRUE(model.addPaymentInfo({{"payAmount", "6"},
                                      {"customInfo", "order-1"},
                                      {"allowContinuousPay", false},
                                      {"roleId", "r1"},
                                      {"roleName", "Knight"},
                                      {"grade", "12"}}));
    // paymentInfo adds the given sid and payWay 202, formats the amount with two decimals ("6"
    // gives "6.00"), puts customInfo under callbackInfo and roleName under the key `roldName`.
    EXPECT_EQ(model.paymentInfo("S1"), (json{{"sid", "S1"},
                                             {"payWay", 202},
                                             {"amount", "6.00"},
                                             {"allowContinuousPay", false},
                                             {"callbackInfo", "order-1"},
                                             {"roleId", "r1"},
                                             {"roldName", "Knight"},
                                             {"grade", "12"}}));
    // A refused amount still leaves payAmount at 0, not the earlier 6.
    EXPECT_FALSE(model.addPaymentInfo({{"payAmount", "100.5"}, {"roleId", "r2"}}));
    EXPECT_EQ(model.payAmount, 0);
    // A request without payAmount is accepted, and its unset fields return to their defaults:
    // continuous pay allowed and no callback info.
    ASSERT_TRUE(model.addPaymentInfo({{"roleId", "r3"}}));
    EXPECT_TRUE(model.allowContinuousPay);
    EXPECT_EQ(model.callbackInfo, "");
    EXPECT_EQ(model.roleId, "r3");
    EXPECT_EQ(model.description(),
              "callbackInfo = , roleId=r3, roleName=, grade=, allowContinuousPay=true, payAmount = 0.000000");
}

TEST(WalletResult, NestedResultsReachThePageFlat) {
    const std::string text =
        R"({"ResultStatus":"9000","memo":"","result":{"success":"true","order":{"no":"A1"}},"list":[1,2]})";
    EXPECT_EQ(KXPayService::pageResultOfWalletText(text),
              (json{{"resultStatus", "9000"}, {"memo", ""}, {"success", "true"}, {"no", "A1"}, {"list", {1, 2}},
                    {"rawResult", text}}));
    // Text that does not parse gives an empty object; valid JSON that is not an object gives only
    // rawResult.
    EXPECT_EQ(KXPayService::pageResultOfWalletText("not json"), json::object());
    EXPECT_EQ(KXPayService::pageResultOfWalletText("\"text\""), (json{{"rawResult", "\"text\""}}));
    // Passed through the envelope, the wallet's empty memo is dropped like any empty text.
    const json envelope = KXBaseService::h5JSONResultWithResponse(
        KXResponseModel(true, 1, "", KXPayService::pageResultOfWalletText(text)));
    EXPECT_FALSE(envelope["data"].contains("memo"));
}

// Fixture for the pay page: writes an Info.plist with the game's URL schemes into the bundle,
// records the pay notifications posted to the game, and catches opened addresses.
class PaymentTest : public sdktest::SdkServerTest {
  protected:
    void SetUp() override {
        SdkServerTest::SetUp();
        registerPagePlugins();
        // appUrlScheme is expected to give the first scheme listed here, "gamepay".
        std::ofstream(bundle.path() / "Info.plist")
            << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
            << R"(<key>CFBundleIdentifier</key><string>com.example.game</string>)"
            << R"(<key>CFBundleURLTypes</key><array><dict><key>CFBundleURLName</key><string>pay</string>)"
            << R"(<key>CFBundleURLSchemes</key><array><string>gamepay</string><string>other</string></array>)"
            << R"(</dict></array></dict></plist>)";
        // Listens for the pay-finished and pay-exit notifications; the tokens are held in
        // `observations` for the fixture's lifetime.
        observations.push_back(listen(kxg::kMsgPayFin));
        observations.push_back(listen(kxg::kMsgPayExit));
        platform::ui::UrlOpener::setHandler([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        platform::ui::UrlOpener::setHandler({});
        // The wallet's return handler is cleared along with the URL handler.
        platform::WalletClient::setReturnHandler({});
        SdkServerTest::TearDown();
    }
    // Records each notification's name with its KXResultPtr, or null when it carries none, as pay
    // exit does.
    platform::ObserverToken listen(const char* name) {
        return platform::NotificationCenter::defaultCenter().addObserver(name, [this, name](const platform::Notification& n) {
            const KXResultPtr* result = n.objectAs<KXResultPtr>();
            heard.emplace_back(name, result ? *result : nullptr);
        });
    }
    // Starts a wallet payment under the given callback id, pumps until that callback is answered,
    // and returns the first answer, or null if none came.
    json payThroughWallet(PluginPage& pay, const std::string& callbackId) {
        EXPECT_TRUE(pay.run(callbackId, "brevPay", {{"payInfo", "partner=\"1\"&out_trade_no=\"A1\""}}));
        EXPECT_TRUE(pumpUntil([&] { return !pay.delegate.to(callbackId).empty(); }));
        const auto sent = pay.delegate.to(callbackId);
        return sent.empty() ? json() : sent.front();
    }

    // Built in the member initializer, which is why madePlugin registers the plugins itself.
    PluginPage pay{madePlugin("KXPayService")};
    // Notifications in the order they were posted.
    std::vector<std::pair<std::string, KXResultPtr>> heard;
    std::vector<platform::ObserverToken> observations;
    std::vector<std::string> opened;
};

// The pay page reads the stored request for the current session, then its payment report and its
// exit reach the game as notifications, in that order.
TEST_F(PaymentTest, ThePayPageReadsTheRequestAndReportsToTheGame) {
    KXSharedInstance::sharedIns().setSid("S1");
    KXPayModel request;
    // A numeric amount of 6 still shows as "6.00"; the request's empty fields are absent from the
    // page's data.
    ASSERT_TRUE(request.addPaymentInfo({{"payAmount", 6}, {"roleName", "Knight"}}));
    KXSharedInstance::sharedIns().setPayModel(request);
    EXPECT_EQ(pay.answer("getPaymentInfo")["data"], (json{{"sid", "S1"},
                                                         {"payWay", 202},
                                                         {"amount", "6.00"},
                                                         {"allowContinuousPay", true},
                                                         {"roldName", "Knight"}}));

    const json report = {{"code", 1}, {"msg", "支付成功"}, {"orderId", "A1"}};
    EXPECT_EQ(pay.answer("payNotifyCp", report)["success"], true);
    EXPECT_EQ(pay.answer("exitSdk")["success"], true);
    // Exactly two notifications: the report's result, then exit with no result.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].first, kxg::kMsgPayFin);
    EXPECT_TRUE(heard[0].second->isSuccess());
    EXPECT_EQ(heard[0].second->message(), "支付成功");
    EXPECT_EQ(heard[0].second->data(), report);
    EXPECT_EQ(heard[1].first, kxg::kMsgPayExit);
    EXPECT_EQ(heard[1].second, nullptr);
}

// Each wallet outcome setting ends the payment with the result status listed beside it; the page
// is told success either way and reads the outcome from its data.
TEST_F(PaymentTest, TheConfiguredWalletEndsThePaymentAsItsSettingsSay) {
    EXPECT_EQ(KXBrevPay::appUrlScheme(), "gamepay");
    const std::pair<const char*, const char*> outcomes[] = {{"success", "9000"}, {"cancel", "6001"}, {"failure", "4000"}};
    int n = 0;
    for (const auto& [outcome, status] : outcomes) {
        useSettings({{"wallet", {{"outcome", outcome}}}});
        // ++n gives each payment its own callback id (pay1, pay2, pay3), so answers cannot mix.
        const json answer = payThroughWallet(pay, "pay" + std::to_string(++n));
        EXPECT_EQ(answer["success"], true) << outcome;
        EXPECT_EQ(answer["data"]["resultStatus"], status) << outcome;
        EXPECT_TRUE(answer["data"].contains("rawResult")) << outcome;
    }
    useSettings({{"wallet", {{"outcome", "success"}}}});
    // The wallet's `order` field holds the payInfo text unchanged.
    EXPECT_EQ(payThroughWallet(pay, "pay9")["data"]["order"], "partner=\"1\"&out_trade_no=\"A1\"");
    // brevPay without payInfo fails at once.
    EXPECT_EQ(pay.answer("brevPay"), (json{{"success", false}, {"code", -1}, {"msg", "操作失败"}}));
}

// With only a store address configured, brevPay shows an alert offering the store page; choosing
// the second button opens that address and the page stays unanswered.
TEST_F(PaymentTest, WithoutAWalletTheUserIsOfferedItsStorePageAndThePageWaits) {
    useSettings({{"wallet", {{"storeUrl", "https://store.example.com/wallet"}}}});
    ASSERT_TRUE(pay.run("pay1", "brevPay", {{"payInfo", "order"}}));
    // One run-loop turn shows the alert.
    platform::RunLoop::main().runOnce();
    auto& service = static_cast<KXPayService&>(*pay.plugin);
    ASSERT_TRUE(service.alertView());
    EXPECT_TRUE(service.alertView()->isVisible());
    EXPECT_EQ(service.alertView()->title(), "温馨提示");
    EXPECT_EQ(service.alertView()->message(), "当前设备未安装支付宝客户端");
    EXPECT_EQ(service.alertView()->buttonTitles(), (std::vector<std::string>{"取消", "下载安装"}));
    // Index 1 is the second title.
    EXPECT_TRUE(service.alertView()->click(1));
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example.com/wallet"});
    // No answer is sent: the page keeps waiting for the payment's end.
    EXPECT_TRUE(pay.delegate.answers.empty());
}

}  // namespace
