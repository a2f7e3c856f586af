#include "sdk/core/KXStringUtil.h"

#include <algorithm>

namespace {

bool isQuote(char c) {
    return c == '"' || c == '\'' || c == ',';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

// A quote token at `at`: backslashes, then a quote character. Its length (0: none) and the
// number of backslashes.
size_t quoteToken(std::string_view text, size_t at, size_t& backslashes) {
    size_t i = at;
    while (i < text.size() && text[i] == '\\')
        ++i;
    if (i >= text.size() || !isQuote(text[i])) return 0;
    backslashes = i - at;
    return i - at + 1;
}

// Where the value opened by `quote` (after `backslashes` backslashes) ends: the position of
// the closing token, or npos. A plain quote closes at the next such quote not escaped (an even
// run of backslashes before it); an escaped one at the next quote with the same run before it.
// A comma-quoted value ends at any quote character.
size_t valueEnd(std::string_view text, size_t from, char quote, size_t backslashes) {
    size_t run = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++run;
            continue;
        }
        const bool closes = quote == ',' ? isQuote(c) : c == quote;
        if (closes) {
            if (backslashes == 0 && run % 2 == 0) return i;
            if (backslashes > 0 && run == backslashes) return i - run;
        }
        run = 0;
    }
    return std::string_view::npos;
}

}  // namespace

std::string KXStringUtil::filterSpecialChar(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

std::string KXStringUtil::encodePassword(std::string_view text) {
    return maskQuotedValues(text, {"password", "newPassword", "randomPassword", "oldPassword", "sid", "sign"});
}

std::string KXStringUtil::encodeContent(std::string_view text, std::string_view keyword) {
    return maskQuotedValues(text, {keyword});
}

std::string KXStringUtil::maskQuotedValues(std::string_view text, std::initializer_list<std::string_view> keywords) {
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;  // text before this is in `out`
    size_t i = 0;
    while (i < text.size()) {
        if (!isQuote(text[i])) {
            ++i;
            continue;
        }
        // A keyword right after the quote, then a closing quote token.
        size_t afterKey = std::string_view::npos;
        for (std::string_view keyword : keywords) {
            if (!keyword.empty() && equalsIgnoringCase(text.substr(i + 1, keyword.size()), keyword)) {
                afterKey = i + 1 + keyword.size();
                break;
            }
        }
        size_t backslashes = 0;
        size_t tokenLength = afterKey == std::string_view::npos ? 0 : quoteToken(text, afterKey, backslashes);
        if (tokenLength == 0) {
            ++i;
            continue;
        }
        size_t j = afterKey + tokenLength;
        while (j < text.size() && isBlank(text[j]))
            ++j;
        if (j >= text.size() || text[j] != ':') {
            ++i;
            continue;
        }
        ++j;
        while (j < text.size() && isBlank(text[j]))
            ++j;
        tokenLength = quoteToken(text, j, backslashes);
        if (tokenLength == 0) {
            ++i;
            continue;
        }
        const size_t valueStart = j + tokenLength;
        const size_t end = valueEnd(text, valueStart, text[j + tokenLength - 1], backslashes);
        if (end == valueStart) {  // an empty value hides nothing
            i = valueStart;
            continue;
        }
        out.append(text.substr(copied, valueStart - copied));
        out += kMask;
        if (end == std::string_view::npos) return out;  // never closed: hide the rest
        copied = end;
        i = end;
    }
    out.append(text.substr(copied));
    return out;
}

nlohmann::json KXStringUtil::maskedForLog(const nlohmann::json& value) {
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : value)
            out.push_back(maskedForLog(element));
        return out;
    }
    if (!value.is_object()) return value;
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, element] : value.items()) {
        const bool secret = equalsIgnoringCase(key, "sid") || equalsIgnoringCase(key, "sign") ||
                            (key.size() >= 8 && equalsIgnoringCase(std::string_view(key).substr(key.size() - 8), "password"));
        out[key] = secret && !element.is_null() ? nlohmann::json(kMask) : maskedForLog(element);
    }
    return out;
}

std::string KXStringUtil::logText(const nlohmann::json& value) {
    return maskedForLog(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
