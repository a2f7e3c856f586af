/*
 * Tests a payment queue that takes payments, asks a scripted store for their outcome and reports
 * each change of a transaction's state to its registered observers. The fixture gives the store a
 * recording poster, so no store answer or observer update happens until the test pumps it. This
 * lets the tests check that addPayment and restoreCompletedTransactions report nothing
 * synchronously, and that delays are counted in pumps. Each product can be scripted to be
 * purchased, cancelled, failed or left unanswered. The cases cover update order, receipts,
 * finishing, refused payments, observer registration and removal, restores, and a queue destroyed
 * before the store replies.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Console.h"
#include "platform/store/PaymentQueue.h"
#include "platform/store/Store.h"
#include "tests/platform/foundation/TempDir.h"
#include "tests/platform/store/RecordingPoster.h"
#include "tests/platform/store/StoreTestSupport.h"

namespace {

using platform::Payment;
using platform::PaymentQueue;
using platform::Product;
using platform::PurchaseOutcome;
using platform::PurchaseScript;
using platform::Store;
using platform::StoreError;
using platform::TransactionPtr;
using platform::TransactionState;
using testing_support::base64;
using testing_support::bytesOf;
using testing_support::RecordingObserver;
using testing_support::RecordingPoster;
using testing_support::TempDir;

// Short names for the states that the observer's records are compared against.
constexpr auto kPurchasing = TransactionState::purchasing;
constexpr auto kPurchased = TransactionState::purchased;
constexpr auto kFailed = TransactionState::failed;
constexpr auto kRestored = TransactionState::restored;

// A 32-character order id, as the game's server issues them.
const std::string kOrder = "20261214000000000000000000000001";

class PaymentQueueTest : public ::testing::Test {
  protected:
    // The store is handed the poster's function, so every callback it schedules waits in poster_
    // until pumped. The third setProduct field is false for gold.100 and true for sword; the
    // restore test expects sword back and never gold.
    PaymentQueueTest() : store_(std::make_shared<Store>(platform::StoreBehaviour{}, poster_.function())) {
        store_->setProduct(
            {Product{"gold.100", "100 金币", "", "0.99", "en_US@currency=USD"}, false, std::nullopt});
        store_->setProduct({Product{"sword", "Sword", "", "6", "zh_CN@currency=CNY"}, true, std::nullopt});
        // A fixed clock lets receipt dates and transaction dates be compared to now_ exactly.
        store_->setClock([this] { return now_; });
        queue_ = PaymentQueue::create(store_, home_.path());
        queue_->addTransactionObserver(observer_);
    }

    // Every payment has quantity 1 and carries the order id as request data, which the first test
    // expects back unchanged.
    static Payment payment(std::string product, const std::string& order = kOrder) {
        return Payment{std::move(product), 1, bytesOf(order), std::nullopt};
    }

    // Buys and runs the store to its end; answers the transaction.
    TransactionPtr buy(const std::string& product) {
        EXPECT_TRUE(queue_->addPayment(payment(product)));
        // addPayment appends the new transaction, so back() is the one just made, taken before the
        // store answers.
        TransactionPtr transaction = queue_->transactions().back();
        // As the interleaved test shows, pumpAll also carries delayed outcomes through, so the
        // transaction ends in its final state unless its script never answers.
        poster_.pumpAll();
        return transaction;
    }

    TempDir home_;
    RecordingPoster poster_;
    int64_t now_ = 1765700000000;
    std::shared_ptr<Store> store_;
    std::shared_ptr<PaymentQueue> queue_;
    // Registered in the constructor, so it counts toward every observerCount check.
    std::shared_ptr<RecordingObserver> observer_ = std::make_shared<RecordingObserver>();
};

TEST_F(PaymentQueueTest, PurchaseEndingsReachObserversInOrder) {
    using States = std::vector<TransactionState>;
    struct Case {
        const char* name;
        std::function<void(Store&)> setUp;
        const char* product;
        States states;
        std::optional<StoreError> error;
        bool receipt;
    } cases[] = {
        {"purchased", [](Store&) {}, "gold.100", {kPurchasing, kPurchased}, std::nullopt, true},
        {"cancelled",
         [](Store& s) {
             s.setPurchaseScript("gold.100", {PurchaseOutcome::cancelled, {}, 0});
         },
         "gold.100",
         {kPurchasing, kFailed},
         StoreError{2, "cancelled"},
         false},
        {"failed",
         [](Store& s) {
             s.setPurchaseScript("gold.100", {PurchaseOutcome::failed, {0, "card declined"}, 0});
         },
         "gold.100",
         {kPurchasing, kFailed},
         StoreError{0, "card declined"},
         false},
        {"default script applies to products without one",
         [](Store& s) {
             // Sword has no script of its own here, so the default one decides its outcome.
             s.setDefaultPurchaseScript({PurchaseOutcome::cancelled, {}, 0});
         },
         "sword",
         {kPurchasing, kFailed},
         StoreError::cancelled(),
         false},
        {"no answer",
         [](Store& s) {
             // noAnswer leaves the transaction in purchasing. Only one update arrives, and its
             // error is empty, which the check on updates.back() relies on.
             s.setPurchaseScript("gold.100", {PurchaseOutcome::noAnswer, {}, 0});
         },
         "gold.100",
         {kPurchasing},
         std::nullopt,
         false},
        {"payments not allowed",
         [](Store& s) { s.setCanMakePayments(false); },
         "gold.100",
         {kPurchasing, kFailed},
         StoreError{StoreError::kPaymentNotAllowed, "payments are not allowed"},
         false},
        {"product not sold",
         [](Store&) {},
         "gold.999",
         {kPurchasing, kFailed},
         StoreError{StoreError::kProductNotAvailable, "the product is not sold"},
         false},
    };
    // Unknown products and disallowed payments still make a transaction, which then fails with the
    // store's error. Only the malformed payments in the refusal test are rejected outright.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the store, queue, home and observer, so no transaction or observer
        // carries over from the previous case.
        store_ = std::make_shared<Store>(platform::StoreBehaviour{}, poster_.function());
        store_->setProduct({Product{"gold.100", "", "", "0.99", "en_US@currency=USD"}, false, std::nullopt});
        store_->setProduct({Product{"sword", "", "", "6", "en_US@currency=USD"}, false, std::nullopt});
        c.setUp(*store_);
        TempDir home;
        queue_ = PaymentQueue::create(store_, home.path());
        observer_ = std::make_shared<RecordingObserver>();
        queue_->addTransactionObserver(observer_);

        ASSERT_TRUE(queue_->addPayment(payment(c.product)));
        // Updates come only from pumped work, so the observer has nothing right after addPayment
        // returns.
        EXPECT_TRUE(observer_->updates.empty());  // nothing from inside addPayment
        poster_.pumpAll();

        ASSERT_EQ(queue_->transactions().size(), 1u);
        const TransactionPtr transaction = queue_->transactions()[0];
        EXPECT_EQ(observer_->statesOf(transaction->transactionIdentifier()), c.states);
        EXPECT_EQ(observer_->updates.back().error, c.error);
        EXPECT_EQ(transaction->payment().requestData, bytesOf(kOrder));
        // Only the purchased case is expected to carry a receipt.
        EXPECT_EQ(transaction->transactionReceipt().empty(), !c.receipt);
        // Every notification passes the same shared pointer, so observers see the state change on
        // one object rather than on copies.
        for (const auto& seen : observer_->seen)
            EXPECT_EQ(seen, transaction);  // one object, updated in place
    }
}

TEST_F(PaymentQueueTest, OutcomeWaitsForItsDelay) {
    store_->setPurchaseScript("gold.100", {PurchaseOutcome::purchased, {}, 2});
    queue_->addPayment(payment("gold.100"));
    poster_.pump();
    ASSERT_EQ(observer_->updates.size(), 1u);
    EXPECT_EQ(observer_->updates[0].state, kPurchasing);
    // With a delay of 2, the first pump delivers purchasing, the next two deliver nothing, and
    // only the fourth delivers purchased.
    for (int tick = 0; tick < 2; ++tick)
        poster_.pump();
    EXPECT_EQ(observer_->updates.size(), 1u);
    poster_.pump();
    ASSERT_EQ(observer_->updates.size(), 2u);
    EXPECT_EQ(observer_->updates[1].state, kPurchased);
}

TEST_F(PaymentQueueTest, InterleavedPurchasesKeepTheOrderOfTheirChanges) {
    // Gold waits 3 pumps while sword is answered at once. So sword's failure lands before gold's
    // purchase, even though both purchasing updates follow the order the payments were added.
    store_->setPurchaseScript("gold.100", {PurchaseOutcome::purchased, {}, 3});
    store_->setPurchaseScript("sword", {PurchaseOutcome::cancelled, {}, 0});
    queue_->addPayment(payment("gold.100"));
    queue_->addPayment(payment("sword"));
    poster_.pumpAll();
    const auto all = queue_->transactions();
    ASSERT_EQ(all.size(), 2u);
    const std::string gold = all[0]->transactionIdentifier(), sword = all[1]->transactionIdentifier();
    EXPECT_NE(gold, sword);
    std::vector<std::pair<std::string, TransactionState>> order;
    for (const auto& update : observer_->updates)
        order.emplace_back(update.transactionIdentifier, update.state);
    EXPECT_EQ(order, (std::vector<std::pair<std::string, TransactionState>>{
                         {gold, kPurchasing}, {sword, kPurchasing}, {sword, kFailed}, {gold, kPurchased}}));
}

TEST_F(PaymentQueueTest, ReceiptNamesTheTransactionAndSurvivesBase64) {
    // Extra fields are merged into the receipt. Same-named fields the store writes itself, such as
    // product-id, override them, while unknown ones like signature pass through.
    store_->setReceiptFields({{"signature", "?>?>?>"}, {"product-id", "forged"}});
    TransactionPtr transaction = buy("gold.100");
    const auto receipt = transaction->transactionReceipt();
    const auto fields = nlohmann::json::parse(std::string(receipt.begin(), receipt.end()));
    EXPECT_EQ(fields["transaction-id"], transaction->transactionIdentifier());
    EXPECT_EQ(fields["product-id"], "gold.100");  // the store's own fields win
    EXPECT_EQ(fields["quantity"], 1);
    EXPECT_EQ(fields["purchase-date-ms"], now_);
    EXPECT_EQ(fields["signature"], "?>?>?>");
    EXPECT_EQ(transaction->transactionDate(), now_);
    // The store keeps each receipt it issues, so one purchase gives exactly one entry.
    EXPECT_EQ(store_->issuedReceipts(), std::vector<platform::Bytes>{receipt});
    // What the verification server gets must keep both characters that a query mangles.
    const std::string encoded = base64(receipt);
    // The test expects the base64 text of this receipt to contain both '+' and '/', so it would be
    // damaged if sent unescaped in a query.
    EXPECT_NE(encoded.find('+'), std::string::npos) << encoded;
    EXPECT_NE(encoded.find('/'), std::string::npos) << encoded;
}

TEST_F(PaymentQueueTest, FinishRemovesOnlyEndedTransactions) {
    TransactionPtr bought = buy("gold.100");
    store_->setPurchaseScript("sword", {PurchaseOutcome::noAnswer, {}, 0});
    // Sword's script never answers, so this transaction stays in purchasing.
    TransactionPtr waiting = buy("sword");
    ASSERT_EQ(queue_->transactions().size(), 2u);

    platform::ConsoleCapture console;
    // A transaction still in purchasing cannot be finished, and the queue logs why.
    EXPECT_FALSE(queue_->finishTransaction(waiting));
    EXPECT_TRUE(console.contains("still being purchased"));
    EXPECT_TRUE(queue_->finishTransaction(bought));
    EXPECT_FALSE(queue_->finishTransaction(bought));  // already gone
    EXPECT_FALSE(queue_->finishTransaction(nullptr));
    // Only the unanswered transaction remains; the finished one was removed.
    EXPECT_EQ(queue_->transactions(), std::vector<TransactionPtr>{waiting});

    // A finished transaction is not handed to observers added later.
    auto later = std::make_shared<RecordingObserver>();
    queue_->addTransactionObserver(later);
    poster_.pumpAll();
    // The later observer receives nothing at all. So neither the finished transaction nor the
    // waiting one is replayed when an observer registers.
    EXPECT_TRUE(later->updates.empty());
}

// An empty product id, or a quantity of zero or less, is refused with a console message naming the
// problem.
TEST_F(PaymentQueueTest, RefusedPaymentsMakeNoTransaction) {
    struct Case {
        Payment payment;
        const char* logged;
    } cases[] = {
        {Payment{"", 1, bytesOf(kOrder), std::nullopt}, "without a product identifier"},
        {Payment{"gold.100", 0, bytesOf(kOrder), std::nullopt}, "quantity 0"},
        {Payment{"gold.100", -3, std::nullopt, std::nullopt}, "quantity -3"},
    };
    for (const auto& c : cases) {
        platform::ConsoleCapture console;
        EXPECT_FALSE(queue_->addPayment(c.payment));
        EXPECT_TRUE(console.contains(c.logged)) << c.logged;
    }
    poster_.pumpAll();
    // Refused payments leave no transaction and produce no update, even after pumping.
    EXPECT_TRUE(queue_->transactions().empty());
    EXPECT_TRUE(observer_->updates.empty());
}

TEST_F(PaymentQueueTest, ObserverAddedTwiceHearsOnce) {
    // Adding the same observer again keeps one registration. So one purchase gives two updates in
    // two batches, one per state change.
    queue_->addTransactionObserver(observer_);
    EXPECT_EQ(queue_->observerCount(), 1u);
    buy("gold.100");
    EXPECT_EQ(observer_->updates.size(), 2u);
    EXPECT_EQ(observer_->batches, 2);
}

TEST_F(PaymentQueueTest, RemovedOrDestroyedObserversHearNothing) {
    struct Case {
        const char* name;
        // Runs after the payment was added, before the store answers.
        std::function<void(PaymentQueue&, std::shared_ptr<RecordingObserver>&)> leave;
    } cases[] = {
        {"removed", [](PaymentQueue& q, auto& o) { q.removeTransactionObserver(o.get()); }},
        {"destroyed", [](PaymentQueue&, auto& o) { o.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto leaving = std::make_shared<RecordingObserver>();
        // The weak pointer allows checking the leaving observer only if it still exists. In the
        // destroyed case, lock yields null and only the staying one is checked.
        std::weak_ptr<RecordingObserver> watch = leaving;
        queue_->addTransactionObserver(leaving);
        auto staying = std::make_shared<RecordingObserver>();
        queue_->addTransactionObserver(staying);
        queue_->addPayment(payment("gold.100"));
        c.leave(*queue_, leaving);
        poster_.pumpAll();
        if (auto still = watch.lock()) {
            EXPECT_TRUE(still->updates.empty());
        }
        EXPECT_EQ(staying->updates.size(), 2u);
        // The removed observer is no longer listed, and a destroyed one is not counted either.
        EXPECT_EQ(queue_->observerCount(), 2u);  // the fixture's observer and the one staying
        // This cleanup removes the staying observer and finishes every transaction, so the next
        // case starts with only the fixture's observer and an empty queue.
        queue_->removeTransactionObserver(staying.get());
        for (const auto& transaction : queue_->transactions())
            queue_->finishTransaction(transaction);
    }
}

TEST_F(PaymentQueueTest, ObserverRemovedByAnotherDuringADeliveryIsSkipped) {
    auto second = std::make_shared<RecordingObserver>();
    queue_->addTransactionObserver(second);
    // The fixture's observer was added first, and the test relies on it being told first. It
    // removes second during that same delivery, so second must hear neither update.
    observer_->onUpdate = [&](PaymentQueue& queue, const auto&) {
        queue.removeTransactionObserver(second.get());
    };
    buy("gold.100");
    EXPECT_EQ(observer_->updates.size(), 2u);
    EXPECT_TRUE(second->updates.empty());
}

TEST_F(PaymentQueueTest, ObserverMayFinishWhileItIsBeingTold) {
    observer_->onUpdate = [](PaymentQueue& queue, const std::vector<TransactionPtr>& transactions) {
        for (const auto& transaction : transactions) {
            if (transaction->transactionState() != kPurchasing) {
                // Finishing from inside the callback is allowed. The purchased transaction is
                // removed during its own delivery, leaving the queue empty.
                EXPECT_TRUE(queue.finishTransaction(transaction));
            }
        }
    };
    buy("gold.100");
    EXPECT_TRUE(queue_->transactions().empty());
}

TEST_F(PaymentQueueTest, RestoreGivesBackRestorablePurchases) {
    // The past purchase and the sword bought now are both expected back. The gold bought and
    // finished alongside them is not.
    store_->addPastPurchase({"100000000000042", "sword", 1, 1600000000000});
    TransactionPtr sword = buy("sword");    // restorable
    TransactionPtr gold = buy("gold.100");  // consumable: never restored
    queue_->finishTransaction(sword);
    queue_->finishTransaction(gold);
    // Only updates are cleared; batches are not. The two purchases made four batches, so the
    // restore adds exactly one, giving 5.
    observer_->updates.clear();

    queue_->restoreCompletedTransactions();
    EXPECT_TRUE(observer_->updates.empty());
    poster_.pumpAll();
    ASSERT_EQ(observer_->updates.size(), 2u);
    EXPECT_EQ(observer_->batches, 5);  // one batch for the restore
    EXPECT_EQ(observer_->restoresFinished, 1);
    const auto restored = queue_->transactions();
    ASSERT_EQ(restored.size(), 2u);
    // Restored transactions come back in this order: the past purchase first, then today's sword.
    // Each is a new transaction whose originalTransaction keeps the earlier identifier.
    const std::vector<std::string> originals = {"100000000000042", sword->transactionIdentifier()};
    for (size_t i = 0; i < restored.size(); ++i) {
        const auto& transaction = restored[i];
        EXPECT_EQ(transaction->transactionState(), kRestored);
        ASSERT_TRUE(transaction->originalTransaction());
        EXPECT_EQ(transaction->originalTransaction()->transactionIdentifier(), originals[i]);
        EXPECT_EQ(transaction->originalTransaction()->payment().productIdentifier, "sword");
        EXPECT_EQ(transaction->payment().productIdentifier, "sword");
        EXPECT_NE(transaction->transactionIdentifier(), originals[i]);
        EXPECT_FALSE(transaction->transactionReceipt().empty());
        EXPECT_TRUE(queue_->finishTransaction(transaction));
    }
    // The past purchase keeps the date it was added with, not now_.
    EXPECT_EQ(restored[0]->originalTransaction()->transactionDate(), 1600000000000);
}

TEST_F(PaymentQueueTest, RestoreFailureOrNothingToRestore) {
    queue_->restoreCompletedTransactions();
    poster_.pumpAll();
    // With nothing to restore, the restore still reports finished once but sends no batch.
    EXPECT_EQ(observer_->restoresFinished, 1);
    EXPECT_EQ(observer_->batches, 0);

    store_->addPastPurchase({"100000000000042", "sword", 1, 1600000000000});
    store_->setRestoreError(StoreError{StoreError::kUnknown, "offline"});
    queue_->restoreCompletedTransactions();
    poster_.pumpAll();
    EXPECT_EQ(observer_->restoreErrors,
              std::vector<StoreError>{(StoreError{StoreError::kUnknown, "offline"})});
    // A failed restore reports its error instead of finishing. restoresFinished stays at 1, and no
    // transaction is made, even though a past purchase exists.
    EXPECT_EQ(observer_->restoresFinished, 1);
    EXPECT_TRUE(queue_->transactions().empty());
}

TEST_F(PaymentQueueTest, CanMakePaymentsFollowsTheStore) {
    // The result changes after the queue was created, so it is read from the store on each call.
    EXPECT_TRUE(queue_->canMakePayments());
    store_->setCanMakePayments(false);
    EXPECT_FALSE(queue_->canMakePayments());
}

TEST_F(PaymentQueueTest, QueueGoneBeforeTheStoreAnswers) {
    queue_->addPayment(payment("gold.100"));
    queue_->restoreCompletedTransactions();
    // The queue is destroyed with a purchase and a restore still pending. When the store's work is
    // pumped afterwards, the observer is told nothing.
    queue_.reset();
    poster_.pumpAll();
    EXPECT_TRUE(observer_->updates.empty());
}

TEST_F(PaymentQueueTest, DefaultQueueCanBeReplaced) {
    PaymentQueue::setDefaultQueue(queue_);
    EXPECT_EQ(PaymentQueue::defaultQueue(), queue_);
    // Clears the default again so this fixture's queue does not outlast the test.
    PaymentQueue::setDefaultQueue(nullptr);
}

}  // namespace
