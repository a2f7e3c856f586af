// KXClientApiDynamicURLUtil: pages on the platform's web servers, asked for by business name:
// the forum ("bbs"), feedback ("feedback") and guides ("strategy") from the service
// addresses, and any other name from "dynamic" of the current UI project's
// "conf/client_api.json" (else the bundle's "client_api.json"), with the common parameters
// appended. The file is read afresh at each lookup.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class KXClientApiDynamicURLUtil {
  public:
    // The address for the name; nullopt for an empty name, an unknown one, or an empty result.
    static std::optional<std::string> clientApiURLWithBusinessName(std::string_view businessName);
    // The first business name whose address is exactly this one: the built-in names first,
    // then the keys of "dynamic" in the file's order.
    static std::optional<std::string> businessNameWithURL(std::string_view url);
    // The parsed file when it is a JSON object; nullopt when missing in both places or unusable.
    static std::optional<nlohmann::ordered_json> clientApiConfigDict();
};
