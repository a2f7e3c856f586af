// A request to buy a product: what the game hands to the payment queue.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Bytes.h"

namespace platform {

struct Payment {
    std::string productIdentifier;
    int quantity = 1;
    // Opaque bytes the game attaches and gets back with every update of the transaction
    // (the game puts its own order id here).
    std::optional<Bytes> requestData;
    // An opaque name of the player's account in the game, if it uses one.
    std::optional<std::string> applicationUsername;

    bool operator==(const Payment&) const = default;
};

}  // namespace platform
