// DEDedServerService: "callSdkServer" sends a page's call of any SDK service ("service",
// "data") through the page service proxy (KXTransitController), one proxy per callback id, so
// several calls run at once and each answer reaches its own callback.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/web/KXBaseService.h"

class KXTransitController;

class DEDedServerService : public KXBaseService {
  public:
    DEDedServerService();

    void callSdkServer(const BridgeCommand& command);
    void onCallSdkServerFinish(const platform::Notification& notification);

    size_t runningCalls() const { return m_callbackIdsDic.size(); }

  private:
    struct Call {
        std::shared_ptr<KXTransitController> controller;
        platform::ObserverToken observation;  // after the controller: goes first
    };
    std::map<std::string, Call> m_callbackIdsDic;
};
