// AppstoreAPI: the script API class for in-app purchase (codes 901-911).
//
// The script asks the store for product details, buys a product for an order id its own
// server issued, and polls for the outcome; it is never called back. Every completed
// purchase is verified by the game's verification server (an HTTP GET of the prefix the
// script gives to initStore, followed by the order, the Base64 receipt and the product)
// before its store transaction is finished. A verification that gets no answer leaves the
// transaction waiting, unfinished, to be sent again by checkVerifyTranstations at most
// once every 180000 ms; the store hands unfinished transactions over again after a
// restart. Alerts and the loading overlay go through PurchasePrompts.
//
// Settings:
//   "appstore.verifyUrlPrefix"       when set, the verification address prefix, in place of
//                                    the one the script gives (there is no built-in server)
//   "appstore.verifyTimeoutSeconds"  the verification request's time-out (120)
//   "appstore.defaultAppId"          the app id used when the script set none
//   "appstore.reviewHost"            the store host of the review page, opened over https
//                                    (none: not opened)
//
// Process-wide state lives for the process, on the main thread, where the store's and the
// HTTP client's answers arrive too; only the waiting queue is shared with other threads,
// under its lock. Receipts and verification addresses never reach the console.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/NativeValue.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/net/HttpResponse.h"
#include "platform/store/PaymentTransactionObserver.h"
#include "platform/store/ProductsRequest.h"

namespace platform {
class HttpClient;
}
struct NativeClassBindings;

class AppstoreAPI : public platform::PaymentTransactionObserver,
                    public platform::ProductsRequestDelegate,
                    public std::enable_shared_from_this<AppstoreAPI> {
  public:
    // Milliseconds a purchase may run, and a waiting verification must rest, before the
    // script sees the purchase end or the verification is sent again.
    static constexpr int64_t kBuyTimeoutMs = 180000;
    static constexpr int64_t kRetryIntervalMs = 180000;
    static constexpr int kOrderIdLength = 32;

    // reqProductsState values.
    static constexpr int32_t kProductsPending = -1;
    static constexpr int32_t kProductsAnswered = 0;
    static constexpr int32_t kProductsFailed = 1;

    // The class's table for the native dispatch: one line per script method (NativeAdapter.h).
    static NativeClassBindings nativeBindings();

    // --- script operations -------------------------------------------------------------
    static void initStore(const ScriptString* urlPrefix);
    static bool isCanMakePayments();
    static void reqProductsList(NSBaseArray* productIdentifiers);
    static int32_t getReqProductsState();
    // Rows of {identifier, title, price text, description}, handed over once; null when none.
    static Ref<NSBaseArray> getProductsList();
    static int32_t getBuyState();
    static void reqBuy(const ScriptString* orderId, const ScriptString* productId);
    static Ref<ScriptString> getReceipt();
    static void checkVerifyTranstations();
    static void toAssess();
    static void setAppId(const ScriptString* appId);

    // --- the store's calls, to the single observer -------------------------------------
    void paymentQueue(platform::PaymentQueue& queue,
                      const std::vector<platform::TransactionPtr>& updatedTransactions) override;
    void productsRequest(platform::ProductsRequest& request,
                         const platform::ProductsResponse& response) override;
    void request(platform::ProductsRequest& request, const platform::StoreError& error) override;

    // --- the HTTP client's calls, to a verification instance ---------------------------
    // A reply with a 2xx status: the server's verdict.
    void requestFinished(const platform::HttpResponse& response);
    // No reply, or one with another status: the transaction waits to be sent again.
    void requestFailed(const platform::HttpResponse& response);

    // --- internal operations -----------------------------------------------------------
    // None, or containing "<html>", "<head>", "<body>" or "</script>".
    static bool isOrderWrong(const std::optional<std::u16string>& orderId);
    // Standard Base64 with padding and no line breaks.
    static std::string encodeBase64(const uint8_t* bytes, size_t length);
    // The parts of text between separators, empty parts dropped when asked.
    static std::vector<std::u16string> split(std::u16string_view text, std::u16string_view keyChar,
                                             bool isRemoveNullString);
    // The leading whole number of a reply field (blanks, a sign and digits; 0 when none;
    // clamped to 64 bits).
    static int64_t leadingInteger(std::u16string_view text);

    // --- wiring and tests ----------------------------------------------------------------
    // The client verification requests go through; by default one made on first use that
    // posts to the main run loop.
    static void setHttpClient(std::shared_ptr<platform::HttpClient> client);
    // Forgets every process-wide value, the waiting queue and the observer's registration;
    // answers of requests already under way are dropped (a fresh start, for tests).
    static void resetState();
    // The waiting queue: transaction ids and their last attempts in ms, oldest first.
    struct WaitingEntry {
        std::string transactionIdentifier;
        int64_t lastAttemptMs;
    };
    static std::vector<WaitingEntry> waitingVerifications();

    // A verification instance holding its transaction (made by the API itself).
    AppstoreAPI(platform::TransactionPtr transaction, uint64_t generation);
    AppstoreAPI() = default;

  private:
    static void completedPurchase(const platform::TransactionPtr& transaction);
    static void failedPurchase(const platform::TransactionPtr& transaction);
    static void restoredPurchase(const platform::TransactionPtr& transaction);
    static void requestVerify(const platform::TransactionPtr& transaction, bool reqStyle);
    static void addToWaitVerifyQueue(const platform::TransactionPtr& transaction, int64_t attemptMs);
    static void removeFromWaitVerifyQueue(const platform::TransactionPtr& transaction);
    static void finish(const platform::TransactionPtr& transaction);
    static bool isCurrentOrder(const std::optional<std::string>& orderId);
    // Hooks of a completed or restored purchase; the content is the game's server's business.
    static void recordTransaction(const platform::TransactionPtr& transaction);
    static void provideContent(const std::string& productIdentifier);
    bool isStale() const;

    platform::TransactionPtr curTransaction;
    uint64_t generation_ = 0;
};
