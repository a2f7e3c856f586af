// PriceFormatter: a product's price as the player reads it, in the currency style of the
// product's price locale ("0.99" in "en_US@currency=USD" reads "$0.99"), on ICU.
//
// The price is formatted from its decimal text, so it is never rounded through a double.
#pragma once

#include <string>
#include <string_view>

class PriceFormatter {
  public:
    // The price in currency style for the locale (an ICU locale id naming its currency).
    // A price that is no decimal number, or a locale ICU cannot format, gives the price
    // text as it stands.
    static std::string format(std::string_view price, std::string_view priceLocale);
};
