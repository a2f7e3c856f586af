// A request for the details of products by identifier. The store answers it later, on
// the main thread, with the products it sells and the identifiers it does not know, or
// with an error. The request keeps itself alive until it has answered; its delegate and
// its store are held weakly, so a delegate that is gone is told nothing, and a store that
// is gone answers nothing.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/store/Store.h"
#include "platform/store/StoreError.h"

namespace platform {

class ProductsRequest;

class ProductsRequestDelegate {
  public:
    virtual ~ProductsRequestDelegate() = default;
    virtual void productsRequest(ProductsRequest& request, const ProductsResponse& response) = 0;
    virtual void request(ProductsRequest& request, const StoreError& error) = 0;
};

class ProductsRequest : public std::enable_shared_from_this<ProductsRequest> {
  public:
    // Identifiers asked twice are answered once, in the order first asked.
    static std::shared_ptr<ProductsRequest> create(std::vector<std::string> productIdentifiers,
                                                   std::shared_ptr<Store> store = Store::defaultStore());

    ProductsRequest(const ProductsRequest&) = delete;
    ProductsRequest& operator=(const ProductsRequest&) = delete;

    const std::vector<std::string>& productIdentifiers() const { return productIdentifiers_; }
    void setDelegate(std::weak_ptr<ProductsRequestDelegate> delegate);
    // Sends the request; a request is sent once, further starts do nothing.
    void start();
    // No answer reaches the delegate after this.
    void cancel();

  private:
    ProductsRequest(std::vector<std::string> productIdentifiers, std::shared_ptr<Store> store);
    void answer();

    const std::vector<std::string> productIdentifiers_;
    const std::weak_ptr<Store> store_;
    std::mutex mutex_;
    std::weak_ptr<ProductsRequestDelegate> delegate_;
    bool started_ = false;
    bool cancelled_ = false;
};

}  // namespace platform
