// Shared pieces of the store tests: an observer that records what the payment queue
// tells it, and standard Base64 to look at receipts as the game sends them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/PaymentQueue.h"
#include "platform/store/PaymentTransactionObserver.h"

namespace testing_support {

struct ObservedUpdate {
    std::string transactionIdentifier;
    platform::TransactionState state;
    std::optional<platform::StoreError> error;
};

class RecordingObserver : public platform::PaymentTransactionObserver {
  public:
    void paymentQueue(platform::PaymentQueue& queue,
                      const std::vector<platform::TransactionPtr>& updatedTransactions) override {
        ++batches;
        for (const auto& transaction : updatedTransactions) {
            updates.push_back({transaction->transactionIdentifier(), transaction->transactionState(),
                               transaction->error()});
            seen.push_back(transaction);
        }
        if (onUpdate) onUpdate(queue, updatedTransactions);
    }
    void paymentQueueRestoreCompletedTransactionsFinished(platform::PaymentQueue&) override {
        ++restoresFinished;
    }
    void restoreCompletedTransactionsFailedWithError(platform::PaymentQueue&,
                                                     const platform::StoreError& error) override {
        restoreErrors.push_back(error);
    }

    std::vector<platform::TransactionState> statesOf(const std::string& identifier) const {
        std::vector<platform::TransactionState> states;
        for (const auto& update : updates) {
            if (update.transactionIdentifier == identifier) states.push_back(update.state);
        }
        return states;
    }

    int batches = 0;
    std::vector<ObservedUpdate> updates;
    std::vector<platform::TransactionPtr> seen;
    int restoresFinished = 0;
    std::vector<platform::StoreError> restoreErrors;
    std::function<void(platform::PaymentQueue&, const std::vector<platform::TransactionPtr>&)> onUpdate;
};

inline std::string base64(const platform::Bytes& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = bytes[i] << 16;
        if (i + 1 < bytes.size()) group |= bytes[i + 1] << 8;
        if (i + 2 < bytes.size()) group |= bytes[i + 2];
        text += alphabet[group >> 18 & 63];
        text += alphabet[group >> 12 & 63];
        text += i + 1 < bytes.size() ? alphabet[group >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return text;
}

inline platform::Bytes bytesOf(std::string_view text) {
    return platform::Bytes(text.begin(), text.end());
}

}  // namespace testing_support
