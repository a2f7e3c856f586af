// Errors the purchase store reports: a code, numbered as the phone's store numbers its
// payment errors (the game tells a player's own cancel, code 2, from real failures),
// and a message for the console and alerts.
#pragma once

#include <string>

namespace platform {

struct StoreError {
    static constexpr int kUnknown = 0;
    static constexpr int kClientInvalid = 1;
    static constexpr int kPaymentCancelled = 2;
    static constexpr int kPaymentInvalid = 3;
    static constexpr int kPaymentNotAllowed = 4;
    static constexpr int kProductNotAvailable = 5;

    int code = kUnknown;
    std::string message;

    static StoreError cancelled() { return {kPaymentCancelled, "cancelled"}; }

    bool operator==(const StoreError&) const = default;
};

}  // namespace platform
