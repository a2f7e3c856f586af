// KXDownloadKxidHistoryController: fills an empty account table from the server's account
// history ("kxid.user.kxidHistory"), newest first, and posts
// "kx_notificaton_name_get_kxid_history_fin" with the reply (its data cleared) when done.
#pragma once

#include "sdk/core/KXBaseRequestController.h"

class KXDownloadKxidHistoryController : public KXBaseRequestController {
  public:
    KXDownloadKxidHistoryController() : KXBaseRequestController("kx_notificaton_name_get_kxid_history_fin") {}

    // Asks the server only while the account table is empty; otherwise posts success at once.
    void downloadKxidHistoryIfNeed();
    void handleResponse(const KXResponseModelPtr& response) override;
};
