/*
 * Implements the in-app purchase script API on top of one process-wide state. Script calls start
 * product requests and purchases, and the store's callbacks update that state for the script to
 * poll; those callbacks go to one shared observer instance. A purchased transaction is sent to the
 * verification server through the HTTP client, with a fresh AppstoreAPI instance carrying the
 * transaction and the current generation. A 2xx answer finishes the transaction; any other outcome
 * puts it in the mutex-guarded waiting queue, which checkVerifyTranstations resends from.
 * resetState bumps the generation, so answers still under way are ignored.
 */
#include "classes/engine/api/AppstoreAPI.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <utility>

#include "classes/engine/api/PriceFormatter.h"
#include "classes/engine/api/PurchasePrompts.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/NativeBindings.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Utf16.h"
#include "platform/net/HttpClient.h"
#include "platform/net/PercentEncoding.h"
#include "platform/store/PaymentQueue.h"
#include "platform/ui/UrlOpener.h"

using platform::Console;
using platform::TransactionPtr;

namespace {

// The alert initStore shows when no app id was set before it ran.
constexpr const char* kInitStoreAlert =
    "初始化appstore失败，请游戏启动时调用[AppstoreAPI setCurAppId]设置当前应用id";
constexpr const char* kReviewPath =
    "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=";
// Used when the time-out setting is absent, non-positive or longer than a day.
constexpr int64_t kDefaultVerifyTimeoutSeconds = 120;

// One unfinished transaction waiting to be verified again.
struct WaitingVerification {
    // The newest object seen for this transaction id; addToWaitVerifyQueue swaps it in when the
    // store hands the transaction over again.
    TransactionPtr transaction;
    // OrvelAPI time of the last send; 0 makes the next checkVerifyTranstations send it at once,
    // since now - 0 already exceeds kRetryIntervalMs.
    int64_t lastAttemptMs;
};

// The class's process-wide values; made on first use and never destroyed, like the class.
struct AppstoreState {
    // Set by setAppId; initStore falls back to the "appstore.defaultAppId" setting when this is
    // unset or empty.
    std::optional<std::string> appId;
    // Unset means no verification is sent: purchases only go into the waiting queue, and
    // checkVerifyTranstations does nothing.
    std::optional<std::string> verifyUrlPrefix;
    // The single instance registered with the payment queue and set as every products request's
    // delegate.
    std::shared_ptr<AppstoreAPI> storeObserver = std::make_shared<AppstoreAPI>();
    std::weak_ptr<platform::PaymentQueue> observedQueue;  // the queue storeObserver is registered with
    // kProductsPending from reqProductsList until productsRequest or request answers.
    int32_t reqProductsState = AppstoreAPI::kProductsAnswered;
    // Filled by productsRequest and handed to the script once by getProductsList.
    Ref<NSBaseArray> productTable;
    // The order of the purchase the script waits for; isCurrentOrder compares against it. It is
    // cleared when that order's verification answers.
    std::optional<std::string> curOrderId;
    std::string curProductId;
    // OrvelAPI time of the last reqBuy; getBuyState measures kBuyTimeoutMs from it.
    int64_t buyStartTime = 0;
    // What getBuyState reports: true after a refused request, a timeout, or a final state of the
    // current order.
    bool isBuyDone = false;
    bool warnedPlainHttp = false;
    uint64_t generation = 1;  // answers of an earlier generation are dropped
    std::shared_ptr<platform::HttpClient> client;

    // The waiting queue, the one value other threads may touch.
    std::mutex queueMutex;
    std::vector<WaitingVerification> waitVerifyTransactions;
};

// The pointer is never deleted, so the state stays usable for as long as the process runs.
AppstoreState& state() {
    static AppstoreState* instance = new AppstoreState();
    return *instance;
}

// A null script string becomes none rather than an empty text, so callers can tell the two apart.
std::optional<std::u16string> textOf(const ScriptString* text) {
    if (!text) return std::nullopt;
    return text->text();
}

std::optional<std::string> utf8Of(const ScriptString* text) {
    if (!text) return std::nullopt;
    return text->utf8();
}

// The order id a transaction carries: its payment's request data as UTF-8; none when it
// has none or the bytes are not UTF-8.
std::optional<std::string> orderOf(const platform::PaymentTransaction& transaction) {
    // requestData holds the order id reqBuy put there; transactions from elsewhere may carry none.
    const auto& data = transaction.payment().requestData;
    if (!data) return std::nullopt;
    std::string text(data->begin(), data->end());
    // Only the validity check is kept; the returned text is the original UTF-8 bytes.
    if (!platform::utf16FromUtf8(text)) return std::nullopt;
    return text;
}

// Matches by transaction id, not by object, because a transaction handed over again is a new
// object. A null on either side never matches.
bool sameTransaction(const TransactionPtr& a, const TransactionPtr& b) {
    return a && b && a->transactionIdentifier() == b->transactionIdentifier();
}

platform::HttpClient& httpClient() {
    AppstoreState& s = state();
    // Made lazily so that setHttpClient, if called first, is what requests use.
    if (!s.client)
        s.client = std::make_shared<platform::HttpClient>(platform::HttpClient::mainRunLoopPoster());
    return *s.client;
}

std::chrono::milliseconds verifyTimeout() {
    int64_t seconds =
        platform::Settings::current()->getInt("appstore.verifyTimeoutSeconds", kDefaultVerifyTimeoutSeconds);
    // For example, 0 or 90000 falls back to 120 seconds; 300 stays 300.
    if (seconds <= 0 || seconds > 24 * 3600) seconds = kDefaultVerifyTimeoutSeconds;
    return std::chrono::seconds(seconds);
}

}  // namespace

AppstoreAPI::AppstoreAPI(TransactionPtr transaction, uint64_t generation)
    : curTransaction(std::move(transaction)), generation_(generation) {}

// --- script operations -------------------------------------------------------------------

void AppstoreAPI::initStore(const ScriptString* urlPrefix) {
    AppstoreState& s = state();
    const std::string configured = platform::Settings::current()->getString("appstore.verifyUrlPrefix");
    // A non-empty setting wins over the script's prefix. A null script prefix with no setting
    // leaves verification off.
    s.verifyUrlPrefix = configured.empty() ? utf8Of(urlPrefix) : std::optional<std::string>(configured);
    // The warning is logged once per process, or once after each resetState.
    if (s.verifyUrlPrefix && s.verifyUrlPrefix->starts_with("http://") && !s.warnedPlainHttp) {
        s.warnedPlainHttp = true;
        Console::log("appstore: the verification address is plain http; receipts travel unencrypted");
    }

    // One registration per queue: a second initStore must not double every update.
    std::shared_ptr<platform::PaymentQueue> queue = platform::PaymentQueue::defaultQueue();
    // The weak pointer compares against the current default queue, so a replaced queue gets the
    // observer registered again.
    if (s.observedQueue.lock() != queue) {
        queue->addTransactionObserver(s.storeObserver);
        s.observedQueue = queue;
    }

    // The alert is shown on every initStore while the app id stays unset or empty, including when
    // the default setting is also empty.
    if (!s.appId || s.appId->empty()) {
        s.appId = platform::Settings::current()->getString("appstore.defaultAppId");
        PurchasePrompts::showMessage(kInitStoreAlert);
    }
}

bool AppstoreAPI::isCanMakePayments() {
    return platform::PaymentQueue::defaultQueue()->canMakePayments();
}

void AppstoreAPI::reqProductsList(NSBaseArray* productIdentifiers) {
    AppstoreState& s = state();
    // Stays pending until the store calls productsRequest or request on the observer.
    s.reqProductsState = kProductsPending;
    std::vector<std::string> identifiers;
    if (productIdentifiers) {
        for (int32_t i = 0; i < productIdentifiers->getLength(); ++i) {
            // Null entries name no product.
            if (ScriptString* identifier = productIdentifiers->getStringValue(i)) {
                identifiers.push_back(identifier->utf8());
            }
        }
    }
    // An empty list is still sent as a request.
    auto request = platform::ProductsRequest::create(std::move(identifiers));
    request->setDelegate(s.storeObserver);
    request->start();
}

int32_t AppstoreAPI::getReqProductsState() {
    return state().reqProductsState;
}

Ref<NSBaseArray> AppstoreAPI::getProductsList() {
    // Leaves null behind, so a second call returns null until a new answer arrives.
    return std::exchange(state().productTable, nullptr);
}

int32_t AppstoreAPI::getBuyState() {
    AppstoreState& s = state();
    // Refused requests set isBuyDone, so they report 1 at once.
    if (s.isBuyDone) return 1;
    // For example, a purchase started at 1000 with a current time of 181000 gives 180000, which is
    // not under kBuyTimeoutMs, so the purchase ends. Before any reqBuy, buyStartTime is 0, which
    // also counts as ended once the clock passes 180000.
    if (OrvelAPI::getCurTime() - s.buyStartTime >= kBuyTimeoutMs) {
        PurchasePrompts::hideLoading();
        s.isBuyDone = true;
        return 1;
    }
    // -1 while the purchase may still be answered.
    return -1;
}

void AppstoreAPI::reqBuy(const ScriptString* orderId, const ScriptString* productId) {
    AppstoreState& s = state();
    std::optional<std::u16string> order = textOf(orderId);
    bool refused = false;
    if (!order) {
        Console::log("订单号错误！");
        refused = true;
    } else if (order->empty() || order->size() != kOrderIdLength || isOrderWrong(order)) {
        Console::log("订单号错误！");
        Console::log(platform::utf8FromUtf16(*order));
        refused = true;
    } else if (!productId || productId->length() == 0) {
        // The store takes no payment without a product.
        Console::log("appstore: a purchase needs a product id");
        refused = true;
    }
    if (refused) {
        PurchasePrompts::showMessage("fail！");
        // Marking the purchase done lets getBuyState report 1 at once instead of waiting out the
        // time-out.
        s.isBuyDone = true;
        return;
    }

    const std::string orderText = platform::utf8FromUtf16(*order);
    // Set before addPayment, so callbacks for this payment already see it as current.
    s.curOrderId = orderText;
    s.isBuyDone = false;
    s.curProductId = productId->utf8();

    platform::Payment payment;
    payment.productIdentifier = s.curProductId;
    // The order id travels in the payment, which is how orderOf links later transactions back to
    // it.
    payment.requestData = platform::Bytes(orderText.begin(), orderText.end());
    platform::PaymentQueue::defaultQueue()->addPayment(payment);
    Console::logf("请求购买：%s  ,  %s", s.curProductId.c_str(), orderText.c_str());
    PurchasePrompts::showLoading();
    // The timer starts after the payment is queued; getBuyState counts from here.
    s.buyStartTime = OrvelAPI::getCurTime();
}

Ref<ScriptString> AppstoreAPI::getReceipt() {
    return ScriptString::make(u"");
}

void AppstoreAPI::checkVerifyTranstations() {
    AppstoreState& s = state();
    // Without a prefix, entries keep waiting and are not retried.
    if (!s.verifyUrlPrefix) return;
    const int64_t now = OrvelAPI::getCurTime();
    std::vector<TransactionPtr> due;
    {
        std::lock_guard lock(s.queueMutex);
        // Entries whose interval has passed are collected under the lock; the sends happen after
        // it is released. Newest entries are collected first.
        for (auto entry = s.waitVerifyTransactions.rbegin(); entry != s.waitVerifyTransactions.rend();
             ++entry) {
            if (now - entry->lastAttemptMs >= kRetryIntervalMs) {
                // Stamped before sending, so a failed send waits a full interval; requestFailed's
                // re-add keeps this stamp.
                entry->lastAttemptMs = now;
                due.push_back(entry->transaction);
            }
        }
    }
    // Entries stay queued while their requests run; only requestFinished removes them.
    for (const TransactionPtr& transaction : due)
        requestVerify(transaction, false);
}

void AppstoreAPI::toAssess() {
    AppstoreState& s = state();
    const std::string host = platform::Settings::current()->getString("appstore.reviewHost");
    if (host.empty()) {
        Console::log("appstore: no review host in the settings (appstore.reviewHost)");
        return;
    }
    // The store's own scheme has no handler on a desktop: the page is its web address.
    std::string url = "https://" + host + kReviewPath;
    // Without an app id the address ends in "id=".
    if (s.appId) url += platform::percentEncode(*s.appId);
    platform::ui::UrlOpener::openURL(url);
}

void AppstoreAPI::setAppId(const ScriptString* appId) {
    // A null script string unsets the id, so the next initStore falls back to the setting.
    state().appId = utf8Of(appId);
}

// --- store callbacks ---------------------------------------------------------------------

void AppstoreAPI::paymentQueue(platform::PaymentQueue& /*queue*/,
                               const std::vector<TransactionPtr>& updatedTransactions) {
    AppstoreState& s = state();
    bool matched = false;
    bool currentEnded = false;
    for (const TransactionPtr& transaction : updatedTransactions) {
        if (!transaction) continue;
        // The check is made for every transaction, including ones still being purchased.
        const bool current = isCurrentOrder(orderOf(*transaction));
        // Counts any update of the current order, even an unfinished one.
        matched = matched || current;
        switch (transaction->transactionState()) {
            case platform::TransactionState::purchased:
                completedPurchase(transaction);
                break;
            case platform::TransactionState::failed:
                failedPurchase(transaction);
                break;
            case platform::TransactionState::restored:
                restoredPurchase(transaction);
                break;
            default:
                continue;  // still being purchased
        }
        // Only the purchase in progress ends it: an old transaction handed over again
        // (after a restart) says nothing about the one the script waits for.
        currentEnded = currentEnded || current;
    }
    // Only a final state of the current order ends the purchase the script is waiting for.
    if (currentEnded) s.isBuyDone = true;
    // This also hides the overlay when the purchase had already ended, for example by timeout, and
    // a late update for that order arrives.
    if (s.isBuyDone && matched) PurchasePrompts::hideLoading();
}

void AppstoreAPI::productsRequest(platform::ProductsRequest& /*request*/,
                                  const platform::ProductsResponse& response) {
    AppstoreState& s = state();
    // Set before the checks below, so an answer with no products still reads as answered.
    s.reqProductsState = kProductsAnswered;
    if (!response.invalidProductIdentifiers.empty()) {
        std::string list;
        for (const std::string& identifier : response.invalidProductIdentifiers)
            list += identifier + "\n";
        Console::logf("返回无效的商品：%s", list.c_str());
    }
    // No products leaves a null table rather than an empty one.
    if (response.products.empty()) {
        s.productTable = nullptr;
        return;
    }
    const auto count = static_cast<int32_t>(response.products.size());
    Ref<NSBaseArray> table = NSBaseArray::initWithInfo(NSBaseArray::String, count, 2);
    for (int32_t i = 0; i < count; ++i) {
        const platform::Product& product = response.products[static_cast<size_t>(i)];
        Ref<NSBaseArray> row = NSBaseArray::initWithInfo(NSBaseArray::String, 4, 1);
        const std::string price = PriceFormatter::format(product.price, product.priceLocale);
        // Field order per row: identifier, title, formatted price, description, as getProductsList
        // documents.
        const std::string* fields[] = {&product.productIdentifier, &product.localizedTitle, &price,
                                       &product.localizedDescription};
        for (int32_t field = 0; field < 4; ++field) {
            row->setStringValue(field, ScriptString::fromUtf8(*fields[field]).get());
        }
        table->setArrayValue(i, row.get());
    }
    s.productTable = table;
}

void AppstoreAPI::request(platform::ProductsRequest& /*request*/, const platform::StoreError& error) {
    AppstoreState& s = state();
    // A failed request also clears any table not yet handed over.
    s.reqProductsState = kProductsFailed;
    s.productTable = nullptr;
    Console::logf("请求商品列表失败： %s:", error.message.c_str());
    PurchasePrompts::showMessage("fail！");
}

// --- purchases -----------------------------------------------------------------------------

void AppstoreAPI::completedPurchase(const TransactionPtr& transaction) {
    Console::log("appstore购买成功！");
    // The content is provided before verification; only finishing the transaction waits for the
    // server.
    recordTransaction(transaction);
    provideContent(transaction->payment().productIdentifier);
    if (state().verifyUrlPrefix) {
        requestVerify(transaction, false);
    } else {
        // With no server address, the entry gets stamp 0 and is sent on the first check after
        // initStore sets one.
        addToWaitVerifyQueue(transaction, 0);
    }
    // Not finished: only the verification server's answer finishes it.
}

void AppstoreAPI::failedPurchase(const TransactionPtr& transaction) {
    std::optional<platform::StoreError> error = transaction->error();
    if (error && error->code == platform::StoreError::kPaymentCancelled) {
        Console::log("交易取消！");
    } else {
        // The alert is shown only for the order the script waits for; cancellations never show
        // one.
        if (isCurrentOrder(orderOf(*transaction))) PurchasePrompts::showMessage("fail！");
        Console::log("购买失败！");
    }
    // Failed transactions are finished at once; there is nothing to verify.
    finish(transaction);
}

void AppstoreAPI::restoredPurchase(const TransactionPtr& transaction) {
    Console::log("恢复交易！");
    recordTransaction(transaction);
    const auto& original = transaction->originalTransaction();
    // A restored transaction names its product through the original purchase when it has one.
    provideContent(original ? original->payment().productIdentifier
                            : transaction->payment().productIdentifier);
    // Restored transactions are finished without verification.
    finish(transaction);
}

void AppstoreAPI::recordTransaction(const TransactionPtr& /*transaction*/) {}

void AppstoreAPI::provideContent(const std::string& /*productIdentifier*/) {}

// --- verification --------------------------------------------------------------------------

void AppstoreAPI::requestVerify(const TransactionPtr& transaction, bool reqStyle) {
    AppstoreState& s = state();
    Console::log("发送通行证验证...");
    const platform::Bytes receipt = transaction->transactionReceipt();
    const std::string receiptText = encodeBase64(receipt.data(), receipt.size());
    const std::optional<std::string> order = orderOf(*transaction);
    const std::string& product = transaction->payment().productIdentifier;

    std::optional<std::u16string> order16;
    // The lossy conversion is used only for the tag check; the query uses the UTF-8 order.
    if (order) order16 = platform::utf16FromUtf8Lossy(*order);
    // A missing order gives none here, and isOrderWrong rejects it, so the order is always present
    // below.
    if (isOrderWrong(order16)) {
        // Nothing the server could match it to: it would wait for ever.
        finish(transaction);
        removeFromWaitVerifyQueue(transaction);
        Console::logf("验证订单号无效：%s", order ? order->c_str() : "(null)");
        return;
    }
    // Checked after the order test, so a bad order is finished even when no server is set.
    if (!s.verifyUrlPrefix) {
        addToWaitVerifyQueue(transaction, 0);
        return;
    }

    // Each value is percent-encoded: a receipt's "+" and "/" must arrive as themselves, and
    // an order id must not add to or cut the query.
    std::string url = *s.verifyUrlPrefix + "&order=" + platform::percentEncode(*order) +
                      "&receipt=" + platform::percentEncode(receiptText) +
                      "&identifier=" + platform::percentEncode(product);
    platform::HttpRequest request = platform::HttpRequest::get(std::move(url));
    request.timeout = verifyTimeout();

    // The lambda holds the instance, keeping the transaction alive until the answer arrives.
    auto verifier = std::make_shared<AppstoreAPI>(transaction, s.generation);
    httpClient().start(std::move(request), [verifier](platform::HttpResponse response) {
        // Answers to requests made before a resetState are dropped.
        if (verifier->isStale()) return;
        // A reply other than 2xx (an error page, a proxy's answer) is no verdict.
        if (response.succeeded()) {
            verifier->requestFinished(response);
        } else {
            verifier->requestFailed(response);
        }
    });

    if (reqStyle || isCurrentOrder(order)) PurchasePrompts::showLoading();
}

void AppstoreAPI::requestFinished(const platform::HttpResponse& response) {
    AppstoreState& s = state();
    // Computed before curOrderId is reset below, since the reset would make the check false.
    const bool current = isCurrentOrder(orderOf(*curTransaction));
    if (current) {
        s.curOrderId.reset();
        PurchasePrompts::hideLoading();
    }

    std::string body(response.body.begin(), response.body.end());
    // The body is split on backticks with empty parts dropped. For example, "-3`Bad receipt" gives
    // -3, a refusal, and "Bad receipt" is shown. "1`ok", an empty body or a non-numeric first part
    // counts as success.
    std::vector<std::u16string> parts = split(platform::utf16FromUtf8Lossy(body), u"`", true);
    if (!parts.empty() && leadingInteger(parts[0]) < 0) {
        if (current && parts.size() > 1) PurchasePrompts::showMessage(platform::utf8FromUtf16(parts[1]));
    } else if (current) {
        PurchasePrompts::showMessage("success!");
    }
    // The transaction is finished whatever the verdict, because the server has answered it.
    finish(curTransaction);
    removeFromWaitVerifyQueue(curTransaction);
}

void AppstoreAPI::requestFailed(const platform::HttpResponse& response) {
    AppstoreState& s = state();
    Console::log("requestFailed");
    // completed() separates an answer with a non-2xx status from no answer at all.
    if (response.completed()) {
        Console::logf("appstore: the verification server answered with status %d", response.status);
    } else {
        Console::logf("appstore: no verification answer (%s)", platform::httpErrorName(response.error));
    }
    if (isCurrentOrder(orderOf(*curTransaction))) {
        PurchasePrompts::showMessage("fail!");
        s.curOrderId.reset();
        PurchasePrompts::hideLoading();
    } else {
        Console::log("验证队列验证结果：fail");
    }
    // A transaction already queued keeps its stamp; a new one waits a full kRetryIntervalMs from
    // now.
    addToWaitVerifyQueue(curTransaction, OrvelAPI::getCurTime());
}

bool AppstoreAPI::isStale() const {
    // Each resetState raises the state's generation, so instances made before it no longer match.
    return generation_ != state().generation;
}

// --- the waiting queue ----------------------------------------------------------------------

void AppstoreAPI::addToWaitVerifyQueue(const TransactionPtr& transaction, int64_t attemptMs) {
    AppstoreState& s = state();
    std::lock_guard lock(s.queueMutex);
    // A transaction handed over again after a restart is a new object with the same id.
    for (WaitingVerification& entry : s.waitVerifyTransactions) {
        if (sameTransaction(entry.transaction, transaction)) {
            entry.transaction = transaction;
            return;
        }
    }
    s.waitVerifyTransactions.push_back({transaction, attemptMs});
}

void AppstoreAPI::removeFromWaitVerifyQueue(const TransactionPtr& transaction) {
    AppstoreState& s = state();
    std::lock_guard lock(s.queueMutex);
    // Removes every entry with the same transaction id, whichever object it holds.
    std::erase_if(s.waitVerifyTransactions, [&](const WaitingVerification& entry) {
        return sameTransaction(entry.transaction, transaction);
    });
}

void AppstoreAPI::finish(const TransactionPtr& transaction) {
    platform::PaymentQueue::defaultQueue()->finishTransaction(transaction);
}

bool AppstoreAPI::isCurrentOrder(const std::optional<std::string>& orderId) {
    const std::optional<std::string>& current = state().curOrderId;
    // No order on either side is no match.
    return orderId && current && *orderId == *current;
}

// --- helpers ---------------------------------------------------------------------------------

bool AppstoreAPI::isOrderWrong(const std::optional<std::u16string>& orderId) {
    if (!orderId) return true;
    // The check finds a tag anywhere in the text, case-sensitively.
    for (std::u16string_view tag : {u"<html>", u"<head>", u"<body>", u"</script>"}) {
        if (orderId->find(tag) != std::u16string::npos) return true;
    }
    return false;
}

std::string AppstoreAPI::encodeBase64(const uint8_t* bytes, size_t length) {
    return platform::base64Encode(bytes, length);
}

std::vector<std::u16string> AppstoreAPI::split(std::u16string_view text, std::u16string_view keyChar,
                                               bool isRemoveNullString) {
    std::vector<std::u16string> parts = OrvelAPI::Split(text, keyChar);
    // For example, "a``b" splits into "a", "" and "b"; with isRemoveNullString the empty middle
    // part is dropped.
    if (isRemoveNullString) std::erase_if(parts, [](const std::u16string& part) { return part.empty(); });
    return parts;
}

int64_t AppstoreAPI::leadingInteger(std::u16string_view text) {
    size_t i = 0;
    // Only space, tab, newline and carriage return are skipped before the sign.
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    bool negative = false;
    // A leading "+" is consumed and leaves the number positive.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    // Accumulated as a negative number, so that the least 64-bit value fits.
    int64_t value = 0;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i] - u'0';
        // Truncating toward zero makes this a rounded-up bound, so value * 10 - digit cannot go
        // below kMin. Past it, the value clamps to kMin.
        if (value < (kMin + digit) / 10) {
            value = kMin;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    // Traced: "-12" gives -12. "42" builds -42 and returns 42. "9223372036854775808" reaches kMin
    // and returns the largest int64. No digits returns 0.
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

// --- wiring -----------------------------------------------------------------------------------

void AppstoreAPI::setHttpClient(std::shared_ptr<platform::HttpClient> client) {
    state().client = std::move(client);
}

void AppstoreAPI::resetState() {
    AppstoreState& s = state();
    // The old observer must be unregistered before it is replaced, or the queue would call both.
    if (auto queue = s.observedQueue.lock()) queue->removeTransactionObserver(s.storeObserver.get());
    s.appId.reset();
    s.verifyUrlPrefix.reset();
    // A new observer means the next initStore registers again, since observedQueue is reset too.
    s.storeObserver = std::make_shared<AppstoreAPI>();
    s.observedQueue.reset();
    s.reqProductsState = kProductsAnswered;
    s.productTable = nullptr;
    s.curOrderId.reset();
    s.curProductId.clear();
    s.buyStartTime = 0;
    s.isBuyDone = false;
    s.warnedPlainHttp = false;
    // Raised before the queue is cleared, so answers still under way are dropped by isStale.
    ++s.generation;
    // The queue is the only field other threads touch, so only its clear takes the lock.
    std::lock_guard lock(s.queueMutex);
    s.waitVerifyTransactions.clear();
}

std::vector<AppstoreAPI::WaitingEntry> AppstoreAPI::waitingVerifications() {
    AppstoreState& s = state();
    std::lock_guard lock(s.queueMutex);
    std::vector<WaitingEntry> entries;
    // Entries are listed in insertion order, oldest first.
    for (const WaitingVerification& entry : s.waitVerifyTransactions) {
        entries.push_back({entry.transaction->transactionIdentifier(), entry.lastAttemptMs});
    }
    return entries;
}

// --- dispatch --------------------------------------------------------------------------------

NativeClassBindings AppstoreAPI::nativeBindings() {
    using native::bind;
    // Each row pairs a script method code with a static method. The table is built once.
    static const NativeBinding rows[] = {
        bind(901, &initStore),
        bind(902, &isCanMakePayments),
        bind(903, &reqProductsList),
        bind(904, &getReqProductsState),
        bind(905, &getProductsList),
        bind(906, &getBuyState),
        bind(907, &reqBuy),
        bind(908, &getReceipt),
        bind(909, &checkVerifyTranstations),
        bind(910, &toAssess),
        bind(911, &setAppId),
    };
    return {rows};
}
