// The game-account binding protocol of the bridge: the passport URL with the account and
// password inserted, the passport's answer, the signed "kxid.bind.create" request and the
// plain-text reading of its reply. Pure functions over text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kxbridge {

// Every byte outside A-Z, a-z, 0-9 and "-._~" as %XX (upper-case hex), so "&", "=", "+",
// "#" or blanks in a name or password never change the query.
std::string percentEncode(std::string_view text);

// The template with the escaped account inserted right after its first "username=" and the
// escaped password right after its first "password="; a marker it lacks gets nothing.
std::string passportUrl(std::string_view templateUrl, std::string_view account, std::string_view password);

// The passport's failure message: the text after the first backquote (empty without one).
std::string failureMessage(std::string_view reply);

// Whether the passport accepted the account: a non-empty HTTP 2xx answer whose first
// backquote-separated field (empty fields dropped) does not begin with "-" (a negative
// code, "-1`密码错误", refuses). An error page or an empty answer fails.
bool passportPasses(int httpStatus, std::string_view reply);

struct BindIds {
    int32_t cpId = 0;
    int32_t gameId = 0;
    int32_t serverId = 0;
    std::string channelId;
    std::string apiKey;  // secret: only its hash travels
};

// {"service", "sign", "game", "data", "encrypt", "id"} in that order; sign is the lower-case
// MD5 of decimal cpId + "gameUser=" + account + apiKey.
nlohmann::ordered_json bindRequest(const BindIds& ids, std::string_view account, int64_t nowMillis);

// The reply read by plain search: the integer after "code": (blanks allowed after the colon,
// up to a comma, "}" or the end; 0 when missing), and the quoted texts after "sid": and "msg":.
struct BindReply {
    int64_t code = 0;
    std::optional<std::string> sid;
    std::optional<std::string> msg;
};
BindReply parseBindReply(std::string_view reply);

}  // namespace kxbridge
