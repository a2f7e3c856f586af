// KXUiUpdateTaskDao: the tasks a finished download leaves for the apply step, table
// "uiUpdateTask" in the SDK's database. Made fresh per task.
#pragma once

#include <memory>
#include <vector>

#include "sdk/core/KXBaseDao.h"
#include "sdk/uipackage/KXUiUpdateTaskModel.h"

class KXUiUpdateTaskDao : public KXBaseDao {
  public:
    static constexpr const char* kTableName = "uiUpdateTask";

    static std::unique_ptr<KXUiUpdateTaskDao> uiUpdateTaskDao();
    explicit KXUiUpdateTaskDao(std::shared_ptr<KXDatabaseQueue> queue = nullptr);
    void initTable() override;

    // Every task in the order they were added.
    std::vector<KXUiUpdateTaskModel> getAllUpdateTasks();
    bool addUpdateTask(const KXUiUpdateTaskModel& task);
};
