// KXCommonService: what any SDK page may ask of the SDK: client, game, user and network
// information, values shared across pages, stat records, the navigation bar's style, feature
// switches, the server's configuration, toasts and the portal addresses.
#pragma once

#include "sdk/web/KXBaseService.h"

class KXCommonService : public KXBaseService {
  public:
    KXCommonService();

    void getSdkInfo(const BridgeCommand& command);
    void getGameInfo(const BridgeCommand& command);
    void getCurrUser(const BridgeCommand& command);
    void getNetworkInfo(const BridgeCommand& command);
    void setPageParams(const BridgeCommand& command);
    void getPageParams(const BridgeCommand& command);
    void clearPageParams(const BridgeCommand& command);
    void stat(const BridgeCommand& command);
    void uploadLog(const BridgeCommand& command);
    void setNativeUIStyle(const BridgeCommand& command);
    void getFeatureSwitch(const BridgeCommand& command);
    void getClientConfig(const BridgeCommand& command);
    void toast(const BridgeCommand& command);
    void getUrl(const BridgeCommand& command);
};
