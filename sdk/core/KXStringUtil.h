// KXStringUtil: log-text cleaning and the hiding of secret values before text is logged.
//
// Free text is masked by a linear-time scan for quoted keys: a key ("password",
// "newPassword", "randomPassword", "oldPassword", "sid" or "sign" (a signed request's replayable
// signature), in any case) between two quote
// characters (double quote, single quote or comma), then a colon (blanks around it allowed),
// then a quoted value, whose text becomes "******". A value ends at the next quote of its
// own kind that is not escaped by a backslash, so commas, carets, other quotes and escaped
// quotes inside it stay hidden; keys and values of JSON escaped inside a string (\"...\")
// are recognised too. A value whose closing quote never comes is hidden to the end of the
// text. Structured data is masked by key before it becomes text (logText).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class KXStringUtil {
  public:
    static constexpr const char* kMask = "******";

    // The text without CR and LF.
    static std::string filterSpecialChar(std::string_view text);
    // Hides the values of every password, session and signature key.
    static std::string encodePassword(std::string_view text);
    // Hides the values of one key.
    static std::string encodeContent(std::string_view text, std::string_view keyword);

    // A copy with the value of every key ending in "password" (any case) or named "sid" or
    // "sign" replaced by "******", at any depth.
    static nlohmann::json maskedForLog(const nlohmann::json& value);
    // The masked value as compact JSON (invalid UTF-8 replaced), for log lines.
    static std::string logText(const nlohmann::json& value);

  private:
    static std::string maskQuotedValues(std::string_view text, std::initializer_list<std::string_view> keywords);
};
