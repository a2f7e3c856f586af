// One transaction of the payment queue: a payment on its way through the store.
//
// Its identifier, payment and (for a restore) original transaction never change; its
// state, error, receipt and date change as the queue delivers updates. The queue makes
// the changes on the main thread just before it hands the transaction to its observers,
// so an observer always sees the state it is being told about. Reads are thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Bytes.h"
#include "platform/store/Payment.h"
#include "platform/store/StoreError.h"

namespace platform {

// Numbered as the phone's store numbers them; the game compares the numbers.
enum class TransactionState : int { purchasing = 0, purchased = 1, failed = 2, restored = 3 };

const char* transactionStateName(TransactionState state);
std::optional<TransactionState> transactionStateNamed(std::string_view name);

class PaymentTransaction;

// Everything a transaction holds, as one value (what the queue persists).
struct TransactionRecord {
    std::string transactionIdentifier;
    Payment payment;
    TransactionState state = TransactionState::purchasing;
    std::optional<StoreError> error;  // failed transactions only
    Bytes receipt;                    // purchased and restored transactions only
    int64_t dateMs = 0;               // when it was purchased or restored, ms since the epoch
    std::shared_ptr<const PaymentTransaction> originalTransaction;  // restored transactions only
};

class PaymentTransaction {
  public:
    explicit PaymentTransaction(TransactionRecord record);
    PaymentTransaction(const PaymentTransaction&) = delete;
    PaymentTransaction& operator=(const PaymentTransaction&) = delete;

    const std::string& transactionIdentifier() const { return identifier_; }
    const Payment& payment() const { return payment_; }
    // The earlier purchase that a restored transaction gives back; null for the others.
    const std::shared_ptr<const PaymentTransaction>& originalTransaction() const { return original_; }

    TransactionState transactionState() const;
    std::optional<StoreError> error() const;
    Bytes transactionReceipt() const;
    int64_t transactionDate() const;

    TransactionRecord record() const;

    // The queue's change of state.
    void update(TransactionState state, std::optional<StoreError> error, Bytes receipt, int64_t dateMs);

  private:
    const std::string identifier_;
    const Payment payment_;
    const std::shared_ptr<const PaymentTransaction> original_;

    mutable std::mutex mutex_;
    TransactionState state_;
    std::optional<StoreError> error_;
    Bytes receipt_;
    int64_t dateMs_;
};

using TransactionPtr = std::shared_ptr<PaymentTransaction>;

}  // namespace platform
