/*
 * Resolves where the SDK's UI files live. The installed flag and the default project name come
 * from a Sources slot guarded by a mutex; sources() hands out a copy, so the callbacks run outside
 * the lock. uiRootFilePath picks Documents or the bundle on each call, currentUiProjectName picks
 * the project, and the project helpers join the two, returning nullopt when there is no project.
 * Because every answer is worked out again on each call, installing the package or changing the
 * project takes effect at once.
 */
#include "sdk/web/KXUiPaths.h"

#include <mutex>

#include "platform/foundation/SafeNames.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/core/SdkUiRoots.h"
#include "sdk/uipackage/KXUiProjectDao.h"

namespace KXUiPaths {
namespace {

std::mutex& sourcesMutex() {
    static std::mutex mutex;
    return mutex;
}

Sources& sourcesSlot() {
    // Never destroyed, so calls made while the program is exiting still find it.
    static auto* sources = new Sources;  // used until the process ends
    return *sources;
}

Sources sources() {
    // Copied under the lock, so a callback that calls setSources cannot deadlock.
    std::lock_guard lock(sourcesMutex());
    return sourcesSlot();
}

}  // namespace

void setSources(Sources replacement) {
    std::lock_guard lock(sourcesMutex());
    sourcesSlot() = std::move(replacement);
}

std::filesystem::path documentsDirPath() {
    return sdk::documentsDirectory();
}

std::filesystem::path documentsFilePath(std::string_view relativePath) {
    // A plain join: the relative path is added after a "/" as it stands.
    return documentsDirPath().string() + "/" + std::string(relativePath);
}

bool documentsFileExists(std::string_view relativePath, bool* isFolder) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(documentsFilePath(relativePath), error);
    // Any status error counts as missing, and isFolder is then false.
    const bool exists = !error && std::filesystem::exists(status);
    if (isFolder != nullptr) *isFolder = exists && std::filesystem::is_directory(status);
    return exists;
}

std::filesystem::path bundleResourcePath(std::string_view relativePath) {
    // The relative path's root is dropped, so "/img/a.png" becomes the bundle folder plus
    // "img/a.png".
    return sdk::bundleDirectory() / std::filesystem::path(relativePath).relative_path();
}

std::optional<std::filesystem::path> bundlePathForResource(std::string_view name, std::string_view type) {
    if (name.empty() || sdk::bundleDirectory().empty()) return std::nullopt;
    std::string file(name);
    // The type becomes the extension: name "icon" and type "png" give "icon.png".
    if (!type.empty()) file.append(1, '.').append(type);
    const std::filesystem::path path = sdk::confinedPath(sdk::bundleDirectory(), file);
    std::error_code error;
    // An empty confined path and a file that is not there both count as missing.
    if (path.empty() || !std::filesystem::exists(path, error)) return std::nullopt;
    return path;
}

std::filesystem::path uiRootFilePath(std::string_view relativePath) {
    const Sources s = sources();
    // Until isInstalled is supplied, the bundle is the root.
    const bool installed = s.isInstalled && s.isInstalled();
    const std::filesystem::path root = installed ? documentsDirPath() : sdk::bundleDirectory();
    // For example, "proj/conf/x.json" becomes "<root>/kxgame/ui/proj/conf/x.json".
    return root.string() + "/kxgame/ui/" + std::string(relativePath);
}

std::string currentUiProjectName() {
    // A name becomes a folder of every path built here: only a plain name counts as one.
    if (std::optional<KXUiProjectModel> valid = KXUiProjectDao::uiProjectDao()->getValidUiProject();
        valid && platform::isSafeComponent(valid->name)) {
        return valid->name;
    }
    const Sources s = sources();
    // The default name is used only when the valid project row has no usable name; if neither is
    // usable, the result is "".
    std::string name = s.defaultProjectName ? s.defaultProjectName() : std::string();
    return platform::isSafeComponent(name) ? name : std::string();
}

std::optional<std::string> uiProjectRelativePath(std::string_view relativePath) {
    const std::string name = currentUiProjectName();
    // An empty name means there is no project, and every project path below then gives nullopt.
    if (name.empty()) return std::nullopt;
    return name + "/" + std::string(relativePath);
}

std::optional<std::filesystem::path> uiProjectFilePath(std::string_view relativePath) {
    const std::optional<std::string> relative = uiProjectRelativePath(relativePath);
    if (!relative) return std::nullopt;
    return uiRootFilePath(*relative);
}

std::optional<std::filesystem::path> uiProjectFileToRead(std::string_view relativePath) {
    std::optional<std::filesystem::path> file = uiProjectFilePath(relativePath);
    // A refused file counts as missing, just like a missing project.
    if (!file || sdk::refusesUiTreeFile(*file)) return std::nullopt;
    return file;
}

std::optional<std::filesystem::path> uiProjectFileConfined(std::string_view relativePath) {
    // An empty relative path names the project folder itself, which is then used as the base that
    // the file is kept inside.
    const std::optional<std::filesystem::path> folder = uiProjectFilePath("");
    if (!folder || relativePath.empty()) return std::nullopt;
    std::filesystem::path file = sdk::uiProjectFile(*folder, relativePath);
    if (file.empty()) return std::nullopt;
    return file;
}

void installProjectLocator() {
    // The locator is evaluated on each call, so it follows the current project; with none it
    // yields an empty path.
    sdk::setUiProjectLocator([] {
        const std::optional<std::filesystem::path> folder = uiProjectFilePath("");
        return folder ? *folder : std::filesystem::path();
    });
}

}  // namespace KXUiPaths
