// The payment queue: the game adds payments to it and learns how they end through its
// observers. Every transaction stays in the queue until the game finishes it; the ones
// that reached an end are kept in a file under the app's home (TransactionFile), so that
// after a restart they are delivered again, once, to each observer added, until finished.
//
// Updates are never delivered from inside a call into the queue: they go through the
// store's post-to-main function and reach the observers registered when they arrive,
// in the order the changes happened. Observers are held weakly: one that is removed, or
// destroyed, gets nothing more; adding the same observer twice registers it once.
//
// One process-wide queue (defaultQueue) serves the game; tests make their own. Calls are
// thread-safe; observers are called on the main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/store/Payment.h"
#include "platform/store/PaymentTransaction.h"
#include "platform/store/PaymentTransactionObserver.h"
#include "platform/store/Store.h"
#include "platform/store/TransactionFile.h"

namespace platform {

class PaymentQueue : public std::enable_shared_from_this<PaymentQueue> {
  public:
    // A queue over a store, keeping its unfinished transactions under the home directory.
    static std::shared_ptr<PaymentQueue> create(std::shared_ptr<Store> store,
                                                const std::filesystem::path& home);

    // The process-wide queue: on first use, one over Store::defaultStore() in the user
    // defaults' home.
    static std::shared_ptr<PaymentQueue> defaultQueue();
    static void setDefaultQueue(std::shared_ptr<PaymentQueue> queue);

    PaymentQueue(const PaymentQueue&) = delete;
    PaymentQueue& operator=(const PaymentQueue&) = delete;

    bool canMakePayments() const;

    void addTransactionObserver(const std::shared_ptr<PaymentTransactionObserver>& observer);
    void removeTransactionObserver(const PaymentTransactionObserver* observer);

    // Starts a purchase: the transaction is delivered as "purchasing", then as the store
    // decides. A payment without a product identifier or with a quantity below 1 is
    // refused (false, reported on the console) and makes no transaction.
    bool addPayment(const Payment& payment);

    // Removes an ended transaction from the queue for good. A transaction still being
    // purchased cannot be finished (false, reported); one not in the queue gives false.
    bool finishTransaction(const TransactionPtr& transaction);

    // Gives back the store's earlier purchases of restorable products as new restored
    // transactions, then tells observers the restore is over (or that it failed).
    void restoreCompletedTransactions();

    // The unfinished transactions, in the order they were made.
    std::vector<TransactionPtr> transactions() const;
    size_t observerCount() const;
    Store& store() { return *store_; }
    const std::filesystem::path& file() const { return file_.path(); }

  private:
    PaymentQueue(std::shared_ptr<Store> store, const std::filesystem::path& home);

    struct ObserverEntry {
        const PaymentTransactionObserver* key;
        std::weak_ptr<PaymentTransactionObserver> observer;
    };

    void post(std::function<void(PaymentQueue&)> task, int delayTicks = 0);
    void deliverPurchasing(const TransactionPtr& transaction, const PurchaseScript& plan);
    void complete(const TransactionPtr& transaction, const PurchaseScript& plan);
    void restore();
    void saveLocked();
    std::vector<std::weak_ptr<PaymentTransactionObserver>> currentObservers() const;
    bool isRegistered(const PaymentTransactionObserver* observer) const;
    // Calls each observer registered now, skipping those removed while the others run.
    void broadcast(const std::function<void(PaymentTransactionObserver&)>& call);

    const std::shared_ptr<Store> store_;
    mutable std::mutex mutex_;
    TransactionFile file_;
    std::vector<ObserverEntry> observers_;
    std::vector<TransactionPtr> transactions_;
};

}  // namespace platform
