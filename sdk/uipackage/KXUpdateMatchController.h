// KXUpdateMatchController: the UI package update check. Sends the installed project's name and
// node versions ("update.match.check"); the reply lists the project's nodes as the server has
// them, each with the archive to fetch when it changed. The archives are fetched one at a time,
// then one task row per node change is stored for the apply (KXUiUpdateController). The shared
// uiUpdateState says where the work stands (1 running, 2 waiting to apply, 4 nothing or failed).
//
// Names from the server become paths, so they are checked first: "projectNbr", node "nbr" and
// "file" must be single safe components and "entry" a safe relative path; an optional
// "sha256" per node must be 64 hexadecimal digits and is checked on the archive. A new
// project with a node without an archive fails the check (its apply could only fail).
// Posts "kx_notification_name_all_ui_package_down_fin" with the result of every check that
// reached the server. Runs on the main thread.
#pragma once

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Notification.h"
#include "sdk/core/KXBaseRequestController.h"
#include "sdk/uipackage/KXUiProjectModel.h"

class KXUIPackageDownloadController;

class KXUpdateMatchController : public KXBaseRequestController {
  public:
    static constexpr const char* kNotificationName = "kx_notification_name_all_ui_package_down_fin";

    KXUpdateMatchController() : KXBaseRequestController(kNotificationName) {}

    // The shared instance the request layer's checks use (made on first use).
    static std::shared_ptr<KXUpdateMatchController> shared();
    static void resetSharedForTesting();

    void updateMatchCheck();
    void handleResponse(const KXResponseModelPtr& response) override;
    void downloadCurrIndexFile();
    void downloadFileFinish(const platform::Notification& notification);
    void packageDownloadSucc();
    void packageDownloadFail();
    static void resetProjcetAndUpdateTaskTable();

    const std::vector<nlohmann::json>& arrayNodeServer() const { return arrayNodeServer_; }

  private:
    // Why the reply's names cannot be used, or empty.
    static std::string unsafeReplyNames(const nlohmann::json& data);
    void storeTasks();
    bool storeTasksOfInstalledProject(const KXUiProjectModel& valid);
    bool storeTasksOfNewProject();
    std::string archivePath(const nlohmann::json& node) const;

    std::vector<nlohmann::json> arrayNodeServer_;
    std::vector<nlohmann::json> arrayNodesNeedDownload_;
    int32_t indexNodesDownloadingInArray_ = -1;
    KXUiProjectModel modelUpdateProject_;
    std::shared_ptr<KXUIPackageDownloadController> m_controllerPackageDownload;
    bool checkRunning_ = false;
};
