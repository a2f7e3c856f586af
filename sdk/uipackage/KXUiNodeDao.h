// KXUiNodeDao: the nodes of UI projects, table "uiNode" in the SDK's database. Made fresh per task.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "sdk/core/KXBaseDao.h"
#include "sdk/uipackage/KXUiNodeModel.h"

class KXUiNodeDao : public KXBaseDao {
  public:
    static constexpr const char* kTableName = "uiNode";

    static std::unique_ptr<KXUiNodeDao> uiNodeDao();
    explicit KXUiNodeDao(std::shared_ptr<KXDatabaseQueue> queue = nullptr);
    void initTable() override;

    std::vector<KXUiNodeModel> getIsValidUiNodesByProjectId(int32_t projectId);
    std::optional<KXUiNodeModel> getIsValidUiNodesByProjectId(int32_t projectId, std::string_view nodeName);
    // All in one transaction.
    bool addUiNodes(const std::vector<KXUiNodeModel>& nodes);
    // An apply's node changes: records of isValid 0 are deleted at once; the others are
    // inserted or updated together in one transaction, whose result this is.
    bool specialUpdateNodes(const std::vector<KXUiNodeModel>& nodes);
    bool deleteNodesByProjectId(int32_t projectId, std::string_view nodeName);
    bool deleteNodesNotBelongToProjectId(int32_t projectId);
};
