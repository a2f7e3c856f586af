// What the payment queue tells its observers. Every call arrives on the main thread,
// through the queue's post-to-main function, never from inside a call into the queue.
#pragma once

#include <vector>

#include "platform/store/PaymentTransaction.h"
#include "platform/store/StoreError.h"

namespace platform {

class PaymentQueue;

class PaymentTransactionObserver {
  public:
    virtual ~PaymentTransactionObserver() = default;

    // Transactions whose state changed, in the order of the changes; also every
    // unfinished transaction once, when the observer is added (after a restart too).
    virtual void paymentQueue(PaymentQueue& queue,
                              const std::vector<TransactionPtr>& updatedTransactions) = 0;

    // The end of restoreCompletedTransactions: all restored transactions were delivered.
    virtual void paymentQueueRestoreCompletedTransactionsFinished(PaymentQueue& /*queue*/) {}
    // restoreCompletedTransactions could not reach the store; nothing was restored.
    virtual void restoreCompletedTransactionsFailedWithError(PaymentQueue& /*queue*/,
                                                             const StoreError& /*error*/) {}
};

}  // namespace platform
