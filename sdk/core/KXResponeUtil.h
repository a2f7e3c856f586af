// KXResponeUtil: the UI update interval of a decoded server reply.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

class KXResponeUtil {
  public:
    // "state"."updateFreq" as an integer; -1 when the reply or its "state" is not a
    // dictionary or the key is missing.
    static int32_t getUpdateFreqInResponseDict(const nlohmann::json& reply);
};
