// The payment wallet, as the phone has it: another application that takes an order string and
// the name (URL scheme) through which it reopens this application with the outcome. Here the
// wallet is a setting:
//   "wallet.outcome"  "success", "failure" or "cancel": how every payment ends; without it no
//                     wallet is installed
//   "wallet.storeUrl" the web address of the wallet's store page (nothing opens without it)
// A payment answers at once; the wallet then "reopens" this application on a later pass of the
// main run loop by handing the return URL "<scheme>://safepay/?<percent-encoded JSON result>"
// to the return handler. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace platform {

class WalletClient {
  public:
    static constexpr int kStarted = 0;
    static constexpr int kNotInstalled = 1;

    // Starts a payment; kNotInstalled when there is no wallet (or no order or scheme).
    static int pay(const std::string& order, const std::string& scheme);
    // The JSON text of the result a return URL carries; "" when it carries none.
    static std::string parseReturnURL(const std::string& url);
    // The result the wallet reports for an outcome (the "ResultStatus" codes of the service).
    static std::string resultText(const std::string& outcome, const std::string& order);

    // Who hears the wallet reopen the application; an empty handler removes it.
    static void setReturnHandler(std::function<void(const std::string& url)> handler);
    static std::string storeUrl();
};

}  // namespace platform
