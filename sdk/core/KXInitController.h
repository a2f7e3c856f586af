// KXInitController: SDK start-up. Obtains the device token when none is stored, fetches the
// server configuration ("system.config") and spreads it into the shared state (hosts, trusted
// domains, log and client configuration, UI update interval), fills an empty account table
// from the server's history, and posts "kxg_sdk_msg_init_fin" to the game. Made with
// std::make_shared.
#pragma once

#include <memory>

#include "platform/foundation/Notification.h"
#include "sdk/core/KXBaseRequestController.h"

class KXSiController;
class KXDownloadKxidHistoryController;

class KXInitController : public KXBaseRequestController {
  public:
    KXInitController() : KXBaseRequestController("kxg_sdk_msg_init_fin") {}

    void sdkInit();
    void handleResponse(const KXResponseModelPtr& response) override;
    void onGetSiFinish(const platform::Notification& notification);
    void onDownloadKxidHistoryFinish(const platform::Notification& notification);

  private:
    // Start-up past the token step: at once when already done, else the configuration.
    void continueWithoutToken();
    std::shared_ptr<KXInitController> self();
    void spreadConfiguration(const nlohmann::json& data);

    std::shared_ptr<KXSiController> m_siController;
    std::shared_ptr<KXDownloadKxidHistoryController> m_historyController;
};
