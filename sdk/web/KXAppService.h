// KXAppService: the page's own navigation: "backHistory", "urlHashChange" and "loadUrl". A page
// may load in its view only web addresses (http, https) and pages inside the UI trees, and
// may open only web addresses outside; anything else (javascript:, data:, other files) gets
// the default failure.
#pragma once

#include "sdk/web/KXBaseService.h"

class KXAppService : public KXBaseService {
  public:
    static constexpr double kLoadTimeoutSeconds = 20;

    KXAppService();

    void backHistory(const BridgeCommand& command);
    void urlHashChange(const BridgeCommand& command);
    void loadUrl(const BridgeCommand& command);
};
