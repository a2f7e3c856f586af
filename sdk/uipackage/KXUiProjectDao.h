// KXUiProjectDao: the UI projects table "uiProject" in the SDK's database. Made fresh per task.
#pragma once

#include <memory>
#include <optional>

#include "sdk/core/KXBaseDao.h"
#include "sdk/uipackage/KXUiProjectModel.h"

class KXUiProjectDao : public KXBaseDao {
  public:
    static constexpr const char* kTableName = "uiProject";

    static std::unique_ptr<KXUiProjectDao> uiProjectDao();
    explicit KXUiProjectDao(std::shared_ptr<KXDatabaseQueue> queue = nullptr);
    void initTable() override;

    // The highest id; 0 for an empty table.
    int32_t getLastUiProjectId();
    std::optional<KXUiProjectModel> getLastUiProject();
    std::optional<KXUiProjectModel> getUiProjectWithId(int32_t projectId);
    // The first row (in table order) in use / with an update waiting.
    std::optional<KXUiProjectModel> getValidUiProject();
    std::optional<KXUiProjectModel> getNeedUpdateUiProject();
    // Sets isValid and state of the record's row; false when there is no such row.
    bool updateUiProject(const KXUiProjectModel& project);
    bool addUiProject(const KXUiProjectModel& project);
    // Keeps only that row, in use and with nothing waiting, in one transaction; false when it
    // does not exist.
    bool updateNeedUiProjectIsValid(int32_t projectId);
    bool deleteProjectById(int32_t projectId);

  private:
    std::optional<KXUiProjectModel> first(const std::string& where, const SqlArguments& args);
};
