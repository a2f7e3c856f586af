/*
 * Links the payment wallet to the SDK's notifications. brevPayWithPayInfo installs the return
 * handler and starts the payment with the application's URL scheme. The handler sends each return
 * URL to parseBrevPayResultWithURL, which posts the parsed result.
 */
#include "sdk/web/KXBrevPay.h"

#include "platform/device/BundleInfo.h"
#include "platform/wallet/WalletClient.h"
#include "sdk/core/KXNotificationUtil.h"
#include "sdk/core/SdkBundle.h"

int KXBrevPay::brevPayWithPayInfo(const std::string& payInfo) {
    // The wallet comes back through here, however the application was reopened before.
    platform::WalletClient::setReturnHandler([](const std::string& url) { parseBrevPayResultWithURL(url); });
    // When the bundle names no scheme, an empty scheme is passed.
    return platform::WalletClient::pay(payInfo, appUrlScheme().value_or(std::string()));
}

void KXBrevPay::parseBrevPayResultWithURL(const std::string& url) {
    KXNotificationUtil::postNotificationName(kPayFinishNotification, platform::WalletClient::parseReturnURL(url));
}

std::optional<std::string> KXBrevPay::appUrlScheme() {
    // Reads the first URL scheme from the SDK bundle's directory.
    return platform::BundleInfo::firstUrlScheme(sdk::bundleDirectory());
}
