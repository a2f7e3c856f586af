/*
 * Builds and answers as the store side of in-app purchase. A store comes from a behaviour file,
 * from inline settings, or from a fallback that sells nothing; one process-wide default sits in a
 * slot with its own mutex. Every setter and every answer takes mutex_ for that one call only, so
 * behaviour_, issuedReceipts_ and clock_ change and are read under a single lock, and a series of
 * answers may see the behaviour change between calls. completePurchase is the only answer that
 * writes: it records each receipt and may add to the restore history.
 */
#include "platform/store/Store.h"

#include <chrono>
#include <set>

#include "platform/foundation/Console.h"
#include "platform/foundation/RegularFile.h"

namespace platform {
namespace {

// Wall-clock milliseconds since the epoch; the default clock, and also what setClock falls back to
// when given an empty function.
int64_t systemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// No products, and canMakePayments false, so planPurchase refuses every payment with
// kPaymentNotAllowed before it looks at the product.
StoreBehaviour sellsNothing() {
    StoreBehaviour behaviour;
    behaviour.canMakePayments = false;
    return behaviour;
}

// The process-wide store; the mutex guards only the pointer, not the store it points to.
struct DefaultStore {
    std::mutex mutex;
    std::shared_ptr<Store> store;
};

DefaultStore& defaultSlot() {
    // Never deleted, so no static destructor runs for it, and a defaultStore call made while other
    // statics are being destroyed still finds a live mutex.
    static DefaultStore* slot = new DefaultStore;  // used until the process ends
    return *slot;
}

}  // namespace

// The random_device seed makes the identifier generator start somewhere new on each run.
Store::Store(StoreBehaviour behaviour, PostToMain postToMain)
    : poster_(MainPoster::create(std::move(postToMain))),
      behaviour_(std::move(behaviour)),
      clock_(systemNowMs),
      identifiers_(std::random_device{}()) {}

// A read failure takes its text from FileProblem; a parse failure gets the path prefixed, e.g.
// "store.json: products[0].price: not a decimal number such as "0.99"".
std::shared_ptr<Store> Store::loadFile(const std::filesystem::path& file, std::string& error) {
    std::string text;
    FileProblem problem;
    if (!readWholeFile(file, FileKind::description, text, problem)) {
        error = problem.about(file);
        return nullptr;
    }
    auto behaviour = StoreBehaviour::parse(text, error);
    if (!behaviour) {
        error = file.string() + ": " + error;
        return nullptr;
    }
    return std::make_shared<Store>(std::move(*behaviour));
}

// "store.file" wins when both keys are set, and a bad file does not fall back to
// "store.behaviour"; either fault ends in the store that sells nothing.
std::shared_ptr<Store> Store::fromSettings(const Settings& settings) {
    std::string error;
    if (settings.contains("store.file")) {
        if (auto store = loadFile(settings.getString("store.file"), error)) return store;
        Console::logf("store: cannot use the behaviour file %s; the store sells nothing", error.c_str());
    } else if (const nlohmann::json* inline_ = settings.find("store.behaviour")) {
        // The settings hold plain json; it is copied into ordered_json so receipt fields keep the
        // order they were written in.
        auto behaviour = StoreBehaviour::fromJson(nlohmann::ordered_json(*inline_), error);
        if (behaviour) return std::make_shared<Store>(std::move(*behaviour));
        Console::logf("store: settings store.behaviour: %s; the store sells nothing", error.c_str());
    }
    return std::make_shared<Store>(sellsNothing());
}

std::shared_ptr<Store> Store::defaultStore() {
    DefaultStore& slot = defaultSlot();
    std::lock_guard lock(slot.mutex);
    // Built under the slot lock, so concurrent first calls build only one store; after
    // setDefaultStore(nullptr) the next call builds a fresh one from the settings.
    if (!slot.store) slot.store = fromSettings(*Settings::current());
    return slot.store;
}

void Store::setDefaultStore(std::shared_ptr<Store> store) {
    DefaultStore& slot = defaultSlot();
    std::lock_guard lock(slot.mutex);
    // Holders of the previous shared_ptr keep using the old store; only later defaultStore calls
    // see the new one.
    slot.store = std::move(store);
}

void Store::setBehaviour(StoreBehaviour behaviour) {
    std::lock_guard lock(mutex_);
    behaviour_ = std::move(behaviour);
}

void Store::setCanMakePayments(bool allowed) {
    std::lock_guard lock(mutex_);
    behaviour_.canMakePayments = allowed;
}

void Store::setProduct(StoreProduct product) {
    std::lock_guard lock(mutex_);
    for (auto& existing : behaviour_.products) {
        // A match is replaced in place, keeping its position in the list that products requests
        // and lookups walk; a new identifier is appended at the end.
        if (existing.product.productIdentifier == product.product.productIdentifier) {
            existing = std::move(product);
            return;
        }
    }
    behaviour_.products.push_back(std::move(product));
}

void Store::removeProduct(const std::string& productIdentifier) {
    std::lock_guard lock(mutex_);
    // Removes every product with that identifier; an identifier that is not sold changes nothing.
    std::erase_if(behaviour_.products,
                  [&](const StoreProduct& p) { return p.product.productIdentifier == productIdentifier; });
}

void Store::setPurchaseScript(const std::string& productIdentifier, PurchaseScript script) {
    std::lock_guard lock(mutex_);
    for (auto& existing : behaviour_.products) {
        // An identifier that is not sold is ignored here, so no script is stored for it.
        if (existing.product.productIdentifier == productIdentifier) existing.purchase = script;
    }
}

void Store::setDefaultPurchaseScript(PurchaseScript script) {
    std::lock_guard lock(mutex_);
    behaviour_.purchase = script;
}

void Store::setProductsRequestDelay(int ticks) {
    std::lock_guard lock(mutex_);
    behaviour_.productsDelayTicks = ticks;
}

void Store::setProductsRequestError(std::optional<StoreError> error) {
    std::lock_guard lock(mutex_);
    behaviour_.productsError = std::move(error);
}

void Store::setRestoreDelay(int ticks) {
    std::lock_guard lock(mutex_);
    behaviour_.restoreDelayTicks = ticks;
}

void Store::setRestoreError(std::optional<StoreError> error) {
    std::lock_guard lock(mutex_);
    behaviour_.restoreError = std::move(error);
}

void Store::addPastPurchase(PastPurchase purchase) {
    std::lock_guard lock(mutex_);
    behaviour_.history.push_back(std::move(purchase));
}

void Store::setReceiptFields(nlohmann::ordered_json fields) {
    std::lock_guard lock(mutex_);
    // A non-object is replaced by an empty object, so completePurchase's merge only ever walks
    // key/value pairs.
    behaviour_.receiptFields = fields.is_object() ? std::move(fields) : nlohmann::ordered_json::object();
}

void Store::setClock(std::function<int64_t()> nowMs) {
    std::lock_guard lock(mutex_);
    // Never leaves clock_ empty, so nowMs always has something to call.
    clock_ = nowMs ? std::move(nowMs) : systemNowMs;
}

std::vector<Bytes> Store::issuedReceipts() const {
    std::lock_guard lock(mutex_);
    // Returned by value, so the caller can walk the list while later purchases add more.
    return issuedReceipts_;
}

bool Store::canMakePayments() const {
    std::lock_guard lock(mutex_);
    return behaviour_.canMakePayments;
}

int Store::productsRequestDelay() const {
    std::lock_guard lock(mutex_);
    return behaviour_.productsDelayTicks;
}

// The caller must hold mutex_; the pointer stays valid only while the lock is held, because
// setProduct and removeProduct can move or erase the vector's elements.
const StoreProduct* Store::findLocked(const std::string& productIdentifier) const {
    for (const auto& product : behaviour_.products) {
        if (product.product.productIdentifier == productIdentifier) return &product;
    }
    return nullptr;
}

std::optional<StoreError> Store::answerProducts(const std::vector<std::string>& productIdentifiers,
                                                ProductsResponse& response) const {
    std::lock_guard lock(mutex_);
    // Cleared first, so on an error the response is empty rather than holding an earlier answer.
    response = {};
    if (behaviour_.productsError) return behaviour_.productsError;
    std::set<std::string> seen;
    for (const auto& identifier : productIdentifiers) {
        // Each identifier is answered once, at its first position: asking for ["a", "x", "a"] with
        // only "a" sold gives products [a] and invalid [x].
        if (!seen.insert(identifier).second) continue;
        if (const StoreProduct* product = findLocked(identifier)) {
            response.products.push_back(product->product);
        } else {
            response.invalidProductIdentifiers.push_back(identifier);
        }
    }
    return std::nullopt;
}

PurchaseScript Store::planPurchase(const Payment& payment) const {
    std::lock_guard lock(mutex_);
    auto refuse = [](int code, const char* message) {
        return PurchaseScript{PurchaseOutcome::failed, StoreError{code, message}, 0};
    };
    // The checks run in this order and the first to fail decides the code: a zero-quantity payment
    // for an unsold product while payments are off is refused with kPaymentNotAllowed.
    if (!behaviour_.canMakePayments)
        return refuse(StoreError::kPaymentNotAllowed, "payments are not allowed");
    if (payment.quantity < 1) return refuse(StoreError::kPaymentInvalid, "the quantity is not positive");
    const StoreProduct* product = findLocked(payment.productIdentifier);
    if (!product) return refuse(StoreError::kProductNotAvailable, "the product is not sold");
    // The product's own script if it has one, otherwise the store-wide one; refusals above always
    // end with no delay.
    return product->purchase.value_or(behaviour_.purchase);
}

Bytes Store::completePurchase(const TransactionRecord& transaction) {
    std::lock_guard lock(mutex_);
    nlohmann::ordered_json receipt;
    // The transaction's own fields go in first.
    receipt["transaction-id"] = transaction.transactionIdentifier;
    if (transaction.originalTransaction) {
        receipt["original-transaction-id"] = transaction.originalTransaction->transactionIdentifier();
    }
    receipt["product-id"] = transaction.payment.productIdentifier;
    receipt["quantity"] = transaction.payment.quantity;
    receipt["purchase-date-ms"] = transaction.dateMs;
    for (const auto& [key, value] : behaviour_.receiptFields.items()) {
        // Extra fields fill only keys not already set, so the behaviour can add fields but never
        // overwrite the transaction's id, product, quantity or date.
        if (!receipt.contains(key)) receipt[key] = value;
    }
    // The replace handler substitutes invalid UTF-8 in identifiers instead of throwing.
    std::string text = receipt.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    Bytes bytes(text.begin(), text.end());
    // Every receipt is kept, whatever the transaction's state.
    issuedReceipts_.push_back(bytes);

    const StoreProduct* product = findLocked(transaction.payment.productIdentifier);
    // Only a purchase of a product that is still sold and restorable enters the history;
    // transactions in any other state add nothing, so a restore does not grow the history.
    if (transaction.state == TransactionState::purchased && product && product->restorable) {
        behaviour_.history.push_back({transaction.transactionIdentifier,
                                      transaction.payment.productIdentifier, transaction.payment.quantity,
                                      transaction.dateMs});
    }
    return bytes;
}

int Store::restoreDelay() const {
    std::lock_guard lock(mutex_);
    return behaviour_.restoreDelayTicks;
}

std::optional<StoreError> Store::restoreError() const {
    std::lock_guard lock(mutex_);
    return behaviour_.restoreError;
}

std::vector<PastPurchase> Store::pastPurchases() const {
    std::lock_guard lock(mutex_);
    return behaviour_.history;
}

std::string Store::newTransactionIdentifier() {
    std::lock_guard lock(mutex_);
    // Fifteen digits, as the phone's store writes them; random, so that identifiers of
    // transactions kept from an earlier run are not handed out again.
    constexpr uint64_t kFirst = 100000000000000ULL;
    // Always in 100000000000000..999999999999999: a draw of 900000000000005 leaves 5 after the
    // modulo and gives 100000000000005.
    return std::to_string(kFirst + identifiers_() % (9 * kFirst));
}

int64_t Store::nowMs() const {
    // The clock is copied under the lock and called outside it, so a clock that calls back into
    // this store does not deadlock on the non-recursive mutex.
    std::function<int64_t()> clock;
    {
        std::lock_guard lock(mutex_);
        clock = clock_;
    }
    return clock();
}

}  // namespace platform
