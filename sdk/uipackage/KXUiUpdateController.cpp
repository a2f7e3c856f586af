/*
 * Decides whether a UI package check is due, and applies a downloaded update. An apply holds the
 * process-wide apply lock and reads the queued tasks and the pending project row. It copies the
 * project folder to "<name>.update", runs each task on that copy, stores the changed node rows,
 * then swaps the copy in. A new project drops every other project folder and the task table. An
 * update keeps the old folder as "<name>.backup" until the table commit succeeds. The update
 * states 3, 4 and 5 are written to KXSharedInstance along the way.
 */
#include "sdk/uipackage/KXUiUpdateController.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/MainThread.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafeNames.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXNumUtil.h"
#include "sdk/core/KXRequestHooks.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/core/SdkUiRoots.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/uipackage/KXUiApplyLock.h"
#include "sdk/uipackage/KXUiInitController.h"
#include "sdk/uipackage/KXUiNodeDao.h"
#include "sdk/uipackage/KXUiProjectDao.h"
#include "sdk/uipackage/KXUiUpdateTaskDao.h"
#include "sdk/uipackage/KXUpdateMatchController.h"
#include "sdk/web/KXFileManager.h"
#include "sdk/web/KXUiPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUiUpdateControllerName = "KXUiUpdateController";
constexpr int64_t kHourMs = 3'600'000;

void updateLog(std::string_view function, std::string_view message) {
    KXLogController::updateLog(kUiUpdateControllerName, function, message);
}

std::mutex& hookMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void()>& appliedHook() {
    // Allocated and never freed, so the hook stays usable during static destruction. It is read
    // and written only under hookMutex.
    static auto* hook = new std::function<void()>;  // used until the process ends
    return *hook;
}

fs::path uiRoot() {
    return KXUiPaths::documentsFilePath("kxgame/ui");
}

fs::path tmpRoot() {
    return KXUiPaths::documentsFilePath("kxgame/tmp");
}

bool isRealFolder(const fs::path& path) {
    // lstat does not follow links, so a symbolic link pointing at a folder is not treated as a
    // real folder.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Removes "file" of a delete list inside the node folder, never through a symbolic link: every
// folder on the way must be a real folder, and a link at the end is removed itself.
bool removeListedFile(const fs::path& node, const std::string& file, std::string& error) {
    // The name, which is empty when the "file" field is missing or not a string, is checked before
    // any path is built from it.
    if (!platform::isSafeRelativePath(file)) {
        error = "unsafe path";
        return false;
    }
    fs::path at = node;
    const fs::path relative(file);
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        // Every component except the last must be a real folder. For "a/b/c.js", node/a and
        // node/a/b are checked, and c.js may be a file, a folder or a link.
        if (std::next(part) == relative.end()) break;
        at /= *part;
        if (!isRealFolder(at)) {
            error = "no such folder";
            return false;
        }
    }
    at = node / relative;
    std::error_code code;
    // symlink_status looks at the entry itself, so a dangling link still counts as present and is
    // removed as a link, not through it.
    if (!fs::exists(fs::symlink_status(at, code))) {
        error = "no such file";
        return false;
    }
    fs::remove_all(at, code);
    if (code) error = code.message();
    return !code;
}

// Processes the node's "node.json" delete list; false at the first failed removal.
bool applyDeleteList(const fs::path& node, const std::string& nodeName) {
    std::string text, error;
    platform::FileProblem problem;
    if (!platform::readWholeFile(node / "node.json", platform::FileKind::description, text, problem)) {
        updateLog("updatePackage", "节点:" + nodeName + "的json文件不存在");
        return false;
    }
    // Parsed without exceptions. Malformed JSON, or a list without a "files" array, means nothing
    // to delete; only a missing node.json fails above.
    const nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    if (!list.is_object() || !list.contains("files") || !list["files"].is_array()) return true;
    for (const nlohmann::json& item : list["files"]) {
        // Non-object entries and entries whose action is anything but "D" are passed over.
        if (!item.is_object() || item.value("action", nlohmann::json()) != "D") continue;
        const nlohmann::json file = item.value("file", nlohmann::json());
        const std::string name = file.is_string() ? file.get<std::string>() : std::string();
        if (!removeListedFile(node, name, error)) {
            updateLog("updatePackage", "删除" + nodeName + "节点内的" + (node / name).string() + "失败，错误信息:" + error);
            return false;
        }
    }
    return true;
}

// A task's archive, when it lies inside the download folder.
std::optional<fs::path> taskArchive(const KXUiUpdateTaskModel& task) {
    if (task.path.empty()) return std::nullopt;
    // An empty result from sdk::confinedPath is taken to mean the stored path leads outside
    // kxgame/tmp, and no archive is used.
    const fs::path confined = sdk::confinedPath(tmpRoot(), task.path);
    if (confined.empty()) return std::nullopt;
    return confined;
}

bool unzipTaskArchive(const KXUiUpdateTaskModel& task, const fs::path& node, bool overwrite) {
    const std::optional<fs::path> archive = taskArchive(task);
    return archive && KXFileManager::unZipFile(*archive, node, overwrite);
}

// One task on the update copy; the node record to store when it succeeded.
std::optional<KXUiNodeModel> runTask(const KXUiUpdateTaskModel& task, const KXUiProjectModel& project,
                                     const fs::path& updateCopy) {
    // Built before the checks, with isValid 1 marking the node present; a delete clears it to 0
    // below.
    KXUiNodeModel record(task.projectId, task.nodeName, 1, task.entry, task.newVersion);
    // A task queued for another project fails the whole apply rather than being skipped.
    if (task.projectId != project.projectId) {
        updateLog("updatePackage", "节点:" + task.nodeName + " 的任务所属的项目标识与待解压的项目标识不符");
        return std::nullopt;
    }
    if (!platform::isSafeComponent(task.nodeName)) return std::nullopt;
    const fs::path node = updateCopy / task.nodeName;
    std::error_code error;
    switch (task.actionType) {
        case KXUiUpdateTaskModel::kAdd:
            updateLog("updatePackage", "新增节点:" + task.nodeName);
            // An add unpacks without overwriting, while an update below unpacks with overwrite
            // into the existing node folder.
            if (!unzipTaskArchive(task, node, false)) return std::nullopt;
            return record;
        case KXUiUpdateTaskModel::kDelete:
            updateLog("updatePackage", "删除节点:" + task.nodeName);
            // remove_all on a missing folder is not an error, so deleting an absent node still
            // succeeds and stores isValid 0.
            fs::remove_all(node, error);
            if (error) return std::nullopt;
            record.isValid = 0;
            return record;
        default: {
            updateLog("updatePackage", "更新节点:" + task.nodeName);
            bool ok = unzipTaskArchive(task, node, true);
            if (!ok) updateLog("updatePackage", "解压节点 " + task.path + " 包到 " + node.string() + " 失败");
            // The delete list is still processed after a failed unzip; the task fails either way.
            ok = applyDeleteList(node, task.nodeName) && ok;
            if (!ok) return std::nullopt;
            return record;
        }
    }
}

// The swap of a new project in place of the old one.
bool swapInNewProject(const KXUiProjectModel& project, const fs::path& folder, const fs::path& updateCopy) {
    // The project rows are committed before any folder is touched; the folder work runs only once
    // that commit succeeded.
    if (!KXUiProjectDao::uiProjectDao()->updateNeedUiProjectIsValid(project.projectId)) {
        updateLog("updatePackage", "项目信息入库失败");
        return false;
    }
    std::error_code error;
    // For a new project the folder was just created empty by applyLocked, and removing it makes
    // room for the rename.
    fs::remove_all(folder, error);
    if (error) return false;
    fs::rename(updateCopy, folder, error);
    if (error) return false;
    KXUiNodeDao::uiNodeDao()->deleteNodesNotBelongToProjectId(project.projectId);
    KXUiUpdateTaskDao::uiUpdateTaskDao()->clearTableData();
    // Every other entry under kxgame/ui is removed, with removal errors ignored. The loop stops at
    // the first iteration error.
    for (fs::directory_iterator it(uiRoot(), error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename() != project.name) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
    KXUiInitController::saveUiDirSize();
    KXFileManager::removeAllFilesInDir(tmpRoot());
    return true;
}

// The swap of the updated copy of the installed project.
bool swapInUpdatedProject(const KXUiProjectModel& project, const fs::path& folder, const fs::path& updateCopy) {
    // A backup that already exists stops the swap at once, so an older backup is never renamed
    // over.
    const fs::path backup = folder.string() + ".backup";
    std::error_code error;
    bool ok = !fs::exists(fs::symlink_status(backup, error));
    // Each step runs only if all the steps before it succeeded. error keeps the failing filesystem
    // error for the log and stays clear when the table step fails.
    if (ok) fs::rename(folder, backup, error), ok = !error;
    if (ok) fs::rename(updateCopy, folder, error), ok = !error;
    ok = ok && KXUiProjectDao::uiProjectDao()->updateNeedUiProjectIsValid(project.projectId) &&
         KXUiUpdateTaskDao::uiUpdateTaskDao()->clearTableData();
    if (!ok) {
        updateLog("updatePackage", "拷贝项目包或者项目信息入库失败，错误信息:" + (error ? error.message() : std::string()));
        return false;
    }
    // The backup is removed only after the table commit, and errors from that removal are ignored.
    KXFileManager::removeAllFilesInDir(tmpRoot());
    std::error_code ignored;
    fs::remove_all(backup, ignored);
    KXUiInitController::saveUiDirSize();
    return true;
}

// The end of a successful apply: the pages' caches go on the main thread, then state 5.
void finishApplied() {
    KXSharedInstance::sharedIns().setUiUpdateFreq(-1);
    // The hook is copied under the lock and run outside it, so a hook that calls
    // setPackageAppliedHook cannot deadlock on hookMutex.
    auto finish = [] {
        std::function<void()> hook;
        {
            std::lock_guard lock(hookMutex());
            hook = appliedHook();
        }
        if (hook) hook();
        KXSharedInstance::sharedIns().setUiUpdateState(5);
    };
    // The hook and state 5 run in the same main-thread call, hook first, so anything reacting to
    // state 5 finds the caches already cleared.
    platform::runOnMainThread(std::move(finish));
}

bool applyLocked() {
    // An empty task list still goes through the copy and swap, replacing the folder with an
    // unchanged copy and committing the pending row.
    const std::vector<KXUiUpdateTaskModel> tasks = KXUiUpdateTaskDao::uiUpdateTaskDao()->getAllUpdateTasks();
    const std::optional<KXUiProjectModel> pending = KXUiProjectDao::uiProjectDao()->getNeedUpdateUiProject();
    updateLog("updatePackage", "开始更新资源更新包");
    // Besides task, table and swap failures, this also ends an apply that has no pending project
    // or whose name is not a single safe component.
    auto failed = [] {
        updateLog("updatePackage", "检查初始化_更新失败");
        KXUiInitController::reset();
        KXSharedInstance::sharedIns().setUiUpdateState(4);
        return false;
    };
    if (!pending || !platform::isSafeComponent(pending->name)) return failed();
    const fs::path folder = uiRoot() / pending->name;
    // The copy sits next to the project folder, so the final rename stays inside kxgame/ui.
    const fs::path updateCopy = folder.string() + ".update";
    std::error_code error;
    const bool newProject = !fs::exists(folder, error);
    // A project without a folder is new; an empty folder is created so that there is something to
    // copy.
    if (newProject) {
        fs::create_directories(folder, error);
        updateLog("updatePackage", "待解压的项目为新增项目,创建的项目路径:" + folder.string());
    }
    std::string problem;
    // A leftover copy is refused rather than reused. This failure sets state 4 without resetting
    // the UI package.
    if (fs::exists(fs::symlink_status(updateCopy, error))) problem = updateCopy.string() + ": already there";
    if (!problem.empty() || !KXFileManager::copyUiProject(folder, updateCopy, problem)) {
        updateLog("updatePackage", "复制当前使用的项目资源到临时目录失败:" + problem);
        KXSharedInstance::sharedIns().setUiUpdateState(4);
        return false;
    }
    updateLog("updatePackage", "开始对各节点进行操作");
    std::vector<KXUiNodeModel> changed;
    // Tasks run in stored order and the first failure stops the apply. Until the swap, the live
    // project folder is untouched.
    for (const KXUiUpdateTaskModel& task : tasks) {
        std::optional<KXUiNodeModel> record = runTask(task, *pending, updateCopy);
        if (!record) {
            updateLog("updatePackage", "操作" + task.nodeName + "节点失败");
            return failed();
        }
        changed.push_back(std::move(*record));
    }
    if (!changed.empty()) {
        updateLog("updatePackage", "准备将节点信息更新到数据库中");
        // Node rows are written before the swap; when no task ran, nothing is written.
        if (!KXUiNodeDao::uiNodeDao()->specialUpdateNodes(changed)) {
            updateLog("updatePackage", "节点信息入库失败");
            return failed();
        }
    }
    updateLog("updatePackage", "节点信息入库成功");
    const bool swapped = newProject ? swapInNewProject(*pending, folder, updateCopy)
                                    : swapInUpdatedProject(*pending, folder, updateCopy);
    if (!swapped) return failed();
    updateLog("updatePackage", "检查初始化_更新成功");
    finishApplied();
    return true;
}

}  // namespace

// Not due when UI updates are off, initialisation is unfinished, or a project is already waiting.
// Otherwise it is due when there is no stored time or hours is 0, and else by elapsed time.
bool KXUiUpdateController::checkUpdateFreq(int32_t hours) {
    auto answer = [](bool due, std::string_view line) {
        updateLog("checkUpdateFreq", line);
        return due;
    };
    if (!VIDuvuVez::defaultSDK().updateUIEnable()) return answer(false, "SDK未开启UI资源更新，无需发起检查更新");
    if (!KXUiInitController::isInit()) return answer(false, "UI资源初始化还未完成，无需发起检查更新");
    if (KXUiProjectDao::uiProjectDao()->getNeedUpdateUiProject())
        return answer(false, "有待解压的项目，无需发起检查更新");
    const std::optional<nlohmann::json> stored = KXUserDefaultUtil::objectForKey(kLastCheckTimeKey);
    // A missing or non-number stored value reads as 0 and so forces a check.
    const int64_t last = stored && stored->is_number() ? stored->get<int64_t>() : 0;
    if (last == 0) return answer(true, "上次检查更新时间为空，需要发起检查更新");
    if (hours == 0) return answer(true, "更新频率为0，需要发起检查更新");
    const int64_t elapsed = KXNumUtil::getTimeStamp() - last;
    // Example: hours 6 gives a limit of 21,600,000 ms, so a check 7 hours ago is due and one 5
    // hours ago is not. A clock set back (negative elapsed) is due. With hours -1 the limit is
    // negative, so every check is due.
    if (elapsed < 0 || elapsed > static_cast<int64_t>(hours) * kHourMs)
        return answer(true, "上次检查更新时间超过更新频率，需要发起检查更新");
    return answer(false, "上次检查更新时间还未超过更新频率，无需发起检查更新");
}

void KXUiUpdateController::updateLastCheckUpdateTime() {
    updateLog("updateLastCheckUpdateTime", "更新上次资源检查更新时间为当前时间");
    // The stored value is the millisecond time stamp that checkUpdateFreq subtracts from.
    KXUserDefaultUtil::setObject(KXNumUtil::getTimeStamp(), kLastCheckTimeKey);
}

bool KXUiUpdateController::updatePackageIfNeed() {
    // tryLock does not wait. The unique_lock releases the apply lock on return, after applyLocked
    // has finished.
    const std::unique_lock<std::mutex> apply = KXUiApplyLock::tryLock();
    if (!apply.owns_lock()) {
        updateLog("updatePackageIfNeed", "另一个更新正在进行，本次不更新");
        return false;
    }
    // State 3 is set only after the lock is held, so a refused call leaves the state as it was.
    KXSharedInstance::sharedIns().setUiUpdateState(3);
    // Both are needed: tasks without a pending project, or a pending project without tasks, end at
    // state 4 with nothing changed.
    if (!KXUiUpdateTaskDao::uiUpdateTaskDao()->getAllUpdateTasks().empty() &&
        KXUiProjectDao::uiProjectDao()->getNeedUpdateUiProject()) {
        return applyLocked();
    }
    KXSharedInstance::sharedIns().setUiUpdateState(4);
    return false;
}

bool KXUiUpdateController::updatePackage() {
    const std::unique_lock<std::mutex> apply = KXUiApplyLock::tryLock();
    if (!apply.owns_lock()) {
        updateLog("updatePackage", "另一个更新正在进行，本次不更新");
        return false;
    }
    // Unlike updatePackageIfNeed, this sets no state 3 and does not check for tasks first; a
    // missing pending project then fails inside applyLocked.
    return applyLocked();
}

void KXUiUpdateController::setPackageAppliedHook(std::function<void()> hook) {
    std::lock_guard lock(hookMutex());
    // finishApplied works on a copy of the hook, so replacing it during a run affects only later
    // applies.
    appliedHook() = std::move(hook);
}

void KXUiUpdateController::installRequestHooks() {
    // Starting from the current hooks keeps fields set elsewhere; only the two fields below are
    // replaced.
    KXRequestHooks hooks = KXRequestHooks::current();
    hooks.checkUpdateFreq = [](int32_t hours) { return checkUpdateFreq(hours); };
    hooks.updateMatchCheck = [] { KXUpdateMatchController::shared()->updateMatchCheck(); };
    KXRequestHooks::install(std::move(hooks));
}
