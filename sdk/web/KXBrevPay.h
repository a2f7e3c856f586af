// KXBrevPay: the SDK's face to the payment wallet. A payment hands the order and this
// application's URL scheme (from the bundle's information file) to the wallet; when the wallet
// reopens the application, its return URL is turned into the result's JSON text and posted as
// the object of "kx_notification_name_brev_pay_fin".
#pragma once

#include <optional>
#include <string>

class KXBrevPay {
  public:
    static constexpr const char* kPayFinishNotification = "kx_notification_name_brev_pay_fin";

    // The wallet's status: 1 when no wallet is installed.
    static int brevPayWithPayInfo(const std::string& payInfo);
    // Posts the result a return URL carries.
    static void parseBrevPayResultWithURL(const std::string& url);
    // The application's URL scheme, or nothing when the bundle names none.
    static std::optional<std::string> appUrlScheme();
};
