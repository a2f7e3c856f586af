#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/foundation/Console.h"
#include "platform/store/PaymentQueue.h"
#include "platform/store/Store.h"
#include "platform/store/TransactionFile.h"
#include "tests/platform/foundation/TempDir.h"
#include "tests/platform/store/RecordingPoster.h"
#include "tests/platform/store/StoreTestSupport.h"

namespace {

using platform::Payment;
using platform::PaymentQueue;
using platform::Product;
using platform::PurchaseOutcome;
using platform::Store;
using platform::StoreError;
using platform::TransactionFile;
using platform::TransactionPtr;
using platform::TransactionState;
using testing_support::bytesOf;
using testing_support::RecordingObserver;
using testing_support::RecordingPoster;
using testing_support::TempDir;

const std::string kOrder = "20261214000000000000000000000001";

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Each "run" of the game is a new store and queue over the same home.
class RestartTest : public ::testing::Test {
  protected:
    void startRun() {
        poster_ = std::make_unique<RecordingPoster>();
        store_ = std::make_shared<Store>(platform::StoreBehaviour{}, poster_->function());
        store_->setProduct({Product{"gold.100", "", "", "0.99", "en_US@currency=USD"}, false, std::nullopt});
        store_->setProduct({Product{"sword", "", "", "6", "en_US@currency=USD"}, true, std::nullopt});
        queue_ = PaymentQueue::create(store_, home_.path());
        observer_ = std::make_shared<RecordingObserver>();
    }
    std::filesystem::path file() const { return TransactionFile::fileInHome(home_.path()); }

    TempDir home_;
    std::unique_ptr<RecordingPoster> poster_;
    std::shared_ptr<Store> store_;
    std::shared_ptr<PaymentQueue> queue_;
    std::shared_ptr<RecordingObserver> observer_;
};

TEST_F(RestartTest, UnfinishedTransactionsAreDeliveredAgainUntilFinished) {
    startRun();
    queue_->addTransactionObserver(observer_);
    store_->setPurchaseScript("sword", {PurchaseOutcome::cancelled, {}, 0});
    queue_->addPayment(Payment{"gold.100", 2, bytesOf(kOrder), "player-7"});
    queue_->addPayment(Payment{"sword", 1, std::nullopt, std::nullopt});
    poster_->pumpAll();
    const auto before = queue_->transactions();
    ASSERT_EQ(before.size(), 2u);
    const auto bought = before[0]->record();
    const auto cancelled = before[1]->record();

    startRun();  // the game was closed without finishing either
    queue_->addTransactionObserver(observer_);
    EXPECT_TRUE(observer_->updates.empty());
    poster_->pumpAll();
    ASSERT_EQ(observer_->batches, 1);
    ASSERT_EQ(observer_->seen.size(), 2u);
    const auto again = observer_->seen[0]->record();
    EXPECT_EQ(again.transactionIdentifier, bought.transactionIdentifier);
    EXPECT_EQ(again.state, TransactionState::purchased);
    EXPECT_EQ(again.payment, bought.payment);
    EXPECT_EQ(again.receipt, bought.receipt);
    EXPECT_EQ(again.dateMs, bought.dateMs);
    EXPECT_FALSE(again.error);
    const auto failed = observer_->seen[1]->record();
    EXPECT_EQ(failed.transactionIdentifier, cancelled.transactionIdentifier);
    EXPECT_EQ(failed.state, TransactionState::failed);
    EXPECT_EQ(failed.error, StoreError::cancelled());
    EXPECT_EQ(failed.payment, cancelled.payment);

    // Each observer added hears of them once; an observer added again does not.
    queue_->addTransactionObserver(observer_);
    auto second = std::make_shared<RecordingObserver>();
    queue_->addTransactionObserver(second);
    poster_->pumpAll();
    EXPECT_EQ(observer_->batches, 1);
    EXPECT_EQ(second->seen.size(), 2u);

    EXPECT_TRUE(queue_->finishTransaction(observer_->seen[0]));
    startRun();
    queue_->addTransactionObserver(observer_);
    poster_->pumpAll();
    ASSERT_EQ(observer_->seen.size(), 1u);
    EXPECT_EQ(observer_->seen[0]->transactionIdentifier(), cancelled.transactionIdentifier);
    EXPECT_TRUE(queue_->finishTransaction(observer_->seen[0]));

    startRun();
    queue_->addTransactionObserver(observer_);
    poster_->pumpAll();
    EXPECT_TRUE(observer_->seen.empty());
    EXPECT_TRUE(queue_->transactions().empty());
}

TEST_F(RestartTest, RestoredTransactionKeepsItsOriginal) {
    startRun();
    store_->addPastPurchase({"100000000000042", "sword", 3, 1600000000000});
    queue_->restoreCompletedTransactions();
    poster_->pumpAll();
    const auto restored = queue_->transactions().at(0)->record();

    startRun();
    ASSERT_EQ(queue_->transactions().size(), 1u);
    const auto again = queue_->transactions()[0];
    EXPECT_EQ(again->transactionIdentifier(), restored.transactionIdentifier);
    EXPECT_EQ(again->transactionState(), TransactionState::restored);
    EXPECT_EQ(again->transactionReceipt(), restored.receipt);
    ASSERT_TRUE(again->originalTransaction());
    EXPECT_EQ(again->originalTransaction()->transactionIdentifier(), "100000000000042");
    EXPECT_EQ(again->originalTransaction()->payment().quantity, 3);
    EXPECT_EQ(again->originalTransaction()->transactionDate(), 1600000000000);
}

TEST_F(RestartTest, PurchaseNotYetEndedIsNotKept) {
    startRun();
    store_->setPurchaseScript("gold.100", {PurchaseOutcome::noAnswer, {}, 0});
    queue_->addPayment(Payment{"gold.100", 1, bytesOf(kOrder), std::nullopt});
    poster_->pumpAll();
    EXPECT_EQ(queue_->transactions().size(), 1u);
    startRun();
    EXPECT_TRUE(queue_->transactions().empty());
}

TEST_F(RestartTest, FileIsOwnerOnlyAndNeverHalfWritten) {
    startRun();
    mode_t saved = ::umask(0);
    queue_->addPayment(Payment{"gold.100", 1, bytesOf(kOrder), std::nullopt});
    poster_->pumpAll();
    ::umask(saved);
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_EQ(modeOf(file().parent_path()), 0700u);
    EXPECT_EQ(modeOf(home_ / "Library"), 0700u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 1)
        << "no temporary file is left";

    // A save that died before its rename leaves the file as it was; its temporary file goes
    // once it is stale.
    const std::string temp = file().string() + ".tmp-crash1";
    std::ofstream(temp) << "{\"version\": 1, \"transa";
    std::filesystem::last_write_time(temp,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
    startRun();
    EXPECT_EQ(queue_->transactions().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(RestartTest, DamagedFileIsKeptAsideAndReadableEntriesStay) {
    startRun();
    queue_->addPayment(Payment{"gold.100", 1, bytesOf(kOrder), std::nullopt});
    poster_->pumpAll();
    const std::string good = readAll(file());
    const std::string id = queue_->transactions()[0]->transactionIdentifier();

    auto withExtraEntry = [&](const std::string& entry) {
        std::string text = good;
        text.insert(text.rfind(']'), "," + entry);
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        size_t kept;
        const char* logged;
    } cases[] = {
        {"not JSON", "{\"version\": 1, \"transactions\": [{\"SECRET", 0, "not JSON"},
        {"wrong version", "{\"version\": 2, \"transactions\": []}", 0, "not a transaction file"},
        {"version of another kind", "{\"version\": \"1\", \"transactions\": []}", 0,
         "not a transaction file"},
        {"no list", "[]", 0, "not a transaction file"},
        {"entry without identifier",
         withExtraEntry(R"({"state": "purchased", "productIdentifier": "SECRET"})"), 1,
         "transaction 1 cannot be read"},
        {"entry still purchasing",
         withExtraEntry(R"({"transactionIdentifier": "9", "state": "purchasing", "productIdentifier": "p"})"),
         1, "transaction 1 cannot be read"},
        {"receipt not hex",
         withExtraEntry(
             R"({"transactionIdentifier": "9", "state": "purchased", "productIdentifier": "p", "receipt": "SECRET"})"),
         1, "transaction 1 cannot be read"},
        {"quantity out of range",
         withExtraEntry(
             R"({"transactionIdentifier": "9", "state": "failed", "productIdentifier": "p", "quantity": 4294967296})"),
         1, "transaction 1 cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file().string() + ".damaged");
        std::ofstream(file(), std::ios::trunc) << c.text;
        platform::ConsoleCapture console;
        startRun();
        EXPECT_EQ(queue_->transactions().size(), c.kept);
        if (c.kept) {
            EXPECT_EQ(queue_->transactions()[0]->transactionIdentifier(), id);
        }
        EXPECT_TRUE(console.contains(c.logged));
        EXPECT_TRUE(console.contains("kept it as"));
        EXPECT_FALSE(console.contains("SECRET"));
        EXPECT_EQ(readAll(file().string() + ".damaged"), c.text);  // nothing lost
        // The readable entries were written back at once.
        startRun();
        EXPECT_EQ(queue_->transactions().size(), c.kept);
    }
}

TEST_F(RestartTest, EveryTruncationIsRefusedAndKept) {
    startRun();
    store_->addPastPurchase({"100000000000042", "sword", 1, 1600000000000});
    queue_->addPayment(Payment{"gold.100", 1, bytesOf(kOrder), "player-7"});
    queue_->restoreCompletedTransactions();
    poster_->pumpAll();
    queue_.reset();
    const std::string whole = readAll(file());
    ASSERT_GT(whole.size(), 100u);

    platform::ConsoleCapture console;  // one report per cut, checked below
    TransactionFile transactions(file());
    for (size_t length = 0; length < whole.size(); ++length) {
        const std::string cut = whole.substr(0, length);
        std::filesystem::remove(file().string() + ".damaged");
        std::ofstream(file(), std::ios::trunc) << cut;
        EXPECT_TRUE(transactions.load().empty()) << length;
        EXPECT_EQ(readAll(file().string() + ".damaged"), cut) << length;
    }
    std::ofstream(file(), std::ios::trunc) << whole;
    EXPECT_EQ(transactions.load().size(), 2u);
}

TEST_F(RestartTest, ReceiptsNeverReachTheConsole) {
    platform::ConsoleCapture console;
    startRun();
    queue_->addTransactionObserver(observer_);
    queue_->addPayment(Payment{"gold.100", 1, bytesOf(kOrder), std::nullopt});
    poster_->pumpAll();
    const auto receipt = queue_->transactions()[0]->transactionReceipt();
    std::ofstream(file(), std::ios::app) << "garbage";  // makes the next run report the file
    startRun();
    EXPECT_TRUE(console.contains("damaged"));
    for (const auto& line : console.lines()) {
        EXPECT_EQ(line.find("transaction-id"), std::string::npos) << line;
        EXPECT_EQ(line.find(testing_support::base64(receipt)), std::string::npos) << line;
    }
}

}  // namespace
