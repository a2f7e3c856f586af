// KXPhoneService: "smsSendMessage" shows the text-message composer over the page with one
// recipient and the body, and answers at once; a device that cannot send texts answers the
// SMS failure. The composer goes away when the user is done; the page is not told how it ended.
#pragma once

#include <memory>

#include "sdk/web/KXBaseService.h"

namespace platform::ui {
class MessageComposeViewController;
}

class KXPhoneService : public KXBaseService {
  public:
    KXPhoneService();

    void smsSendMessage(const BridgeCommand& command);

    const std::shared_ptr<platform::ui::MessageComposeViewController>& viewControllerMessage() const {
        return m_viewControllerMessage;
    }

  private:
    std::shared_ptr<platform::ui::MessageComposeViewController> m_viewControllerMessage;
};
