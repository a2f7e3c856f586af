#include "sdk/core/SdkUiRoots.h"

#include <mutex>

#include "platform/foundation/UserDefaults.h"
#include "sdk/core/SdkBundle.h"

namespace sdk {
namespace {

std::mutex& locatorMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<std::filesystem::path()>& locatorSlot() {
    static auto* slot = new std::function<std::filesystem::path()>;  // used until the process ends
    return *slot;
}

}  // namespace

std::filesystem::path documentsDirectory() {
    return platform::UserDefaults::standardHome() / "Documents";
}

std::vector<std::filesystem::path> uiRoots() {
    std::vector<std::filesystem::path> roots{documentsDirectory() / "kxgame" / "ui"};
    const std::filesystem::path bundle = bundleDirectory();
    if (!bundle.empty()) roots.push_back(bundle / "kxgame" / "ui");
    return roots;
}

namespace {

// A folder, or nothing yet; never a link (nor a file) standing in its place.
bool isRealFolderOrNone(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::symlink_status(path, error).type();
    return type == std::filesystem::file_type::directory || type == std::filesystem::file_type::not_found;
}

}  // namespace

bool isInUiRoots(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error) return false;
    for (const std::filesystem::path& root : uiRoots()) {
        if (!isRealFolderOrNone(root.parent_path()) || !isRealFolderOrNone(root)) continue;
        if (!confinedPath(root, absolute).empty()) return true;
    }
    return false;
}

std::filesystem::path currentUiProjectDirectory() {
    std::function<std::filesystem::path()> locator;
    {
        std::lock_guard lock(locatorMutex());
        locator = locatorSlot();
    }
    return locator ? locator() : std::filesystem::path();
}

void setUiProjectLocator(std::function<std::filesystem::path()> locator) {
    std::lock_guard lock(locatorMutex());
    locatorSlot() = std::move(locator);
}

std::filesystem::path confinedPath(const std::filesystem::path& root, const std::filesystem::path& path) {
    std::error_code error;
    if (root.empty() || path.empty()) return {};
    const std::filesystem::path base = std::filesystem::weakly_canonical(root, error);
    if (error) return {};
    const std::filesystem::path full =
        std::filesystem::weakly_canonical(path.is_absolute() ? path : root / path, error);
    if (error) return {};
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end(); ++b, ++f) {
        if (f == full.end() || *f != *b) return {};
    }
    return full;
}

}  // namespace sdk
