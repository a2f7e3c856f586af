/*
 * Runs the payment queue over a Store. It keeps the transaction list and a weak observer list
 * behind one mutex, and reaches observers only through tasks handed to the store's MainPoster.
 * Each payment becomes a purchasing transaction that is delivered, then completed as purchased or
 * failed after the store's planned delay. A restore builds new restored transactions from the
 * store's past purchases. Every change to an ended transaction writes all ended ones to the file,
 * which the constructor loads back. Observer calls use snapshots taken under the lock and run
 * outside it, so an observer may call back into the queue.
 */
#include "platform/store/PaymentQueue.h"

#include <algorithm>

#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"

namespace platform {
namespace {

struct DefaultQueue {
    std::mutex mutex;
    std::shared_ptr<PaymentQueue> queue;
};

DefaultQueue& defaultSlot() {
    // The slot is allocated and never deleted, so no destructor runs for it at exit, and a call
    // made late in shutdown still finds its mutex.
    static DefaultQueue* slot = new DefaultQueue;  // used until the process ends
    return *slot;
}

// Purchased, failed and restored all count as ended; only purchasing does not. Only ended
// transactions are written to the file, and only they can be finished.
bool hasEnded(const TransactionPtr& transaction) {
    return transaction->transactionState() != TransactionState::purchasing;
}

}  // namespace

PaymentQueue::PaymentQueue(std::shared_ptr<Store> store, const std::filesystem::path& home)
    : store_(std::move(store)), file_(TransactionFile::fileInHome(home)) {
    // Only ended transactions are ever saved, so what comes back here is what an earlier run left
    // unfinished.
    for (auto& record : file_.load())
        transactions_.push_back(std::make_shared<PaymentTransaction>(std::move(record)));
}

std::shared_ptr<PaymentQueue> PaymentQueue::create(std::shared_ptr<Store> store,
                                                   const std::filesystem::path& home) {
    return std::shared_ptr<PaymentQueue>(new PaymentQueue(std::move(store), home));
}

std::shared_ptr<PaymentQueue> PaymentQueue::defaultQueue() {
    DefaultQueue& slot = defaultSlot();
    std::lock_guard lock(slot.mutex);
    // Built lazily under the slot's lock, so concurrent first calls share one queue. After
    // setDefaultQueue(nullptr), the next call builds a new one.
    if (!slot.queue) slot.queue = create(Store::defaultStore(), UserDefaults::standardHome());
    return slot.queue;
}

void PaymentQueue::setDefaultQueue(std::shared_ptr<PaymentQueue> queue) {
    DefaultQueue& slot = defaultSlot();
    std::lock_guard lock(slot.mutex);
    slot.queue = std::move(queue);
}

bool PaymentQueue::canMakePayments() const {
    return store_->canMakePayments();
}

void PaymentQueue::addTransactionObserver(const std::shared_ptr<PaymentTransactionObserver>& observer) {
    if (!observer) return;
    std::vector<TransactionPtr> unfinished;
    {
        std::lock_guard lock(mutex_);
        // Expired entries are pruned first. A destroyed observer's address may be reused by a new
        // object, and the stale key would otherwise make the newcomer look registered already.
        std::erase_if(observers_, [](const ObserverEntry& entry) { return entry.observer.expired(); });
        for (const auto& entry : observers_) {
            if (entry.key == observer.get()) return;
        }
        observers_.push_back({observer.get(), observer});
        // Taken under the same lock as the registration, so the list matches the moment the
        // observer joined. Purchasing transactions are left out.
        std::copy_if(transactions_.begin(), transactions_.end(), std::back_inserter(unfinished), hasEnded);
    }
    if (unfinished.empty()) return;
    // The ended transactions it has not heard of, as the store does for the first
    // observer after a restart; those finished before the delivery are left out.
    const PaymentTransactionObserver* key = observer.get();
    // The observer is named by its raw pointer, not held, so a task waiting in the poster does not
    // keep it alive.
    post([key, unfinished](PaymentQueue& queue) {
        std::shared_ptr<PaymentTransactionObserver> target;
        std::vector<TransactionPtr> still;
        {
            std::lock_guard lock(queue.mutex_);
            // Looked up again at delivery, so an observer removed or destroyed in the meantime
            // gets nothing.
            for (const auto& entry : queue.observers_) {
                if (entry.key == key) target = entry.observer.lock();
            }
            for (const auto& transaction : unfinished) {
                if (std::find(queue.transactions_.begin(), queue.transactions_.end(), transaction) !=
                    queue.transactions_.end()) {
                    still.push_back(transaction);
                }
            }
        }
        if (target && !still.empty()) target->paymentQueue(queue, still);
    });
}

void PaymentQueue::removeTransactionObserver(const PaymentTransactionObserver* observer) {
    std::lock_guard lock(mutex_);
    // Matches by address alone, so an observer can be removed even when no shared_ptr to it can be
    // made any more, as from its destructor.
    std::erase_if(observers_, [&](const ObserverEntry& entry) { return entry.key == observer; });
}

bool PaymentQueue::addPayment(const Payment& payment) {
    if (payment.productIdentifier.empty()) {
        Console::log("store: refused a payment without a product identifier");
        return false;
    }
    if (payment.quantity < 1) {
        Console::logf("store: refused a payment of quantity %d", payment.quantity);
        return false;
    }
    TransactionRecord record;
    // The identifier and the plan come from the store before the lock is taken. The new record
    // keeps the default purchasing state, an empty receipt and a zero date, and is not written to
    // the file.
    record.transactionIdentifier = store_->newTransactionIdentifier();
    record.payment = payment;
    auto transaction = std::make_shared<PaymentTransaction>(std::move(record));
    PurchaseScript plan = store_->planPurchase(payment);
    {
        std::lock_guard lock(mutex_);
        transactions_.push_back(transaction);
    }
    post([transaction, plan](PaymentQueue& queue) { queue.deliverPurchasing(transaction, plan); });
    return true;
}

void PaymentQueue::deliverPurchasing(const TransactionPtr& transaction, const PurchaseScript& plan) {
    broadcast([&](PaymentTransactionObserver& observer) { observer.paymentQueue(*this, {transaction}); });
    // With noAnswer the transaction stays purchasing in the queue, and finishTransaction refuses
    // it.
    if (plan.outcome == PurchaseOutcome::noAnswer) return;
    // The outcome waits plan.delayTicks further passes of the run loop; with 0, completion is
    // simply the next task posted.
    post([transaction, plan](PaymentQueue& queue) { queue.complete(transaction, plan); }, plan.delayTicks);
}

void PaymentQueue::complete(const TransactionPtr& transaction, const PurchaseScript& plan) {
    if (plan.outcome == PurchaseOutcome::purchased) {
        TransactionRecord record = transaction->record();
        record.state = TransactionState::purchased;
        record.dateMs = store_->nowMs();
        // The receipt is made from a copy already marked purchased and dated, so it carries the
        // same date the transaction receives next.
        Bytes receipt = store_->completePurchase(record);
        transaction->update(TransactionState::purchased, std::nullopt, std::move(receipt), record.dateMs);
    } else {
        // A cancel gets the standard cancelled error; any other failure carries the error from the
        // plan.
        StoreError error = plan.outcome == PurchaseOutcome::cancelled ? StoreError::cancelled() : plan.error;
        transaction->update(TransactionState::failed, std::move(error), {}, 0);
    }
    {
        std::lock_guard lock(mutex_);
        // The new state is written to the file before observers hear of it.
        saveLocked();
    }
    broadcast([&](PaymentTransactionObserver& observer) { observer.paymentQueue(*this, {transaction}); });
}

bool PaymentQueue::finishTransaction(const TransactionPtr& transaction) {
    if (!transaction) return false;
    std::lock_guard lock(mutex_);
    // Found by identifier, not by pointer, so any transaction object with the same identifier
    // finishes the one held here.
    auto found = std::find_if(transactions_.begin(), transactions_.end(), [&](const TransactionPtr& held) {
        return held->transactionIdentifier() == transaction->transactionIdentifier();
    });
    if (found == transactions_.end()) return false;
    if (!hasEnded(*found)) {
        Console::log("store: a transaction still being purchased cannot be finished");
        return false;
    }
    transactions_.erase(found);
    // The file is saved without it, so it is not delivered again after a restart.
    saveLocked();
    return true;
}

void PaymentQueue::restoreCompletedTransactions() {
    // The delay is read when the call is made; the restore itself runs on the main thread once
    // that many ticks have passed.
    post([](PaymentQueue& queue) { queue.restore(); }, store_->restoreDelay());
}

void PaymentQueue::restore() {
    if (auto error = store_->restoreError()) {
        broadcast([&](PaymentTransactionObserver& observer) {
            observer.restoreCompletedTransactionsFailedWithError(*this, *error);
        });
        return;
    }
    std::vector<TransactionPtr> restored;
    // Each past purchase gives two records. The original keeps the store's identifier and date and
    // is marked purchased. The new restored transaction points to it and has a fresh identifier
    // and the current time.
    for (const auto& past : store_->pastPurchases()) {
        TransactionRecord original;
        original.transactionIdentifier = past.transactionIdentifier;
        original.payment.productIdentifier = past.productIdentifier;
        original.payment.quantity = past.quantity;
        original.state = TransactionState::purchased;
        original.dateMs = past.dateMs;

        TransactionRecord record;
        record.transactionIdentifier = store_->newTransactionIdentifier();
        record.payment.productIdentifier = past.productIdentifier;
        record.payment.quantity = past.quantity;
        record.state = TransactionState::restored;
        record.dateMs = store_->nowMs();
        record.originalTransaction = std::make_shared<const PaymentTransaction>(std::move(original));
        // The receipt is made only after the original is attached, from the complete restored
        // record.
        record.receipt = store_->completePurchase(record);
        restored.push_back(std::make_shared<PaymentTransaction>(std::move(record)));
    }
    // All restored transactions reach observers in one call. The finished notice below follows
    // even when nothing was restored.
    if (!restored.empty()) {
        {
            std::lock_guard lock(mutex_);
            transactions_.insert(transactions_.end(), restored.begin(), restored.end());
            saveLocked();
        }
        broadcast([&](PaymentTransactionObserver& observer) { observer.paymentQueue(*this, restored); });
    }
    broadcast([&](PaymentTransactionObserver& observer) {
        observer.paymentQueueRestoreCompletedTransactionsFinished(*this);
    });
}

std::vector<TransactionPtr> PaymentQueue::transactions() const {
    std::lock_guard lock(mutex_);
    // Returns a copy of the vector, so the caller can walk it while the queue changes; the
    // transactions themselves are shared, not copied.
    return transactions_;
}

size_t PaymentQueue::observerCount() const {
    std::lock_guard lock(mutex_);
    // Entries whose observer was destroyed stay in the list until the next add prunes them, so
    // they are left out of the count here.
    return std::count_if(observers_.begin(), observers_.end(),
                         [](const ObserverEntry& entry) { return !entry.observer.expired(); });
}

void PaymentQueue::post(std::function<void(PaymentQueue&)> task, int delayTicks) {
    // A queue that is gone by the time the task runs has nobody left to tell.
    std::weak_ptr<PaymentQueue> weak = weak_from_this();
    store_->poster().post(
        [weak, task = std::move(task)] {
            if (auto queue = weak.lock()) task(*queue);
        },
        delayTicks);
}

// Must be called with mutex_ held. The file is given the whole list of ended transactions, in
// queue order, not just the one that changed.
void PaymentQueue::saveLocked() {
    std::vector<TransactionRecord> records;
    for (const auto& transaction : transactions_) {
        if (hasEnded(transaction)) records.push_back(transaction->record());
    }
    file_.save(records);
}

// A snapshot of weak pointers, so observers are called outside the lock and may add or remove
// observers during a broadcast.
std::vector<std::weak_ptr<PaymentTransactionObserver>> PaymentQueue::currentObservers() const {
    std::lock_guard lock(mutex_);
    std::vector<std::weak_ptr<PaymentTransactionObserver>> current;
    for (const auto& entry : observers_)
        current.push_back(entry.observer);
    return current;
}

bool PaymentQueue::isRegistered(const PaymentTransactionObserver* observer) const {
    std::lock_guard lock(mutex_);
    return std::any_of(observers_.begin(), observers_.end(), [&](const ObserverEntry& entry) {
        return entry.key == observer && !entry.observer.expired();
    });
}

void PaymentQueue::broadcast(const std::function<void(PaymentTransactionObserver&)>& call) {
    for (const auto& weak : currentObservers()) {
        // Locked one at a time, so that an observer destroyed by an earlier one is skipped.
        auto observer = weak.lock();
        if (observer && isRegistered(observer.get())) call(*observer);
    }
}

}  // namespace platform
