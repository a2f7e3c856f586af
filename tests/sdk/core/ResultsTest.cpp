// Results for the game and for SDK steps: server replies read into responses, results that
// follow their code, copies between the two, and accounts whose descriptions hide passwords.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/core/KXResponseModel.h"
#include "sdk/core/KXResult.h"
#include "sdk/core/KXUserModel.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using nlohmann::json;

// Holds one server reply and what the response built from it should report.
struct ReplyCase {
    const char* reply;
    bool isSuccess;
    int32_t code;
    const char* message;
    const char* data;
};

TEST(ResponseModelTest, ReadsServerReplies) {
    // Code 1 means success and other codes mean failure. A code given as the string "1" is read as
    // the number 1. A missing or non-object "state" gives code 0 and an empty message. A missing
    // "data" reads as null.
    const ReplyCase cases[] = {
        {R"({"state":{"code":1,"msg":"ok"},"data":{"sid":"S1"}})", true, 1, "ok", R"({"sid":"S1"})"},
        {R"({"state":{"code":0,"msg":"zero"}})", false, 0, "zero", "null"},
        {R"({"state":{"code":101,"msg":"密码错误"},"data":[1,2]})", false, 101, "密码错误", "[1,2]"},
        {R"({"data":"text"})", false, 0, "", R"("text")"},
        {R"({"state":{"code":"1","msg":"text code"}})", true, 1, "text code", "null"},
        {R"({"state":"broken","data":null})", false, 0, "", "null"},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.reply);
        const json reply = json::parse(c.reply);
        // Takes a pointer to the parsed reply. A null pointer, or a value that is not an object,
        // gives an empty result.
        const KXResponseModelPtr response = KXResponseModel::responseWithServerDictionary(&reply);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->isSuccess(), c.isSuccess);
        EXPECT_EQ(response->statusCode(), c.code);
        EXPECT_EQ(response->message(), c.message);
        EXPECT_EQ(response->data(), json::parse(c.data));
    }
    EXPECT_FALSE(KXResponseModel::responseWithServerDictionary(nullptr));
    const json notADictionary = json::array();
    EXPECT_FALSE(KXResponseModel::responseWithServerDictionary(&notADictionary));
}

TEST(ResponseModelTest, FixedResponsesCarryTheirTexts) {
    const struct {
        KXResponseModelPtr response;
        bool isSuccess;
        int32_t code;
        const char* message;
    } cases[] = {
        {KXResponseModel::succResponse(), true, 1, "操作成功"},
        {KXResponseModel::failDefaultResponse(), false, -1, "操作失败"},
        {KXResponseModel::failNetWorkResponse(), false, -1, "网络繁忙，请稍候重试"},
        {KXResponseModel::failReloginResponse(), false, -1, "用户登录状态已失效，请重新登录"},
        {KXResponseModel::failSendSmsResponse(), false, -1, "发送失败，请用手机编写短信发送"},
        {KXResponseModel::failResponseWithMessage("x"), false, -1, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.response->isSuccess(), c.isSuccess);
        EXPECT_EQ(c.response->statusCode(), c.code);
        EXPECT_EQ(c.response->message(), c.message);
        EXPECT_TRUE(c.response->data().is_null());
    }
}

TEST(ResultTest, SuccessFollowsTheCodeWhateverTheResponseSays) {
    // The response claims success but carries code 5.
    KXResponseModel saysSuccess(true, 5, "odd", json{{"k", 1}});
    const KXResultPtr result = KXResult::resultWithResponse(&saysSuccess);
    ASSERT_TRUE(result);
    // The result ignores the response's success flag and goes by the code, so code 5 is a failure.
    // Of the codes tried here, only 1 counts as success.
    EXPECT_FALSE(result->isSuccess());
    EXPECT_EQ(result->statusCode(), 5);
    EXPECT_EQ(result->data(), (json{{"k", 1}}));

    // resultWithIsSuccess maps true to code 1 and false to code -1.
    EXPECT_TRUE(KXResult::resultWithIsSuccess(true, "")->isSuccess());
    EXPECT_EQ(KXResult::resultWithIsSuccess(true, "")->statusCode(), 1);
    EXPECT_EQ(KXResult::resultWithIsSuccess(false, "no")->statusCode(), -1);
    EXPECT_TRUE(KXResult(1, "m").isSuccess());
    EXPECT_FALSE(KXResult(11, "m").isSuccess());

    EXPECT_FALSE(KXResult::resultWithResponse(nullptr));
    EXPECT_FALSE(KXResponseModel::responseWithKXResult(nullptr));
}

TEST(ResultTest, ResultsAndResponsesCopyOneToOne) {
    // The third argument becomes the data: "S9" here.
    const KXResultPtr result = KXResult::resultWithIsSuccess(true, "done", "S9");
    const KXResponseModelPtr response = KXResponseModel::responseWithKXResult(result);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->isSuccess());
    EXPECT_EQ(response->statusCode(), 1);
    EXPECT_EQ(response->message(), "done");
    EXPECT_EQ(response->data(), "S9");
    // initWithServerResponse makes an independent copy. Changing the source's message afterwards
    // leaves the copy at "done".
    const KXResponseModelPtr copy = KXResponseModel::initWithServerResponse(*response);
    response->setMessage("changed");
    EXPECT_EQ(copy->message(), "done");
}

TEST(ResponseModelTest, DescriptionMasksSecretsInItsData) {
    // Secrets sit both at the top level ("sid") and one level down ("newPassword").
    KXResponseModel response(true, 1, "ok", json{{"sid", "S-secret"}, {"user", {{"newPassword", "p-secret"}}}});
    const std::string text = response.description();
    // rfind at position 0 tests for a prefix: the description starts with isSuccess, then
    // statusCode, then data, and the message comes after the data.
    EXPECT_EQ(text.rfind("KXResponseModel: isSuccess=1,statusCode=1,data=", 0), 0u) << text;
    // Neither secret value appears anywhere in the text.
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_NE(text.find(",message=ok"), std::string::npos) << text;
}

class UserModelTest : public sdktest::SdkTest {};

TEST_F(UserModelTest, ANewAccountStartsWithEmptyTextsAndTheCurrentTime) {
    // The clock reads 1'600'000'000'500 ms. The account's lastLoginTime is in whole seconds,
    // 1'600'000'000, with the 500 ms dropped.
    clock.setWallMillis(1'600'000'000'500);
    const KXUserModel user("alice", "pw");
    // With no type given, a new account is a platform account, which is the type read elsewhere as
    // 2.
    EXPECT_EQ(user.accountType, KXUserModel::kPlatformAccount);
    EXPECT_EQ(user.kxid, "");
    EXPECT_EQ(user.bindedAccount, "");
    EXPECT_EQ(user.nickname, "");
    // The captcha is an unset optional, not an empty string.
    EXPECT_FALSE(user.captcha.has_value());
    EXPECT_TRUE(user.isAutoLogin);
    EXPECT_EQ(user.bindedAccountType, 0);
    EXPECT_EQ(user.lastLoginTime, 1'600'000'000);
    EXPECT_FALSE(user.isPasswordChanged);
    EXPECT_FALSE(user.isRandomPassword);
    EXPECT_EQ(user.loginCount, 0);
    EXPECT_EQ(KXUserModel("g", "pw", KXUserModel::kGameAccount).accountType, 1);
}

TEST_F(UserModelTest, DescriptionNeverShowsThePassword) {
    KXUserModel user("bob", "hunter2", 1);
    user.kxid = "77";
    // The password always shows as six asterisks, whatever its length ("hunter2" has seven
    // characters).
    EXPECT_EQ(user.description(), "account=bob, kxid=77, pwd=******, isAutoLogin=1, accountType=1");
}

}  // namespace
