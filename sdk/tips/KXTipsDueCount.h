// Whether a login count is in a stored list of due login counts (numbers or numeric text).
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "sdk/core/KXJsonValue.h"

inline bool isDueAtLoginCount(const std::optional<nlohmann::json>& list, int64_t count) {
    if (!list || !list->is_array()) return false;
    for (const nlohmann::json& at : *list)
        if (kxjson::integerValue(at) == count) return true;
    return false;
}
