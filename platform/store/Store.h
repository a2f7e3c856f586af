// The purchase store stand-in: the store's side of in-app purchase. It sells the
// products of its behaviour (StoreBehaviour), decides how each purchase ends, makes up
// receipts and keeps the purchases a restore gives back. Payment queues and products
// requests talk to one Store; its answers reach the main thread through its MainPoster.
//
// Tests script it directly through the setters below; the game's runtime makes it from
// the settings: "store.file" names a behaviour document, or "store.behaviour" holds one.
// With neither, the store sells nothing and payments are not allowed.
//
// Receipts are JSON text the store makes up (transaction, product, quantity, date and the
// behaviour's extra fields); they are handed to the game and never written to the console.
// All calls are thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/foundation/Bytes.h"
#include "platform/foundation/Settings.h"
#include "platform/store/MainPoster.h"
#include "platform/store/PaymentTransaction.h"
#include "platform/store/Product.h"
#include "platform/store/StoreBehaviour.h"

namespace platform {

struct ProductsResponse {
    std::vector<Product> products;                       // in the order they were asked for
    std::vector<std::string> invalidProductIdentifiers;  // likewise
};

class Store {
  public:
    explicit Store(StoreBehaviour behaviour = {}, PostToMain postToMain = {});
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A store with the behaviour of a file; null with the fault in error when the file
    // cannot be read or is not a behaviour document.
    static std::shared_ptr<Store> loadFile(const std::filesystem::path& file, std::string& error);
    // The store the settings describe; a fault is reported on the console and gives a
    // store that sells nothing.
    static std::shared_ptr<Store> fromSettings(const Settings& settings);

    // The process-wide store, made from the current settings on first use.
    static std::shared_ptr<Store> defaultStore();
    static void setDefaultStore(std::shared_ptr<Store> store);

    MainPoster& poster() { return *poster_; }
    void setPostToMain(PostToMain postToMain) { poster_->setPostToMain(std::move(postToMain)); }

    // Scripting.
    void setBehaviour(StoreBehaviour behaviour);
    void setCanMakePayments(bool allowed);
    // Adds the product, or replaces the one with its identifier.
    void setProduct(StoreProduct product);
    void removeProduct(const std::string& productIdentifier);
    // How purchases of that product end from now on; purchases of an unknown product fail.
    void setPurchaseScript(const std::string& productIdentifier, PurchaseScript script);
    // How purchases of products without a script of their own end.
    void setDefaultPurchaseScript(PurchaseScript script);
    void setProductsRequestDelay(int ticks);
    void setProductsRequestError(std::optional<StoreError> error);
    void setRestoreDelay(int ticks);
    void setRestoreError(std::optional<StoreError> error);
    void addPastPurchase(PastPurchase purchase);
    void setReceiptFields(nlohmann::ordered_json fields);
    // The clock of transaction dates, ms since the epoch (the system clock by default).
    void setClock(std::function<int64_t()> nowMs);

    // Every receipt handed out so far, in order (a fake verification server checks them).
    std::vector<Bytes> issuedReceipts() const;

    // The store's answers, used by payment queues and products requests.
    bool canMakePayments() const;
    int productsRequestDelay() const;
    // The answer to a products request, or the error it fails with.
    std::optional<StoreError> answerProducts(const std::vector<std::string>& productIdentifiers,
                                             ProductsResponse& response) const;
    // How a new payment ends: not allowed, unknown products and bad quantities fail.
    PurchaseScript planPurchase(const Payment& payment) const;
    // A receipt for a transaction that is being purchased or restored; a purchase of a
    // restorable product is kept for later restores.
    Bytes completePurchase(const TransactionRecord& transaction);
    int restoreDelay() const;
    std::optional<StoreError> restoreError() const;
    std::vector<PastPurchase> pastPurchases() const;
    std::string newTransactionIdentifier();
    int64_t nowMs() const;

  private:
    const StoreProduct* findLocked(const std::string& productIdentifier) const;

    std::shared_ptr<MainPoster> poster_;
    mutable std::mutex mutex_;
    StoreBehaviour behaviour_;
    std::vector<Bytes> issuedReceipts_;
    std::function<int64_t()> clock_;
    std::mt19937_64 identifiers_;
};

}  // namespace platform
