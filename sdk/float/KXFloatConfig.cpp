/*
 * Loads a configuration object from the UI project's conf folder, falling back to the bundled
 * resource. The image and number readers return null or 0 for a missing key or the wrong type.
 */
#include "sdk/float/KXFloatConfig.h"

#include "platform/foundation/RegularFile.h"
#include "platform/ui/ImageLoading.h"
#include "sdk/web/KXUiPaths.h"

namespace KXFloatConfig {

namespace {

nlohmann::json readObject(const std::filesystem::path& file) {
    std::string text;
    platform::FileProblem problem;
    // An unreadable file gives null.
    if (!platform::readWholeFile(file, platform::FileKind::description, text, problem)) return nullptr;
    // Parsed without exceptions. Invalid text or a non-object gives null.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json();
}

}  // namespace

nlohmann::json load(std::string_view fileName) {
    std::error_code error;
    if (std::optional<std::filesystem::path> inProject =
            KXUiPaths::uiProjectFileToRead("conf/" + std::string(fileName));
        inProject && std::filesystem::is_regular_file(*inProject, error))
        return readObject(*inProject);
    // Splits at the last dot: "float_button.json" becomes "float_button" and "json". A name
    // without a dot gives null.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    const auto bundled = KXUiPaths::bundlePathForResource(fileName.substr(0, dot), fileName.substr(dot + 1));
    return bundled ? readObject(*bundled) : nlohmann::json();
}

std::shared_ptr<const platform::ui::UiImage> image(const nlohmann::json& config, const char* key) {
    if (!config.is_object() || !config.contains(key) || !config[key].is_string()) return nullptr;
    // A name from the project's configuration file: a picture of the project only.
    const std::optional<std::filesystem::path> file =
        KXUiPaths::uiProjectFileConfined(config[key].get<std::string>());
    return file ? platform::ui::loadUiImage(*file) : nullptr;
}

double number(const nlohmann::json& config, const char* key) {
    // 0 stands for absent. initFloatButton relies on that to skip sizing.
    if (!config.is_object() || !config.contains(key) || !config[key].is_number()) return 0;
    return config[key].get<double>();
}

}  // namespace KXFloatConfig
