// KXResponseModel: the result of one SDK step or of one server reply: success, a status
// code, a message and any JSON data (dictionary, array, string or null). Unlike KXResult,
// isSuccess is set on its own and never recomputed from the code.
//
// Results are handed around by shared pointer; a null pointer is "no result" (a reply
// that could not be read).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

class KXResult;
class KXResponseModel;
using KXResponseModelPtr = std::shared_ptr<KXResponseModel>;

class KXResponseModel {
  public:
    KXResponseModel() = default;
    KXResponseModel(bool isSuccess, int32_t statusCode, std::string message, nlohmann::json data = nullptr);

    static KXResponseModelPtr succResponse();
    static KXResponseModelPtr failResponseWithMessage(std::string message);
    static KXResponseModelPtr failDefaultResponse();
    static KXResponseModelPtr failNetWorkResponse();
    static KXResponseModelPtr failReloginResponse();
    static KXResponseModelPtr failSendSmsResponse();

    // A decoded server reply {"state": {"code", "msg"}, "data"}; null for a null (or
    // non-object) dictionary. A missing code reads as 0.
    static KXResponseModelPtr responseWithServerDictionary(const nlohmann::json* dictionary);
    static KXResponseModelPtr responseWithKXResult(const std::shared_ptr<const KXResult>& result);
    // A copy of another response's four fields.
    static KXResponseModelPtr initWithServerResponse(const KXResponseModel& response);

    bool isSuccess() const { return isSuccess_; }
    void setIsSuccess(bool isSuccess) { isSuccess_ = isSuccess; }
    int32_t statusCode() const { return statusCode_; }
    void setStatusCode(int32_t code) { statusCode_ = code; }
    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    const nlohmann::json& data() const { return data_; }
    void setData(nlohmann::json data) { data_ = std::move(data); }

    // "KXResponseModel: isSuccess=%u,statusCode=%d,data=%@,message=%@", the data as compact
    // JSON with password and session values masked.
    std::string description() const;

  private:
    bool isSuccess_ = false;
    int32_t statusCode_ = 0;
    std::string message_;
    nlohmann::json data_ = nullptr;
};
