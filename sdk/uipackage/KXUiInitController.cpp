/*
 * Installs the bundled default UI package into Documents and checks that the installed copy is
 * still the one recorded. installNow runs four steps in order: storing project and node rows from
 * the description, copying the project folder from the bundle, recording the folder size and
 * recording the pack time. The first failure stops the chain and calls reset. The init flag is
 * cleared first and set only after all four steps succeed, so an interrupted install reads as not
 * installed. checkIntegrity compares the stored pack time and folder size with the description and
 * the folder, and prepareUiPackage chooses at start-up between updating, reinstalling and
 * installing.
 */
#include "sdk/uipackage/KXUiInitController.h"

#include <chrono>

#include "platform/foundation/SafeNames.h"
#include "platform/foundation/ThreadPool.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/core/SdkUiRoots.h"
#include "sdk/uipackage/KXUIProjectXMLUtil.h"
#include "sdk/uipackage/KXUiApplyLock.h"
#include "sdk/uipackage/KXUiNodeDao.h"
#include "sdk/uipackage/KXUiProjectDao.h"
#include "sdk/uipackage/KXUiUpdateController.h"
#include "sdk/uipackage/KXUiUpdateTaskDao.h"
#include "sdk/web/KXFileManager.h"
#include "sdk/web/KXUiPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUiInitControllerName = "KXUiInitController";

void updateLog(std::string_view function, std::string_view message) {
    KXLogController::updateLog(kUiInitControllerName, function, message);
}

// The step's outcome on the update log: "<step>成功" or "<step>失败".
bool logged(bool ok, std::string_view step) {
    updateLog("initUi", std::string(step) + (ok ? "成功" : "失败"));
    return ok;
}

fs::path uiRoot() {
    return KXUiPaths::documentsFilePath("kxgame/ui");
}

}  // namespace

void KXUiInitController::initUi() {
    updateLog("initUi", "UI初始化开始");
    // Runs on the global pool with a fresh controller; the caller gets no result.
    platform::ThreadPool::global().async([] { KXUiInitController().installNow(); });
}

bool KXUiInitController::installNow() {
    KXUserDefaultUtil::setBool(false, kUiInitKey);
    // && short-circuits: after a failed step, the later steps neither run nor log.
    const bool installed =
        logged(KXUIProjectXMLUtil::readDefaultXmlAndSaveToDb(), "[读取资源配置文件，并将信息写到数据库]") &&
        logged(copyDefaultUiDirToDocument(), "[拷贝默认UI资源到Documents]") &&
        logged(saveUiDirSize(), "[保存UI目录大小到UserDefault]") &&
        logged(savePackTime(), "[保存默认资源的打包时间到UserDefault]");
    if (installed) {
        KXUserDefaultUtil::setBool(true, kUiInitKey);
        updateLog("initUi", "UI初始化成功");
    } else {
        updateLog("initUi", "UI初始化失败，回到解放前");
        reset();
    }
    return installed;
}

bool KXUiInitController::copyDefaultUiDirToDocument() {
    const auto started = std::chrono::steady_clock::now();
    // Uses the project row written by readDefaultXmlAndSaveToDb; a name that is not a single plain
    // path component is refused because it becomes a folder name.
    const std::optional<KXUiProjectModel> project = KXUiProjectDao::uiProjectDao()->getValidUiProject();
    if (!project || !platform::isSafeComponent(project->name)) {
        updateLog("copyDefaultUiDirToDocument", "资源模块－初始化界面配置-失败，数据库中有效资源项目为空");
        return false;
    }
    const std::optional<fs::path> source = KXUiPaths::bundlePathForResource("kxgame/ui/" + project->name, "");
    std::error_code error;
    if (!source || !fs::is_directory(*source, error)) {
        updateLog("copyDefaultUiDirToDocument", "资源模块－初始化界面配置-失败，初始化资源项目为空");
        return false;
    }
    const fs::path kxgame = KXUiPaths::documentsFilePath("kxgame");
    if (!fs::exists(kxgame, error) && !fs::create_directory(kxgame, error)) {
        updateLog("copyDefaultUiDirToDocument", "创建kxgame目录失败,错误:" + error.message());
        return false;
    }
    // symlink_status lets a link at kxgame/ui be seen and removed itself; the comma expression
    // makes a remove_all error the result of the condition.
    if (fs::exists(fs::symlink_status(uiRoot(), error)) && (fs::remove_all(uiRoot(), error), error)) {
        updateLog("copyDefaultUiDirToDocument", "清空kxgame/ui目录失败,错误:" + error.message());
        return false;
    }
    // create_directory returns false when the path already exists, so the removal above must have
    // succeeded.
    if (!fs::create_directory(uiRoot(), error)) {
        updateLog("copyDefaultUiDirToDocument", "创建kxgame/ui目录失败,错误:" + error.message());
        return false;
    }
    // By the UI tree's rule: a link inside the tree is copied as what it names, one that leads
    // out refuses the tree, which would let the pages read from anywhere. The check's answer
    // stands for the bundle's files too: a refused tree gives none.
    std::string problem;
    const std::optional<std::vector<sdk::UiTreeEntry>> entries =
        sdk::checkBundledUiProject(project->name, problem);
    if (!entries || !KXFileManager::copyUiProject(*entries, uiRoot() / project->name, problem)) {
        sdk::logUiProjectRefusal({true, project->name, problem});
        updateLog("copyDefaultUiDirToDocument", "拷贝默认项目文件到Documents失败,错误:" + problem);
        return false;
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    KXLogController::debugLog(kUiInitControllerName, "copyDefaultUiDirToDocument",
                              "UI资源更新，复制花费时间为：" + std::to_string(spent.count()));
    return true;
}

bool KXUiInitController::savePackTime() {
    const std::optional<std::string> packTime = KXUIProjectXMLUtil::packTimeInXMLDocument();
    if (!packTime || packTime->empty()) return false;
    KXUserDefaultUtil::setObject(*packTime, kPackTimeKey);
    return true;
}

bool KXUiInitController::isInit() {
    return KXUserDefaultUtil::boolForKey(kUiInitKey);
}

bool KXUiInitController::checkIntegrity() {
    // Held until the check returns, so an apply cannot start partway through it.
    const std::unique_lock<std::mutex> apply = KXUiApplyLock::tryLock();
    if (!apply.owns_lock() || KXSharedInstance::sharedIns().uiUpdateState() == 3) {
        updateLog("checkIntegrity", "完整性校验:资源包正在更新，跳过校验");
        return true;
    }
    updateLog("checkIntegrity", "开始完整性校验");
    const std::optional<std::string> stored = KXUserDefaultUtil::stringForKey(kPackTimeKey);
    if (!stored || stored->empty()) {
        updateLog("checkIntegrity", "完整性校验:UserDefault中没有保存的PackTime");
        return false;
    }
    const std::optional<std::string> packTime = KXUIProjectXMLUtil::packTimeInXMLDocument();
    // A pack time that is missing from the description, or that differs from the stored one, fails
    // the check, and the caller then resets and installs again.
    if (!packTime || packTime->empty() || *packTime != *stored) {
        updateLog("checkIntegrity", "完整性校验:默认资源的打包时间发生了变更");
        return false;
    }
    std::error_code error;
    if (!fs::exists(uiRoot(), error)) {
        updateLog("checkIntegrity", "完整性校验:" + uiRoot().string() + "不存在");
        return false;
    }
    if (!KXUiProjectDao::uiProjectDao()->getValidUiProject()) {
        updateLog("checkIntegrity", "完整性校验:数据库中有效项目不存在，数据库可能被破坏");
        return false;
    }
    const int64_t size = KXFileManager::folderSizeAtPath(uiRoot());
    const std::optional<nlohmann::json> recorded = KXUserDefaultUtil::objectForKey(kUiDirSizeKey);
    // The size must have been stored as a JSON integer; any other type fails like a missing one.
    if (!recorded || !recorded->is_number_integer()) {
        updateLog("checkIntegrity", std::string("完整性校验:userDefault中的") + kUiDirSizeKey + "不存在");
        return false;
    }
    // Only the total size of kxgame/ui is compared, so a change that keeps the size still passes.
    if (recorded->get<int64_t>() != size) {
        updateLog("checkIntegrity", "完整性校验:资源包已被修改，重置资源与数据库");
        return false;
    }
    updateLog("checkIntegrity", "完整性校验:资源包完整");
    return true;
}

bool KXUiInitController::saveUiDirSize() {
    std::error_code error;
    if (!fs::exists(uiRoot(), error)) return false;
    KXUserDefaultUtil::setObject(KXFileManager::folderSizeAtPath(uiRoot()), kUiDirSizeKey);
    return true;
}

void KXUiInitController::reset() {
    KXUserDefaultUtil::removeObjectForKey(kUiInitKey);
    KXUserDefaultUtil::removeObjectForKey(kUiDirSizeKey);
    KXSharedInstance::sharedIns().setUiUpdateFreq(-1);
    KXUiProjectDao::uiProjectDao()->clearTableData();
    KXUiNodeDao::uiNodeDao()->clearTableData();
    KXUiUpdateTaskDao::uiUpdateTaskDao()->clearTableData();
    std::error_code ignored;
    fs::remove_all(uiRoot(), ignored);  // never follows links out of the tree
}

void KXUiInitController::prepareUiPackage(bool inBackground) {
    // isInit comes first, so a package that was never installed skips the integrity check.
    const bool intact = isInit() && checkIntegrity();
    if (intact) {
        KXUiUpdateController::updatePackageIfNeed();
        return;
    }
    // Reset only when a flagged install failed its check; the never-installed case goes straight
    // to installing.
    if (isInit()) reset();
    KXUiInitController controller;
    if (inBackground) {
        controller.initUi();
    } else {
        updateLog("initUi", "UI初始化开始");
        controller.installNow();
    }
}

void KXUiInitController::installPathSources() {
    // Given as callbacks, so the paths follow later changes to the init flag and the description.
    KXUiPaths::setSources({[] { return isInit(); },
                           [] { return KXUIProjectXMLUtil::getDefaultProjectName().value_or(std::string()); }});
    KXUiPaths::installProjectLocator();
}
