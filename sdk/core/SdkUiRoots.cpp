/*
 * Decides which UI package files may be read. uiRoots gives the installed tree under Documents
 * and, once the bundle is set, the bundle's tree. uiTreeRefusal refuses a file whose tree is a
 * link or whose path passes a link ending outside its tree. bundledUiProjectRefusal refuses a file
 * of a bundle project whose listing found a problem, and caches each walk by real path.
 * uiTreeFileRefusal combines the two, refusesUiTreeFile logs a refusal once per line, and
 * uiProjectFile and confinedPath keep a named path inside a folder. The locator, the walk cache
 * and the log set are process-wide, each behind its mutex.
 */
#include "sdk/core/SdkUiRoots.h"

#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/core/UiTreeListing.h"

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
    // The installed tree comes first, so index 0 is the installed tree and any later index is the
    // bundle's; uiTreeRefusal sets bundled from this.
    std::vector<std::filesystem::path> roots{documentsDirectory() / "kxgame" / "ui"};
    const std::filesystem::path bundle = bundleDirectory();
    // Without this test an empty bundle would give the relative kxgame/ui, resolved against the
    // working folder.
    if (!bundle.empty()) roots.push_back(bundle / "kxgame" / "ui");
    return roots;
}

namespace {

// A folder, or nothing yet; never a link (nor a file) standing in its place.
bool isRealFolderOrNone(const std::filesystem::path& path) {
    std::error_code error;
    // The link is not followed, so a link to a folder has type symlink and fails; any other
    // failure gives type none and also fails.
    const std::filesystem::file_type type = std::filesystem::symlink_status(path, error).type();
    return type == std::filesystem::file_type::directory || type == std::filesystem::file_type::not_found;
}

// The tree's "kxgame" and "ui" are real folders (or not made yet).
bool isRealTree(const std::filesystem::path& root) {
    // Only the last two names are checked; e.g. for .../Documents/kxgame/ui these are kxgame and
    // ui, and the folders above them are not checked.
    return isRealFolderOrNone(root.parent_path()) && isRealFolderOrNone(root);
}

std::mutex& refusalsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& refusalsWritten() {
    static auto* lines = new std::set<std::string>;  // used until the process ends
    return *lines;
}

// The bundle's project folders walked (by real path), each with its tree's problem ("" for none).
std::map<std::filesystem::path, std::string>& projectsWalked() {
    static auto* projects = new std::map<std::filesystem::path, std::string>;  // used until the process ends
    return *projects;
}

void recordWalk(const std::filesystem::path& realFolder, const std::string& problem) {
    std::lock_guard lock(refusalsMutex());
    // Walking the same folder again replaces the stored problem.
    projectsWalked().insert_or_assign(realFolder, problem);
}

// The path below the folder, by their names alone; nullopt when it is not below it.
std::optional<std::filesystem::path> pathBelow(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::filesystem::path relative = path.lexically_relative(folder);
    // Refuses the folder itself and anything beside or above it; e.g. against /a/b, the path /a/b
    // gives "." and /a/c gives ../c, and both give nullopt.
    if (relative.empty() || relative == "." || *relative.begin() == "..") return std::nullopt;
    return relative;
}

}  // namespace

std::optional<UiTreeRefusal> uiTreeRefusal(const std::filesystem::path& file) {
    std::error_code error;
    // lexically_normal folds . and .. by name only, so the file is compared as written; the loop
    // also tries the real root to catch files named by their real path.
    const std::filesystem::path absolute = std::filesystem::absolute(file, error).lexically_normal();
    if (error) return std::nullopt;
    const std::vector<std::filesystem::path> roots = uiRoots();
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const std::filesystem::path root = std::filesystem::absolute(roots[i], error).lexically_normal();
        if (error) continue;
        // weakly_canonical resolves links in the existing part of the path, so realRoot is where
        // the tree really is.
        const std::filesystem::path realRoot = std::filesystem::weakly_canonical(root, error);
        if (error) continue;
        // The file named under the tree as the SDK names it, or under its real path.
        for (const std::filesystem::path& base : {root, realRoot}) {
            const std::optional<std::filesystem::path> below = pathBelow(absolute, base);
            if (!below) continue;
            const std::filesystem::path& relative = *below;
            // The first name below the base is the project; e.g. ui/pay/index.html gives pay,
            // while a file directly under ui is its own project name.
            UiTreeRefusal refusal{i > 0, relative.begin()->string(), {}};
            // The named root is checked even when the match came through realRoot, so the tree's
            // kxgame and ui must never be links.
            if (!isRealTree(root)) {
                refusal.problem = "kxgame/ui is reached through a symbolic link";
                return refusal;
            }
            const std::filesystem::path projectFolder = base / refusal.project;
            std::filesystem::path at = base;
            // Each name is checked in turn from the base down, so a link at any depth is found,
            // the project folder included.
            for (const std::filesystem::path& part : relative) {
                at /= part;
                if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) continue;
                // A link whose end linkEndInsideTree finds inside the real tree is let through.
                if (linkEndInsideTree(at, realRoot)) continue;
                // Shown relative to the project; e.g. a link at pay/js/lib shows as js/lib, and a
                // link at pay itself as pay.
                const std::filesystem::path shown =
                    at == projectFolder ? part : at.lexically_relative(projectFolder);
                refusal.problem = shown.string() + " is a symbolic link";
                return refusal;
            }
            // The first base that contains the file decides; once the named root matches, the real
            // root is not tried.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<UiTreeEntry>> listUiProject(const std::filesystem::path& projectFolder,
                                                      std::string& problem) {
    std::error_code error;
    const std::filesystem::path named = std::filesystem::absolute(projectFolder, error).lexically_normal();
    if (error) {
        problem = projectFolder.string() + ": " + error.message();
        return std::nullopt;
    }
    for (const std::filesystem::path& each : uiRoots()) {
        const std::filesystem::path root = std::filesystem::absolute(each, error).lexically_normal();
        if (error) continue;
        const std::filesystem::path realRoot = std::filesystem::weakly_canonical(root, error);
        // Only a direct child of a root, by its named or real path, counts as a project folder;
        // e.g. ui/pay/sub matches no root and ends with the message below.
        if (error || (named.parent_path() != root && named.parent_path() != realRoot)) continue;
        if (!isRealTree(root)) {
            problem = "kxgame/ui is reached through a symbolic link";
            return std::nullopt;
        }
        std::filesystem::path folder = named;
        // A project folder that is a link is listed at its end, and only when that end lies inside
        // the real tree.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(named, error))) {
            const std::optional<std::filesystem::path> end = linkEndInsideTree(named, realRoot);
            if (!end) {
                problem = named.filename().string() + " is a symbolic link";
                return std::nullopt;
            }
            folder = *end;
        }
        // The first matching root decides; the other roots are not tried.
        return listUiTree(folder, realRoot, problem);
    }
    problem = projectFolder.string() + " is not a project folder of a UI tree";
    return std::nullopt;
}

std::optional<std::vector<UiTreeEntry>> checkBundledUiProject(const std::string& project,
                                                              std::string& problem) {
    const std::filesystem::path folder = bundleDirectory() / "kxgame" / "ui" / project;
    std::string found;
    // The listing's problem goes to a local first, so it can be recorded for
    // bundledUiProjectRefusal whatever the result.
    std::optional<std::vector<UiTreeEntry>> entries = listUiProject(folder, found);
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(folder, error);
    // A folder whose real path cannot be resolved is not cached; the result still goes to the
    // caller.
    if (!error) recordWalk(real, found);
    // problem is set only on failure, so on success the caller's text is left as it was.
    if (!entries) problem = std::move(found);
    return entries;
}

std::optional<UiTreeRefusal> bundledUiProjectRefusal(const std::filesystem::path& file) {
    const std::filesystem::path bundle = bundleDirectory();
    if (bundle.empty()) return std::nullopt;
    std::error_code error;
    const std::filesystem::path root =
        std::filesystem::absolute(bundle / "kxgame" / "ui", error).lexically_normal();
    if (error || !isRealTree(root)) return std::nullopt;  // a tree of links: uiTreeRefusal's to refuse
    const std::filesystem::path realRoot = std::filesystem::weakly_canonical(root, error);
    if (error) return std::nullopt;
    const std::filesystem::path named = std::filesystem::absolute(file, error).lexically_normal();
    if (error) return std::nullopt;
    // The page as named, or by its real path: a folder on its way may be a link into the tree.
    std::filesystem::path real = std::filesystem::weakly_canonical(named, error);
    // A cleared path makes pathBelow give nullopt, so the third way is skipped.
    if (error) real.clear();
    // Tried in order: the named path under the named root, the named path under the real root,
    // then the real path under the real root. The first that lies in a project folder decides.
    const std::pair<const std::filesystem::path&, const std::filesystem::path&> ways[] = {
        {named, root}, {named, realRoot}, {real, realRoot}};
    for (const auto& [path, base] : ways) {
        const std::optional<std::filesystem::path> relative = pathBelow(path, base);
        // A file directly under ui has one name and is skipped; e.g. ui/index.html is in no
        // project, while ui/pay/index.html is in pay.
        if (!relative || std::next(relative->begin()) == relative->end()) continue;  // not in a project's folder
        const std::string project = relative->begin()->string();
        // The real path of the project folder is also the walk cache's key.
        const std::filesystem::path folder = std::filesystem::weakly_canonical(realRoot / project, error);
        // A project folder that leads out of the tree is uiTreeRefusal's to refuse.
        if (error || confinedPath(realRoot, folder).empty() || !std::filesystem::is_directory(folder, error))
            continue;
        // The cache is read under the lock, but a walk runs outside it, and recordWalk then stores
        // its problem.
        std::optional<std::string> problem;
        {
            std::lock_guard lock(refusalsMutex());
            if (const auto walked = projectsWalked().find(folder); walked != projectsWalked().end())
                problem = walked->second;
        }
        if (!problem) {
            std::string found;
            // The listing is made through the path under the real root; only its problem text is
            // kept.
            listUiProject(realRoot / project, found);
            recordWalk(folder, found);
            problem = std::move(found);
        }
        // An empty problem means the walk found nothing wrong.
        if (problem->empty()) return std::nullopt;
        return UiTreeRefusal{true, project, *problem};
    }
    return std::nullopt;
}

std::optional<UiTreeRefusal> uiTreeFileRefusal(const std::filesystem::path& file) {
    std::optional<UiTreeRefusal> refusal = bundledUiProjectRefusal(file);
    // A refusal of a bundle project comes first; the link check of uiTreeRefusal runs only when
    // there is none.
    return refusal ? refusal : uiTreeRefusal(file);
}

bool refusesUiTreeFile(const std::filesystem::path& file) {
    const std::optional<UiTreeRefusal> refusal = uiTreeFileRefusal(file);
    if (refusal) logUiProjectRefusal(*refusal);
    return refusal.has_value();
}

void logUiProjectRefusal(const UiTreeRefusal& refusal) {
    // E.g. "ui package: the bundle's project pay is not installed: js/x is a symbolic link".
    const std::string line = "ui package: the " + std::string(refusal.bundled ? "bundle's" : "installed") +
                             " project " + refusal.project +
                             (refusal.bundled ? " is not installed: " : " is refused: ") + refusal.problem;
    {
        // A page opened again, or a tree offered again, says nothing new.
        std::lock_guard lock(refusalsMutex());
        // The set holds whole lines, so the same refusal given again is not logged twice.
        if (!refusalsWritten().insert(line).second) return;
    }
    // The log is written after the lock is released.
    platform::Console::log(line);
}

void resetUiProjectRefusalsForTesting() {
    std::lock_guard lock(refusalsMutex());
    // Clears both the logged lines and the walk cache, so the next check walks again.
    refusalsWritten().clear();
    projectsWalked().clear();
}

bool isInUiRoots(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error) return false;
    for (const std::filesystem::path& root : uiRoots()) {
        // A tree whose kxgame or ui is a link is taken to contain no file.
        if (!isRealTree(root)) continue;
        // confinedPath resolves links, so a file reached through a link that leads out of the root
        // is outside.
        if (!confinedPath(root, absolute).empty()) return true;
    }
    return false;
}

std::filesystem::path uiProjectFile(const std::filesystem::path& projectFolder,
                                    const std::filesystem::path& name) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(projectFolder, error).lexically_normal();
    if (error || name.empty()) return {};
    // A folder given with a trailing separator has an empty file name; dropping it lets pathBelow
    // compare against the folder itself.
    if (!folder.has_filename()) folder = folder.parent_path();
    // relative_path drops any root, so an absolute name is taken below the folder, and .. is
    // folded by name; e.g. folder /p and name ../x give /x, which pathBelow refuses.
    const std::filesystem::path file = (folder / name.relative_path()).lexically_normal();
    // An empty path is the refusal, so callers must test for it.
    if (!pathBelow(file, folder) || refusesUiTreeFile(file)) return {};
    return file;
}

std::filesystem::path currentUiProjectDirectory() {
    std::function<std::filesystem::path()> locator;
    {
        std::lock_guard lock(locatorMutex());
        // The locator is copied under the lock and called outside it, so it may itself call
        // setUiProjectLocator without deadlock.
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
    // Both paths are resolved through their existing links, so the comparison is between real
    // paths.
    const std::filesystem::path base = std::filesystem::weakly_canonical(root, error);
    if (error) return {};
    // A relative path is taken below the root; e.g. root /r and a/../../x resolve to /x, which
    // lies outside.
    const std::filesystem::path full =
        std::filesystem::weakly_canonical(path.is_absolute() ? path : root / path, error);
    if (error) return {};
    auto b = base.begin();
    auto f = full.begin();
    // The comparison is by name, so /r/ab is not inside /r/a, although a text prefix would match.
    for (; b != base.end(); ++b, ++f) {
        if (f == full.end() || *f != *b) return {};
    }
    // The resolved path is returned, and the root itself counts as inside.
    return full;
}

}  // namespace sdk
