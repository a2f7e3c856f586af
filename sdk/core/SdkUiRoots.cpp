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

// Whether path lies inside folder, both real paths, compared component by component.
bool lies(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto f = folder.begin();
    auto p = path.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

}  // namespace

bool isInUiRoots(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(file, error);
    if (error) return false;
    for (const std::filesystem::path& root : uiRoots()) {
        const std::filesystem::path kxgame = root.parent_path();
        if (!isRealFolderOrNone(kxgame) || !isRealFolderOrNone(root)) continue;
        const std::filesystem::path top = std::filesystem::canonical(kxgame.parent_path(), error);
        if (!error && lies(real, top / kxgame.filename() / root.filename())) return true;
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
