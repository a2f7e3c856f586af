// KXResult: the result the SDK hands to the game as the object of its notifications.
// isSuccess is true exactly when the status code is 1 (1 success, -1 local failure, 11
// session no longer valid, 13 logins too frequent, 101 wrong password, or the server's
// code). Message and data are copies taken when the result is made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

class KXResponseModel;
class KXResult;
using KXResultPtr = std::shared_ptr<const KXResult>;

class KXResult {
  public:
    static constexpr int32_t kSuccessCode = 1;
    static constexpr int32_t kFailureCode = -1;

    KXResult(int32_t statusCode, std::string message, nlohmann::json data = nullptr);

    // Code 1 for success, -1 for failure.
    static KXResultPtr resultWithIsSuccess(bool isSuccess, std::string message, nlohmann::json data = nullptr);
    // Null for no response; else its code, message and data, with isSuccess following the code.
    static KXResultPtr resultWithResponse(const KXResponseModel* response);

    bool isSuccess() const { return statusCode_ == kSuccessCode; }
    int32_t statusCode() const { return statusCode_; }
    const std::string& message() const { return message_; }
    const nlohmann::json& data() const { return data_; }

  private:
    int32_t statusCode_;
    std::string message_;
    nlohmann::json data_;
};
