/*
 * Builds response models in three ways: fixed success and failure results with the SDK's codes,
 * models decoded from a server dictionary, and copies of a KXResult. Server decoding accepts loose
 * types. The code may be a number, a boolean or numeric text, and the message may be any JSON,
 * which is turned into text. A decoded reply's success follows its code, while the factory results
 * set it directly.
 */
#include "sdk/core/KXResponseModel.h"

#include "platform/foundation/Console.h"
#include "sdk/core/KXResult.h"
#include "sdk/core/KXStringUtil.h"

KXResponseModel::KXResponseModel(bool isSuccess, int32_t statusCode, std::string message, nlohmann::json data)
    : isSuccess_(isSuccess), statusCode_(statusCode), message_(std::move(message)), data_(std::move(data)) {}

namespace {

// Every fixed failure shares the local failure code -1 and null data; only the message differs.
KXResponseModelPtr failure(std::string message) {
    return std::make_shared<KXResponseModel>(false, KXResult::kFailureCode, std::move(message));
}

// The integer value of a reply's code, as a number or as text holding one; 0 otherwise.
int32_t integerValue(const nlohmann::json& value) {
    if (value.is_number_integer()) return static_cast<int32_t>(value.get<int64_t>());
    // Fractions are truncated: a code of 1.9 reads as 1 and so counts as success.
    if (value.is_number_float()) return static_cast<int32_t>(value.get<double>());
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        try {
            // stol takes leading digits, so "1abc" gives 1; text with no digits, or out of range,
            // throws and gives 0.
            return static_cast<int32_t>(std::stol(text));
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

// A non-text message such as 404 becomes its JSON text "404"; null becomes empty.
std::string textValue(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

}  // namespace

KXResponseModelPtr KXResponseModel::succResponse() {
    return std::make_shared<KXResponseModel>(true, KXResult::kSuccessCode, "操作成功");
}

KXResponseModelPtr KXResponseModel::failResponseWithMessage(std::string message) {
    return failure(std::move(message));
}

KXResponseModelPtr KXResponseModel::failDefaultResponse() {
    return failure("操作失败");
}

KXResponseModelPtr KXResponseModel::failNetWorkResponse() {
    return failure("网络繁忙，请稍候重试");
}

KXResponseModelPtr KXResponseModel::failReloginResponse() {
    return failure("用户登录状态已失效，请重新登录");
}

KXResponseModelPtr KXResponseModel::failSendSmsResponse() {
    return failure("发送失败，请用手机编写短信发送");
}

KXResponseModelPtr KXResponseModel::responseWithServerDictionary(const nlohmann::json* dictionary) {
    if (dictionary == nullptr || !dictionary->is_object()) return nullptr;
    int32_t code = 0;
    std::string message;
    const auto state = dictionary->find("state");
    if (state != dictionary->end() && state->is_object()) {
        if (const auto c = state->find("code"); c != state->end()) code = integerValue(*c);
        if (const auto m = state->find("msg"); m != state->end()) message = textValue(*m);
    }
    // Without a "data" key the model's data is null rather than absent.
    nlohmann::json data = nullptr;
    if (const auto d = dictionary->find("data"); d != dictionary->end()) data = *d;
    // A dictionary lacking "state" therefore gives code 0, a failure, with an empty message.
    return std::make_shared<KXResponseModel>(code == KXResult::kSuccessCode, code, std::move(message),
                                             std::move(data));
}

// isSuccess is taken from the result, which is true just when its code is 1.
KXResponseModelPtr KXResponseModel::responseWithKXResult(const std::shared_ptr<const KXResult>& result) {
    if (!result) return nullptr;
    return std::make_shared<KXResponseModel>(result->isSuccess(), result->statusCode(), result->message(),
                                             result->data());
}

KXResponseModelPtr KXResponseModel::initWithServerResponse(const KXResponseModel& response) {
    return std::make_shared<KXResponseModel>(response);
}

std::string KXResponseModel::description() const {
    return "KXResponseModel: isSuccess=" + std::to_string(isSuccess_ ? 1u : 0u) +
           ",statusCode=" + std::to_string(statusCode_) + ",data=" + KXStringUtil::logText(data_) +
           ",message=" + message_;
}
