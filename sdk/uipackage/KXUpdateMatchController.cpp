/*
 * Runs one UI package update check from the request to the stored tasks. updateMatchCheck takes
 * the apply lock without waiting, marks uiUpdateState 1, clears leftover task rows and any pending
 * project, and posts the installed project's node names and versions. handleResponse validates the
 * reply, queues the nodes that carry an archive and starts downloadCurrIndexFile, which fetches
 * them one at a time through a single download controller whose finish notification calls
 * downloadFileFinish. After the last archive, storeTasks writes the project row and one task per
 * node change, sets state 2 and posts success. Every failure goes through packageDownloadFail,
 * which sets state 4, deletes the temporary archives and resets the tables.
 */
#include "sdk/uipackage/KXUpdateMatchController.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/SafeNames.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXStringUtil.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/uipackage/KXUIPackageDownloadController.h"
#include "sdk/uipackage/KXUIProjectXMLUtil.h"
#include "sdk/uipackage/KXUiApplyLock.h"
#include "sdk/uipackage/KXUiNodeDao.h"
#include "sdk/uipackage/KXUiProjectDao.h"
#include "sdk/uipackage/KXUiUpdateController.h"
#include "sdk/uipackage/KXUiUpdateTaskDao.h"
#include "sdk/web/KXUiPaths.h"

namespace {

constexpr const char* kUpdateMatchControllerName = "KXUpdateMatchController";

void updateLog(std::string_view function, std::string_view message) {
    KXLogController::updateLog(kUpdateMatchControllerName, function, message);
}

// Gives "" when the value is not an object, the key is absent or its value is not a string, so a
// numeric "file" counts the same as a missing one.
std::string textOf(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool isSha256Hex(const std::string& text) {
    // Exactly 64 characters, each a hex digit in either case; 64 'a' characters pass, while 63
    // characters or any 'g' fail.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(c) != 0; });
}

std::shared_ptr<KXUpdateMatchController>& sharedSlot() {
    // The slot is never deleted, so the shared pointer is not destroyed during static destruction.
    static auto* slot = new std::shared_ptr<KXUpdateMatchController>;  // used until the process ends
    return *slot;
}

}  // namespace

std::shared_ptr<KXUpdateMatchController> KXUpdateMatchController::shared() {
    std::shared_ptr<KXUpdateMatchController>& slot = sharedSlot();
    // Created on the first call; there is no locking here.
    if (!slot) slot = std::make_shared<KXUpdateMatchController>();
    return slot;
}

void KXUpdateMatchController::resetSharedForTesting() {
    // Only the slot's reference is dropped: holders of the old pointer keep that instance alive,
    // and the next shared() makes a fresh one.
    sharedSlot() = nullptr;
}

void KXUpdateMatchController::updateMatchCheck() {
    updateLog("updateMatchCheck", "开始尝试检查更新");
    // checkRunning_ covers only the request in flight, since handleResponse clears it first; the
    // state-1 test below covers the downloads that follow.
    if (checkRunning_) {
        updateLog("updateMatchCheck", "上一个更新请求还未完成");
        return;
    }
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    if (shared.uiUpdateState() == 1) {
        updateLog("updateMatchCheck", "另一个线程正在下载资源包，当前线程退出");
        return;
    }
    // An apply changes the tables and the tree this check would start from.
    const std::unique_lock<std::mutex> apply = KXUiApplyLock::tryLock();
    // The lock does not wait, and it is released when this function returns, so it guards the
    // table reset and the request building but not the reply.
    if (!apply.owns_lock() || shared.uiUpdateState() == 3) {
        updateLog("updateMatchCheck", "资源包正在更新，本次不检查");
        return;
    }
    // Set before the reset so a call arriving meanwhile sees 1 and leaves.
    shared.setUiUpdateState(1);
    // Removes task rows from an earlier run and rolls back its pending project, so the valid
    // project read next reflects the installed state.
    resetProjcetAndUpdateTaskTable();
    arrayNodesNeedDownload_.clear();
    const std::optional<KXUiProjectModel> valid = KXUiProjectDao::uiProjectDao()->getValidUiProject();
    if (!valid || valid->projectId <= 0 || valid->name.empty()) {
        updateLog("updateMatchCheck", "当前数据库不存在有效项目");
        // Returns without a request and without a notification, leaving checkRunning_ false.
        shared.setUiUpdateState(4);
        return;
    }
    nlohmann::json nodes = nlohmann::json::array();
    // Each valid node adds one {"nbr": name, "ver": version} entry, so two installed nodes give a
    // two-element array.
    for (const KXUiNodeModel& node : KXUiNodeDao::uiNodeDao()->getIsValidUiNodesByProjectId(valid->projectId))
        nodes.push_back({{"nbr", node.name}, {"ver", node.version}});
    const nlohmann::json data = {{"projectNbr", valid->name}, {"nodes", nodes}};
    // Set just before posting, so a second call during the request returns early.
    checkRunning_ = true;
    postData(data, "update.match.check", KXUrlUtil::updateUrlStr());
    updateLog("updateMatchCheck", "发起检查更新请求，data:" + KXStringUtil::logText(data));
}

std::string KXUpdateMatchController::unsafeReplyNames(const nlohmann::json& data) {
    // Reports the first field that fails, in the order projectNbr, then for each node nbr, file,
    // entry and sha256. Empty file and entry are allowed because they mean "none". A present
    // sha256 that is not a string fails, because textOf gives "".
    if (!platform::isSafeComponent(textOf(data, "projectNbr"))) return "projectNbr";
    const nlohmann::json nodes = data.value("nodes", nlohmann::json());
    // A missing or non-array "nodes" is walked as an empty array, so it passes.
    for (const nlohmann::json& node : nodes.is_array() ? nodes : nlohmann::json::array()) {
        if (!node.is_object() || !platform::isSafeComponent(textOf(node, "nbr"))) return "nbr";
        const std::string file = textOf(node, "file");
        const std::string entry = textOf(node, "entry");
        if (!file.empty() && !platform::isSafeComponent(file)) return "file";
        if (!entry.empty() && !platform::isSafeRelativePath(entry)) return "entry";
        if (node.contains("sha256") && !isSha256Hex(textOf(node, "sha256"))) return "sha256";
    }
    return {};
}

void KXUpdateMatchController::handleResponse(const KXResponseModelPtr& response) {
    // Cleared first so a new check can start even when this reply fails.
    checkRunning_ = false;
    updateLog("handleResponse", "检查更新返回:" + response->description());
    // Recorded for every reply, failed or not.
    KXUiUpdateController::updateLastCheckUpdateTime();
    const nlohmann::json& data = response->data();
    if (!response->isSuccess() || !data.is_object()) {
        updateLog("handleResponse", "检查更新接口请求失败");
        packageDownloadFail();
        return;
    }
    const std::string projectNbr = textOf(data, "projectNbr");
    arrayNodeServer_.clear();
    // arrayNodeServer_ keeps the reply's node objects in server order; a missing or non-array
    // "nodes" leaves it empty.
    if (const auto nodes = data.find("nodes"); nodes != data.end() && nodes->is_array())
        arrayNodeServer_.assign(nodes->begin(), nodes->end());

    // When the project XML names nodes that need an entry, each must come back with a non-empty
    // "entry". Matching names are erased and any remainder fails. For example, required {a, b}
    // with only a carrying an entry leaves b. When the util gives nothing, the check is skipped.
    if (std::optional<std::vector<std::string>> missing = KXUIProjectXMLUtil::defaultEntryNotNilNodesArray()) {
        for (const nlohmann::json& node : arrayNodeServer_) {
            if (!textOf(node, "entry").empty())
                missing->erase(std::remove(missing->begin(), missing->end(), textOf(node, "nbr")), missing->end());
        }
        if (!missing->empty()) {
            updateLog("handleResponse", "下发的项目" + projectNbr + "信息错误(节点缺失，或者节点入口文件为空)");
            packageDownloadFail();
            return;
        }
    }
    if (projectNbr.empty()) {
        updateLog("handleResponse", "检查更新接口返回的项目信息为空");
        packageDownloadFail();
        return;
    }
    if (const std::string unsafe = unsafeReplyNames(data); !unsafe.empty()) {
        updateLog("handleResponse", "下发的项目" + projectNbr + "的" + unsafe + "不合法");
        packageDownloadFail();
        return;
    }
    const std::optional<KXUiProjectModel> valid = KXUiProjectDao::uiProjectDao()->getValidUiProject();
    // The reply is matched by name only. A match reuses the installed row marked pending;
    // otherwise a new model is built from the name.
    const bool installedProject = valid && valid->name == projectNbr;
    if (installedProject) {
        updateLog("handleResponse", "下发的项目" + projectNbr + "为已有项目");
        modelUpdateProject_ = *valid;
        // The pending state lives only in memory until storeTasks writes it.
        modelUpdateProject_.state = 1;
    } else {
        updateLog("handleResponse", "下发的项目" + projectNbr + "为新增项目");
        modelUpdateProject_ = KXUiProjectModel(projectNbr, 0, 1);
    }
    arrayNodesNeedDownload_.clear();
    // Only nodes with a non-empty "file" are downloaded. For an installed project, nodes without
    // one are left as they are.
    for (const nlohmann::json& node : arrayNodeServer_) {
        if (!textOf(node, "file").empty()) {
            arrayNodesNeedDownload_.push_back(node);
        } else if (!installedProject) {
            // Every node of a new project is unpacked from its archive; one without could only
            // fail the apply, losing the installed package with it.
            updateLog("handleResponse", "新增项目的节点" + textOf(node, "nbr") + "没有节点包");
            packageDownloadFail();
            return;
        }
    }
    // With nothing to download, success is posted at state 4 and no task rows are written.
    if (arrayNodesNeedDownload_.empty()) {
        updateLog("handleResponse", "没有需要下载更新的节点包");
        KXSharedInstance::sharedIns().setUiUpdateState(4);
        packageDownloadSucc();
        return;
    }
    updateLog("handleResponse", "需下载包的节点:" + nlohmann::json(arrayNodesNeedDownload_).dump());
    // Starts at the first queued node; downloadFileFinish advances the index.
    indexNodesDownloadingInArray_ = 0;
    downloadCurrIndexFile();
}

void KXUpdateMatchController::downloadCurrIndexFile() {
    // An index out of range, such as -1 before any reply, returns silently.
    if (indexNodesDownloadingInArray_ < 0 ||
        static_cast<size_t>(indexNodesDownloadingInArray_) >= arrayNodesNeedDownload_.size()) {
        return;
    }
    // One download controller is created lazily and reused for every archive.
    if (!m_controllerPackageDownload) m_controllerPackageDownload = std::make_shared<KXUIPackageDownloadController>();
    const nlohmann::json& node = arrayNodesNeedDownload_[static_cast<size_t>(indexNodesDownloadingInArray_)];
    const std::string file = textOf(node, "file");
    updateLog("downloadCurrIndexFile", "开始下载节点包:" + file);
    // The observer is added before each download and removed in downloadFileFinish.
    // shared_from_this needs this object to be owned by a shared pointer, as shared() provides.
    m_controllerPackageDownload->addOwnNotificationObserverWithTarget(
        std::static_pointer_cast<KXUpdateMatchController>(shared_from_this()),
        &KXUpdateMatchController::downloadFileFinish);
    std::optional<std::string> sha256;
    // The hash is passed only when the key exists; unsafeReplyNames has already required 64 hex
    // digits.
    if (node.contains("sha256")) sha256 = textOf(node, "sha256");
    m_controllerPackageDownload->downloadFile(file, modelUpdateProject_.name, sha256);
}

void KXUpdateMatchController::downloadFileFinish(const platform::Notification& notification) {
    // Removed first, so no later notification from this controller reaches this method before the
    // next download registers again.
    m_controllerPackageDownload->removeNotificationObserverWithTarget(this);
    const KXResponseModelPtr* result = notification.objectAs<KXResponseModelPtr>();
    // Any missing, empty or failed result aborts the whole check, and the archives already fetched
    // are deleted with the tmp folder.
    if (result == nullptr || !*result || !(*result)->isSuccess()) {
        updateLog("downloadFileFinish", "节点包下载失败");
        packageDownloadFail();
        return;
    }
    updateLog("downloadFileFinish", "节点包下载完成");
    // With 3 archives, indexes 0 and 1 advance; at index 2 the test 3 < 3 is false, so the tasks
    // are stored.
    if (static_cast<size_t>(indexNodesDownloadingInArray_) + 1 < arrayNodesNeedDownload_.size()) {
        ++indexNodesDownloadingInArray_;
        downloadCurrIndexFile();
        return;
    }
    updateLog("downloadFileFinish", "所有节点包下载完成，准备将信息入库");
    storeTasks();
}

std::string KXUpdateMatchController::archivePath(const nlohmann::json& node) const {
    return KXUiPaths::documentsFilePath("kxgame/tmp/" + modelUpdateProject_.name + "/" + textOf(node, "file")).string();
}

void KXUpdateMatchController::storeTasks() {
    // The valid project is read again after the downloads. Without one, even a new project fails
    // here.
    const std::optional<KXUiProjectModel> valid = KXUiProjectDao::uiProjectDao()->getValidUiProject();
    if (!valid) {
        updateLog("downloadFileFinish", "当前数据库不存在有效项目");
        packageDownloadFail();
        return;
    }
    // Decided by name against the valid row, as handleResponse did.
    const bool stored = modelUpdateProject_.name == valid->name ? storeTasksOfInstalledProject(*valid)
                                                                : storeTasksOfNewProject();
    if (!stored) {
        packageDownloadFail();
        return;
    }
    // State 2 records that tasks are stored and waiting for the apply.
    KXSharedInstance::sharedIns().setUiUpdateState(2);
    packageDownloadSucc();
}

bool KXUpdateMatchController::storeTasksOfInstalledProject(const KXUiProjectModel& valid) {
    KXUiProjectModel pending = valid;
    pending.state = 1;
    // The row's pending state is written before any task; if this fails, no task is stored.
    if (!KXUiProjectDao::uiProjectDao()->updateUiProject(pending)) {
        updateLog("downloadFileFinish", "更新数据库已有项目信息状态失败");
        return false;
    }
    updateLog("downloadFileFinish", "更新数据库已有项目信息状态成功");
    std::vector<KXUiNodeModel> local = KXUiNodeDao::uiNodeDao()->getIsValidUiNodesByProjectId(valid.projectId);
    std::unique_ptr<KXUiUpdateTaskDao> tasks = KXUiUpdateTaskDao::uiUpdateTaskDao();
    bool allStored = true;
    // A node with an archive becomes an update task when it is installed and an add task
    // otherwise. Each matched local node is removed whether or not an archive came, so what
    // remains afterwards are nodes the server no longer lists.
    for (const nlohmann::json& node : arrayNodeServer_) {
        const std::string name = textOf(node, "nbr");
        const auto installed = std::find_if(local.begin(), local.end(), [&](const KXUiNodeModel& n) { return n.name == name; });
        if (!textOf(node, "file").empty()) {
            const bool update = installed != local.end();
            const KXUiUpdateTaskModel task(valid.projectId, name, archivePath(node), textOf(node, "entry"),
                                           update ? KXUiUpdateTaskModel::kUpdate : KXUiUpdateTaskModel::kAdd,
                                           textOf(node, "ver"));
            // A failed row is logged and the loop continues; the false result makes storeTasks
            // reset everything.
            if (!tasks->addUpdateTask(task)) {
                allStored = false;
                updateLog("downloadFileFinish", std::string(update ? "新增节点的更新任务失败" : "新增节点的新增任务失败") +
                                                    "，节点信息:" + node.dump());
            }
        }
        if (installed != local.end()) local.erase(installed);
    }
    // Local {a, b, c} against server {a with file, b} gives an update for a, nothing for b and a
    // delete for c.
    for (const KXUiNodeModel& gone : local) {
        if (!tasks->addUpdateTask(KXUiUpdateTaskModel::initDeleteActionModel(valid.projectId, gone.name))) {
            allStored = false;
            updateLog("downloadFileFinish", "新增节点的删除任务失败，节点信息:" + gone.description());
        }
    }
    if (allStored) updateLog("downloadFileFinish", "已有项目信息更新成功，所有更新任务信息入库成功");
    return allStored;
}

bool KXUpdateMatchController::storeTasksOfNewProject() {
    std::unique_ptr<KXUiProjectDao> projects = KXUiProjectDao::uiProjectDao();
    // The project's id is learned by reading back the last row after the insert.
    if (modelUpdateProject_.name.empty() || !projects->addUiProject(modelUpdateProject_)) {
        updateLog("downloadFileFinish", "新项目信息入库失败");
        return false;
    }
    updateLog("downloadFileFinish", "新项目信息入库成功");
    const std::optional<KXUiProjectModel> added = projects->getLastUiProject();
    if (!added) return false;
    // The stored row replaces the model, so archivePath and later steps use it.
    modelUpdateProject_ = *added;
    std::unique_ptr<KXUiUpdateTaskDao> tasks = KXUiUpdateTaskDao::uiUpdateTaskDao();
    // handleResponse required an archive for every node of a new project, so each node gets an add
    // task; the first failure stops and reports false.
    for (const nlohmann::json& node : arrayNodeServer_) {
        const KXUiUpdateTaskModel task(added->projectId, textOf(node, "nbr"), archivePath(node), textOf(node, "entry"),
                                       KXUiUpdateTaskModel::kAdd, textOf(node, "ver"));
        if (!tasks->addUpdateTask(task)) {
            updateLog("downloadFileFinish", "新节点更新任务信息入库失败，节点信息:" + node.dump());
            return false;
        }
    }
    updateLog("downloadFileFinish", "新项目信息及所有更新任务信息入库成功");
    return true;
}

void KXUpdateMatchController::packageDownloadSucc() {
    // The caller has already set the state: 2 after stored tasks, 4 when there was nothing to
    // download.
    postNotificationWithResponse(KXResponseModel::succResponse());
    updateLog("packageDownloadSucc", "检查更新成功");
}

void KXUpdateMatchController::packageDownloadFail() {
    // Any error while removing is caught in the error code instead of thrown. The whole tmp folder
    // goes, not only this project's.
    KXSharedInstance::sharedIns().setUiUpdateState(4);
    std::error_code ignored;
    std::filesystem::remove_all(KXUiPaths::documentsFilePath("kxgame/tmp"), ignored);
    resetProjcetAndUpdateTaskTable();
    postNotificationWithResponse(KXResponseModel::failDefaultResponse());
    updateLog("packageDownloadFail", "检查更新失败");
}

void KXUpdateMatchController::resetProjcetAndUpdateTaskTable() {
    // Empties the task table. A pending project that is still valid goes back to state 0; one that
    // is not valid is deleted. The results of these writes are not checked.
    KXUiUpdateTaskDao::uiUpdateTaskDao()->clearTableData();
    std::unique_ptr<KXUiProjectDao> projects = KXUiProjectDao::uiProjectDao();
    const std::optional<KXUiProjectModel> pending = projects->getNeedUpdateUiProject();
    if (!pending) return;
    if (pending->isValid == 1) {
        KXUiProjectModel back = *pending;
        back.state = 0;
        projects->updateUiProject(back);
    } else {
        projects->deleteProjectById(pending->projectId);
    }
}
