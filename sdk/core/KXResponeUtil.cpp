/*
 * Walks reply, then "state", then "updateFreq", returning -1 at the first level that is absent or
 * of the wrong type.
 */
#include "sdk/core/KXResponeUtil.h"

#include <cstdlib>

int32_t KXResponeUtil::getUpdateFreqInResponseDict(const nlohmann::json& reply) {
    if (!reply.is_object()) return -1;
    auto state = reply.find("state");
    if (state == reply.end() || !state->is_object()) return -1;
    auto freq = state->find("updateFreq");
    if (freq == state->end()) return -1;
    if (freq->is_number()) return freq->get<int32_t>();
    // strtol reads leading decimal digits: "12h" gives 12, and "abc" gives 0, not -1.
    if (freq->is_string()) return static_cast<int32_t>(std::strtol(freq->get_ref<const std::string&>().c_str(), nullptr, 10));
    return -1;
}
