// KXPayService: the pay page's plugin: the game's payment request, the outcome reported to the
// game, closing the SDK window, and payments through the wallet ("brevPay"), whose result is
// flattened into one dictionary for the page. One wallet call waits at a time; a newer one
// answers the waiting call with the default failure. Without a wallet the user is offered its
// store page and the page gets no answer.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/web/KXBaseService.h"

namespace platform::ui {
class AlertView;
}

class KXPayService : public KXBaseService {
  public:
    KXPayService();

    // Every leaf of a dictionary, nested dictionaries flattened into it; "ResultStatus" becomes
    // "resultStatus". Later keys replace earlier ones of the same name.
    static nlohmann::json flattenedResult(const nlohmann::json& result);
    // The page's answer for a wallet result text: the flattened result with "rawResult", or an
    // empty dictionary when the text is no JSON.
    static nlohmann::json pageResultOfWalletText(const std::string& text);

    void getPaymentInfo(const BridgeCommand& command);
    void payNotifyCp(const BridgeCommand& command);
    void exitSdk(const BridgeCommand& command);
    void brevPay(const BridgeCommand& command);
    void onBrevPayFinish(const platform::Notification& notification);

    const std::shared_ptr<platform::ui::AlertView>& alertView() const { return m_alertView; }

  private:
    void showNoWalletAlert();

    std::string m_callbackIdBrevPay;
    std::shared_ptr<platform::ui::AlertView> m_alertView;
    platform::ObserverToken m_brevPayObservation;  // last: goes first
};
