// KXTipsModel: one tip message as stored in the tips table and shown in a banner. Messages
// from the server carry their validity window and kind; local banners (the welcome texts)
// use the same record with message id 0 and no window.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

class KXTipsModel {
  public:
    // Tips kinds (msgType).
    static constexpr int32_t kOperator = 0;
    static constexpr int32_t kPassword = 2;
    static constexpr int32_t kSecure = 3;

    KXTipsModel() = default;
    // A message from the server, not yet stored (incrementId 0).
    KXTipsModel(int32_t msgId, std::string kxid, std::string content, std::string contentUrl, int32_t priority,
                int32_t msgRate, int32_t displayTime, int32_t isDisplay, int64_t startTime, int64_t endTime,
                int32_t msgType, std::string extend)
        : msgId(msgId), kxid(std::move(kxid)), content(std::move(content)), contentUrl(std::move(contentUrl)),
          priority(priority), msgRate(msgRate), displayTime(displayTime), isDisplay(isDisplay), startTime(startTime),
          endTime(endTime), msgType(msgType), extend(std::move(extend)) {}

    // A local banner text: no id, link, window or kind.
    static KXTipsModel local(std::string kxid, std::string content, int32_t displayTime, int32_t isDisplay) {
        KXTipsModel model;
        model.kxid = std::move(kxid);
        model.content = std::move(content);
        model.displayTime = displayTime;
        model.isDisplay = isDisplay;
        return model;
    }

    int32_t incrementId = 0;
    int32_t msgId = 0;
    std::string kxid;
    std::string content;
    std::string contentUrl;
    int32_t priority = 0;
    // 1: deleted once shown; other values: kept and marked shown.
    int32_t msgRate = 0;
    // Seconds on screen; 0: from the banner's height; negative: until replaced.
    int32_t displayTime = 0;
    int32_t isDisplay = 0;
    int64_t startTime = 0;  // milliseconds since 1970, inclusive
    int64_t endTime = 0;    // milliseconds since 1970, exclusive
    int32_t msgType = 0;
    std::string extend;
    // extend parsed, set only for rows read back with a non-empty extend (else null).
    nlohmann::json extendDic = nullptr;
};
