/*
 * Makes shared, immutable results. They come either from a success flag, mapped to code 1 or -1,
 * or from a response model's code, message and data.
 */
#include "sdk/core/KXResult.h"

#include "sdk/core/KXResponseModel.h"

KXResult::KXResult(int32_t statusCode, std::string message, nlohmann::json data)
    : statusCode_(statusCode), message_(std::move(message)), data_(std::move(data)) {}

KXResultPtr KXResult::resultWithIsSuccess(bool isSuccess, std::string message, nlohmann::json data) {
    return std::make_shared<const KXResult>(isSuccess ? kSuccessCode : kFailureCode, std::move(message),
                                            std::move(data));
}

KXResultPtr KXResult::resultWithResponse(const KXResponseModel* response) {
    if (response == nullptr) return nullptr;
    // The response's own isSuccess is not carried over: a response marked successful with code 0
    // becomes a failed result.
    return std::make_shared<const KXResult>(response->statusCode(), response->message(), response->data());
}
