// KXTipsDao: the tip messages of the SDK's database, table "msgTipsInfo". A message is
// identified by (msg_id, kxid); addTips keeps one row per pair. Made fresh per task; every
// new object checks the schema (adding the extension column to tables made before it).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "sdk/core/KXBaseDao.h"
#include "sdk/tips/KXTipsModel.h"

class KXTipsDao : public KXBaseDao {
  public:
    static constexpr const char* kTableName = "msgTipsInfo";

    static std::unique_ptr<KXTipsDao> tipsDao();
    explicit KXTipsDao(std::shared_ptr<KXDatabaseQueue> queue = nullptr);
    void initTable() override;

    // Inserts new pairs and updates stored ones, all in one transaction; false for an empty
    // list. A pair listed twice is written once, with the later record's values.
    bool addTips(const std::vector<KXTipsModel>& tips);
    // The user's rows of a kind and display state valid at `currentTime` (start <= t < end),
    // ordered by priority and then by id when the direction words are "asc" or "desc" (any
    // case; other words add no order); limit 0 means all. nullopt (not an empty list) for an
    // empty kxid, a negative kind, state or limit, or a time of 0 or less.
    std::optional<std::vector<KXTipsModel>> getTips(std::string_view kxid, int32_t msgType, int32_t isDisplay,
                                                    int64_t currentTime, std::string_view incrementIdSortDirection,
                                                    std::string_view prioritySortDirection, int32_t limit);
    bool deleteTipsById(int32_t incrementId);
    // Deletes the user's rows that ended at or before the time.
    bool deleteTipsByKxid(std::string_view kxid, int64_t currentTime);
    bool updateTipsDisplayStateById(int32_t incrementId, int32_t displayState);
    bool updateTipsDisplayStateByKxid(std::string_view kxid, int32_t displayState);
    // Rows stored under the account name move to the platform id.
    bool updateTipsAccountToKxid(std::string_view account, std::string_view kxid);
    bool isExist(int32_t msgId, std::string_view kxid);

    static KXTipsModel formatFromResultSet(const SqlRows& row);
};
