/*
 * Builds and reads the text of the account-binding exchange with plain string operations. The
 * passport URL gets percent-encoding and marker insertion, and its answer is split at backquotes.
 * The bind request is MD5-signed JSON, and its reply is read by key search instead of a JSON
 * parse. valueStart and quotedValue are the search helpers parseBindReply shares.
 */
#include "classes/sdkbridge/KxBindProtocol.h"

#include "sdk/core/KXMD5Util.h"

namespace kxbridge {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string insertAfter(std::string text, std::string_view marker, std::string_view value) {
    const size_t at = text.find(marker);
    // Inserts after the first occurrence only, and text already after the marker is kept:
    // "username=x" with account "a" gives "username=ax".
    if (at != std::string::npos) text.insert(at + marker.size(), value);
    return text;
}

// Where the value of a key starts: after "key": and any blanks; npos when the key is missing.
size_t valueStart(std::string_view text, std::string_view key) {
    const std::string quoted = "\"" + std::string(key) + "\":";
    size_t at = text.find(quoted);
    if (at == std::string::npos) return at;
    at += quoted.size();
    // Only spaces and tabs are skipped, not newlines.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return at;
}

std::optional<std::string> quotedValue(std::string_view text, std::string_view key) {
    size_t at = valueStart(text, key);
    // A value that is not a quoted string, such as a number or null, gives nullopt.
    if (at == std::string::npos || at >= text.size() || text[at] != '"') return std::nullopt;
    ++at;
    const size_t end = text.find('"', at);
    if (end == std::string::npos) return std::nullopt;
    return std::string(text.substr(at, end - at));
}

}  // namespace

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            // High nibble, then low nibble: a space, 0x20, becomes %20.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string passportUrl(std::string_view templateUrl, std::string_view account, std::string_view password) {
    std::string url = insertAfter(std::string(templateUrl), "username=", percentEncode(account));
    return insertAfter(std::move(url), "password=", percentEncode(password));
}

std::string failureMessage(std::string_view reply) {
    const size_t at = reply.find('`');
    // Everything after the first backquote is kept, later backquotes included: "-1`bad`x" gives
    // "bad`x".
    return at == std::string_view::npos ? std::string() : std::string(reply.substr(at + 1));
}

bool passportPasses(int httpStatus, std::string_view reply) {
    if (httpStatus < 200 || httpStatus > 299 || reply.empty()) return false;
    const size_t first = reply.find_first_not_of('`');
    // Leading backquotes are skipped, so "`-1`..." fails like "-1`...". A reply made only of
    // backquotes passes.
    return first == std::string_view::npos || reply[first] != '-';
}

nlohmann::ordered_json bindRequest(const BindIds& ids, std::string_view account, int64_t nowMillis) {
    // The signed text is cpId in decimal, then "gameUser=", the account and the key, with no
    // separators. cpId 12, account "u" and key "k" give "12gameUser=uk".
    const std::string signed_ = std::to_string(ids.cpId) + "gameUser=" + std::string(account) + ids.apiKey;
    nlohmann::ordered_json request;
    request["service"] = "kxid.bind.create";
    request["sign"] = KXMD5Util::MD5Hash(signed_);
    request["game"] = {{"serverId", ids.serverId}, {"gameId", ids.gameId}, {"cpId", ids.cpId}, {"channelId", ids.channelId}};
    request["data"] = {{"gameUser", std::string(account)}};
    request["encrypt"] = "md5";
    request["id"] = nowMillis;
    return request;
}

BindReply parseBindReply(std::string_view reply) {
    BindReply parsed;
    size_t at = valueStart(reply, "code");
    if (at != std::string::npos) {
        bool negative = false;
        // A sign is consumed, and "+" leaves the value positive.
        if (at < reply.size() && (reply[at] == '-' || reply[at] == '+')) negative = reply[at++] == '-';
        int64_t value = 0;
        for (; at < reply.size() && reply[at] >= '0' && reply[at] <= '9'; ++at)
            if (value < (int64_t{1} << 40)) value = value * 10 + (reply[at] - '0');
        // No digits after the colon give 0, as a missing key does.
        parsed.code = negative ? -value : value;
    }
    parsed.sid = quotedValue(reply, "sid");
    parsed.msg = quotedValue(reply, "msg");
    return parsed;
}

}  // namespace kxbridge
