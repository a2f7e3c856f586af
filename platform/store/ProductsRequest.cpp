/*
 * Answers a products request once, on the main thread. start() posts one task, delayed by the
 * store's products-request delay, which asks the store and gives the delegate either the products
 * or an error. The started_ and cancelled_ flags and the delegate are read and written under one
 * mutex.
 */
#include "platform/store/ProductsRequest.h"

namespace platform {

ProductsRequest::ProductsRequest(std::vector<std::string> productIdentifiers, std::shared_ptr<Store> store)
    : productIdentifiers_(std::move(productIdentifiers)), store_(std::move(store)) {}

std::shared_ptr<ProductsRequest> ProductsRequest::create(std::vector<std::string> productIdentifiers,
                                                         std::shared_ptr<Store> store) {
    return std::shared_ptr<ProductsRequest>(
        new ProductsRequest(std::move(productIdentifiers), std::move(store)));
}

void ProductsRequest::setDelegate(std::weak_ptr<ProductsRequestDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void ProductsRequest::start() {
    {
        std::lock_guard lock(mutex_);
        // started_ is set even when the store is already gone, so a later start still does
        // nothing.
        if (started_) return;
        started_ = true;
    }
    auto store = store_.lock();
    if (!store) return;
    // The task holds the request, which lives until it has answered.
    store->poster().post([self = shared_from_this()] { self->answer(); }, store->productsRequestDelay());
}

void ProductsRequest::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
}

void ProductsRequest::answer() {
    std::shared_ptr<ProductsRequestDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        // Checked when the answer is due, so a cancel after start but before the delay has passed
        // still silences the request.
        if (cancelled_) return;
        delegate = delegate_.lock();
    }
    auto store = store_.lock();
    if (!delegate || !store) return;
    ProductsResponse response;
    // The store is asked outside the lock. When it returns an error, whatever it wrote into the
    // response is not passed on.
    if (auto error = store->answerProducts(productIdentifiers_, response)) {
        delegate->request(*this, *error);
    } else {
        delegate->productsRequest(*this, response);
    }
}

}  // namespace platform
