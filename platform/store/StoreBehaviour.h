// How the store stand-in behaves: what it sells, how each purchase ends and after how
// many ticks, whether product requests and restores fail, which earlier purchases a
// restore gives back, and what goes into receipts. Read from a JSON document (a file in
// the bundle, or the settings) or set up by tests through Store's scripting calls.
//
// The document, every key optional:
//   {
//     "canMakePayments": true,
//     "products": [{"identifier": "gold.100", "title": "100 gold", "description": "...",
//                   "price": "0.99", "priceLocale": "en_US@currency=USD",
//                   "restorable": false, "purchase": <purchase>}],
//     "purchase": <purchase>,               the ending of purchases without their own
//     "productsRequest": {"delayTicks": 0, "error": <error>},
//     "restore": {"delayTicks": 0, "error": <error>},
//     "history": [{"transactionIdentifier": "...", "productIdentifier": "...",
//                  "quantity": 1, "date": <ms since the epoch>}],
//     "receipt": {<fields added to every receipt>}
//   }
//   <purchase>: {"outcome": "purchased" | "failed" | "cancelled" | "noAnswer",
//                "error": <error> (failed only), "delayTicks": 0}
//   <error>:    {"code": 0, "message": "..."}
// Unknown keys are refused, so that a misspelt key is not silently ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/store/Product.h"
#include "platform/store/StoreError.h"

namespace platform {

enum class PurchaseOutcome {
    purchased,
    failed,
    cancelled,  // the player closed the payment sheet: failed with code 2
    noAnswer,   // the purchase stays in "purchasing" for good
};

struct PurchaseScript {
    PurchaseOutcome outcome = PurchaseOutcome::purchased;
    StoreError error;    // for failed
    int delayTicks = 0;  // ticks between "purchasing" and the outcome
};

struct StoreProduct {
    Product product;
    bool restorable = false;  // a restore gives back earlier purchases of it
    std::optional<PurchaseScript> purchase;
};

// An earlier purchase that a restore gives back.
struct PastPurchase {
    std::string transactionIdentifier;
    std::string productIdentifier;
    int quantity = 1;
    int64_t dateMs = 0;
};

struct StoreBehaviour {
    bool canMakePayments = true;
    std::vector<StoreProduct> products;
    PurchaseScript purchase;
    int productsDelayTicks = 0;
    std::optional<StoreError> productsError;
    int restoreDelayTicks = 0;
    std::optional<StoreError> restoreError;
    std::vector<PastPurchase> history;
    nlohmann::ordered_json receiptFields = nlohmann::ordered_json::object();

    // A parsed document, or nullopt with the fault (by key path, never by value) in error.
    static std::optional<StoreBehaviour> fromJson(const nlohmann::ordered_json& document, std::string& error);
    static std::optional<StoreBehaviour> parse(std::string_view text, std::string& error);
};

// Ticks are kept small: a delay is a count of run-loop passes, not a clock.
constexpr int kMaxDelayTicks = 100000;

}  // namespace platform
