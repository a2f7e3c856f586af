/*
 * Names the transaction states both ways and keeps a transaction's changing part (state, error,
 * receipt, date) under its own mutex; the identifier, payment and original are fixed at
 * construction. record() and update() each take the lock once, so a reader never sees half of an
 * update.
 */
#include "platform/store/PaymentTransaction.h"

namespace platform {

const char* transactionStateName(TransactionState state) {
    switch (state) {
        case TransactionState::purchasing:
            return "purchasing";
        case TransactionState::purchased:
            return "purchased";
        case TransactionState::failed:
            return "failed";
        case TransactionState::restored:
            return "restored";
    }
    // Reached only for a value outside the four named states, such as one cast from a number.
    return "unknown";
}

std::optional<TransactionState> transactionStateNamed(std::string_view name) {
    // Reverses transactionStateName by trying each state in turn. The match is exact and
    // case-sensitive, so "unknown" or any other name gives nullopt.
    for (auto state : {TransactionState::purchasing, TransactionState::purchased, TransactionState::failed,
                       TransactionState::restored}) {
        if (name == transactionStateName(state)) return state;
    }
    return std::nullopt;
}

PaymentTransaction::PaymentTransaction(TransactionRecord record)
    : identifier_(std::move(record.transactionIdentifier)),
      payment_(std::move(record.payment)),
      original_(std::move(record.originalTransaction)),
      state_(record.state),
      error_(std::move(record.error)),
      receipt_(std::move(record.receipt)),
      dateMs_(record.dateMs) {}

TransactionState PaymentTransaction::transactionState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::optional<StoreError> PaymentTransaction::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

Bytes PaymentTransaction::transactionReceipt() const {
    std::lock_guard lock(mutex_);
    return receipt_;
}

int64_t PaymentTransaction::transactionDate() const {
    std::lock_guard lock(mutex_);
    return dateMs_;
}

TransactionRecord PaymentTransaction::record() const {
    std::lock_guard lock(mutex_);
    // The fields are listed in the order TransactionRecord declares them; the original transaction
    // stays shared, not copied.
    return {identifier_, payment_, state_, error_, receipt_, dateMs_, original_};
}

void PaymentTransaction::update(TransactionState state, std::optional<StoreError> error, Bytes receipt,
                                int64_t dateMs) {
    std::lock_guard lock(mutex_);
    state_ = state;
    error_ = std::move(error);
    receipt_ = std::move(receipt);
    dateMs_ = dateMs;
}

}  // namespace platform
