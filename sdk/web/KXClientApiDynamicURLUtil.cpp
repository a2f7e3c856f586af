/*
 * Turns business names into web addresses and back. Three built-in names map to service addresses,
 * which are returned as they are. Any other name is looked up under the "dynamic" object of a JSON
 * file, which is read and parsed anew on every lookup, and its address gets the common query
 * parameters appended. The reverse lookup tries the built-in addresses first, then rebuilds each
 * dynamic key's address and compares it whole.
 */
#include "sdk/web/KXClientApiDynamicURLUtil.h"

#include <array>
#include <utility>

#include "platform/foundation/RegularFile.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/web/KXUiPaths.h"

namespace {

constexpr const char* kConfigFile = "client_api.json";

// The built-in names with their addresses, in the order they are tried.
std::array<std::pair<const char*, std::string>, 3> builtInAddresses() {
    // Must list the same names as builtInAddress below. The reverse lookup follows this order, so
    // a URL shared by two names yields the first of them.
    return {{{"bbs", KXUrlUtil::gameBbsUrlStr()},
             {"feedback", KXUrlUtil::feedbackUrlStr()},
             {"strategy", KXUrlUtil::gameGuideUrlStr()}}};
}

std::optional<std::string> builtInAddress(std::string_view name) {
    if (name == "bbs") return KXUrlUtil::gameBbsUrlStr();
    if (name == "feedback") return KXUrlUtil::feedbackUrlStr();
    if (name == "strategy") return KXUrlUtil::gameGuideUrlStr();
    return std::nullopt;
}

// The project's copy wins only when it exists. Otherwise the bundle's path is returned without a
// check, and a missing file then shows up as a read failure in clientApiConfigDict.
std::filesystem::path configPath() {
    std::error_code error;
    if (const std::optional<std::filesystem::path> project =
            KXUiPaths::uiProjectFileToRead(std::string("conf/") + kConfigFile);
        project && std::filesystem::exists(*project, error)) {
        return *project;
    }
    return KXUiPaths::bundleResourcePath(kConfigFile);
}

}  // namespace

std::optional<nlohmann::ordered_json> KXClientApiDynamicURLUtil::clientApiConfigDict() {
    std::string text;
    platform::FileProblem problem;
    if (!platform::readWholeFile(configPath(), platform::FileKind::description, text, problem))
        return std::nullopt;
    // Parsing without exceptions yields a discarded value on bad text, which is not an object. So
    // malformed JSON and a non-object root both end as nullopt.
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<std::string> KXClientApiDynamicURLUtil::clientApiURLWithBusinessName(std::string_view businessName) {
    if (businessName.empty()) return std::nullopt;
    // Built-in names win over a "dynamic" key of the same name, and they get no parameters
    // appended.
    std::optional<std::string> address = builtInAddress(businessName);
    if (!address) {
        const std::optional<nlohmann::ordered_json> config = clientApiConfigDict();
        if (!config) return std::nullopt;
        const auto dynamic = config->find("dynamic");
        if (dynamic == config->end() || !dynamic->is_object()) return std::nullopt;
        const auto value = dynamic->find(std::string(businessName));
        if (value == dynamic->end() || !value->is_string() || value->get_ref<const std::string&>().empty())
            return std::nullopt;
        address = value->get<std::string>();
        *address += address->find('?') == std::string::npos ? "?" : "&";
        *address += KXUrlUtil::paramsStr();
    }
    // Only a built-in address can be empty here, since a dynamic one always has at least the
    // separator.
    if (address->empty()) return std::nullopt;
    return address;
}

std::optional<std::string> KXClientApiDynamicURLUtil::businessNameWithURL(std::string_view url) {
    for (const auto& [name, address] : builtInAddresses()) {
        if (address == url) return std::string(name);
    }
    const std::optional<nlohmann::ordered_json> config = clientApiConfigDict();
    if (!config) return std::nullopt;
    const auto dynamic = config->find("dynamic");
    if (dynamic == config->end() || !dynamic->is_object()) return std::nullopt;
    for (const auto& [name, value] : dynamic->items()) {
        (void)value;
        // The match is against the full address with the parameters appended, so a caller must
        // pass it exactly as built; each call also rereads the file.
        if (clientApiURLWithBusinessName(name) == url) return name;
    }
    return std::nullopt;
}
