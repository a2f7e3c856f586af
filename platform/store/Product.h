// One product the store sells, as a products request answers it.
#pragma once

#include <string>

namespace platform {

struct Product {
    std::string productIdentifier;
    std::string localizedTitle;
    std::string localizedDescription;
    // The price as a decimal number in the locale's currency ("0.99", "6"), exact as
    // configured, so that a formatter can render it without rounding through a double.
    std::string price;
    // The locale the price is shown in, with its currency: "en_US@currency=USD".
    std::string priceLocale;

    bool operator==(const Product&) const = default;
};

}  // namespace platform
