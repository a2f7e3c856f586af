// KXURLParamReplaceUtil: fills the placeholders page addresses may carry ("{gameId}", "{sid}",
// ...). Each value is percent-encoded outside the unreserved characters before it goes in,
// and a missing value counts as empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class KXURLParamReplaceUtil {
  public:
    // "{gameId}", "{cpId}", "{channelId}", "{serverId}", "{sid}" and "{uid}", in that order.
    static std::string replaceURLWithCommonParam(std::string_view url);
    static std::string replaceURLWithTipsMsgId(std::string_view url, long tipsMsgId);
    static std::string replaceURLWithSource(std::string_view url, std::string_view source);
    // Every occurrence of the placeholder replaced by the encoded value.
    static std::string replaceURL(std::string_view url, std::string_view paramName, std::string_view param);
};
