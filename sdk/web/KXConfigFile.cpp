/*
 * Helpers for the UI package's small JSON files. They read text with read failures folded into an
 * empty string, prefer an installed copy over the bundle's, check the root's kind and pick out
 * text values.
 */
#include "sdk/web/KXConfigFile.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RegularFile.h"
#include "sdk/web/KXUiPaths.h"

namespace KXConfigFile {

std::string readText(const std::filesystem::path& path) {
    std::string text;
    platform::FileProblem problem;
    // The read's result and problem are ignored; a failed read leaves text empty.
    platform::readWholeFile(path, platform::FileKind::description, text, problem);
    return text;
}

std::string readInstalledOrBundled(const std::optional<std::filesystem::path>& installed, const std::string& name) {
    std::string text = installed ? readText(*installed) : std::string();
    // An installed file that is missing, unreadable or empty falls back to the bundle.
    if (text.empty()) {
        if (auto path = KXUiPaths::bundlePathForResource(name, "")) text = readText(*path);
    }
    return text;
}

std::optional<nlohmann::json> parse(const std::string& text, const std::string& name, bool wantList) {
    if (text.empty()) return std::nullopt;
    // Unparsable text becomes a discarded value, which fails the kind check below and is logged
    // like a wrong root.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (wantList ? !root.is_array() : !root.is_object()) {
        platform::Console::logf("%s is not a %s", name.c_str(), wantList ? "list" : "dictionary");
        return std::nullopt;
    }
    return root;
}

std::string textOf(const nlohmann::json& dict, const char* key) {
    auto it = dict.find(key);
    return it != dict.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace KXConfigFile
