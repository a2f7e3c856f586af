#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/ProductsRequest.h"
#include "platform/store/Store.h"
#include "tests/platform/store/RecordingPoster.h"

namespace {

using platform::Product;
using platform::ProductsRequest;
using platform::ProductsResponse;
using platform::Store;
using platform::StoreError;
using platform::StoreProduct;
using testing_support::RecordingPoster;

class RecordingDelegate : public platform::ProductsRequestDelegate {
  public:
    void productsRequest(ProductsRequest&, const ProductsResponse& response) override {
        ++answers;
        this->response = response;
    }
    void request(ProductsRequest&, const StoreError& error) override {
        ++answers;
        this->error = error;
    }

    int answers = 0;
    std::optional<ProductsResponse> response;
    std::optional<StoreError> error;
};

std::vector<std::string> identifiersOf(const std::vector<Product>& products) {
    std::vector<std::string> identifiers;
    for (const auto& product : products)
        identifiers.push_back(product.productIdentifier);
    return identifiers;
}

class ProductsRequestTest : public ::testing::Test {
  protected:
    ProductsRequestTest() : store_(std::make_shared<Store>(platform::StoreBehaviour{}, poster_.function())) {
        store_->setProduct({Product{"gold.100", "100 金币", "a pile of gold", "0.99", "en_US@currency=USD"},
                            false, std::nullopt});
        store_->setProduct({Product{"gold.500", "500 金币", "a heap of gold", "4.99", "en_US@currency=USD"},
                            false, std::nullopt});
        store_->setProduct(
            {Product{"sword", "Sword", "sharp", "6", "zh_CN@currency=CNY"}, true, std::nullopt});
    }

    std::shared_ptr<ProductsRequest> start(std::vector<std::string> identifiers) {
        auto request = ProductsRequest::create(std::move(identifiers), store_);
        request->setDelegate(delegate_);
        request->start();
        return request;
    }

    RecordingPoster poster_;
    std::shared_ptr<Store> store_;
    std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

TEST_F(ProductsRequestTest, AnswersWithValidProductsAndInvalidIdentifiers) {
    using Ids = std::vector<std::string>;
    struct Case {
        Ids asked;
        Ids valid;
        Ids invalid;
    } cases[] = {
        {{"gold.100", "gold.500"}, {"gold.100", "gold.500"}, {}},
        {{"gold.500", "nope", "gold.100", "gold.500", ""}, {"gold.500", "gold.100"}, {"nope", ""}},
        {{"nope", "NOPE", "gold.100 "}, {}, {"nope", "NOPE", "gold.100 "}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        delegate_ = std::make_shared<RecordingDelegate>();
        start(c.asked);
        ASSERT_EQ(poster_.pumpAll(), 1);
        ASSERT_EQ(delegate_->answers, 1);
        ASSERT_TRUE(delegate_->response);
        EXPECT_EQ(identifiersOf(delegate_->response->products), c.valid);
        EXPECT_EQ(delegate_->response->invalidProductIdentifiers, c.invalid);
    }
    // The products come back whole.
    delegate_ = std::make_shared<RecordingDelegate>();
    start({"sword"});
    poster_.pumpAll();
    ASSERT_EQ(delegate_->response->products.size(), 1u);
    EXPECT_EQ(delegate_->response->products[0],
              (Product{"sword", "Sword", "sharp", "6", "zh_CN@currency=CNY"}));
}

TEST_F(ProductsRequestTest, AnswerComesLaterAndAfterTheDelay) {
    store_->setProductsRequestDelay(3);
    auto request = start({"gold.100"});
    EXPECT_EQ(delegate_->answers, 0);  // never from inside start
    request->start();                  // a second start sends nothing more
    for (int tick = 0; tick < 3; ++tick) {
        poster_.pump();
        EXPECT_EQ(delegate_->answers, 0) << tick;
    }
    poster_.pump();
    EXPECT_EQ(delegate_->answers, 1);
    EXPECT_EQ(poster_.pumpAll(), 0);
}

TEST_F(ProductsRequestTest, FailureReachesTheDelegate) {
    store_->setProductsRequestError(StoreError{StoreError::kUnknown, "offline"});
    start({"gold.100"});
    poster_.pumpAll();
    EXPECT_EQ(delegate_->answers, 1);
    EXPECT_FALSE(delegate_->response);
    EXPECT_EQ(delegate_->error, (StoreError{StoreError::kUnknown, "offline"}));
}

TEST_F(ProductsRequestTest, RequestLivesUntilItAnswers) {
    start({"gold.100"});  // the caller keeps no reference
    poster_.pumpAll();
    EXPECT_EQ(delegate_->answers, 1);
}

TEST_F(ProductsRequestTest, NoAnswerAfterCancelOrToADelegateThatIsGone) {
    auto cancelled = start({"gold.100"});
    cancelled->cancel();
    poster_.pumpAll();
    EXPECT_EQ(delegate_->answers, 0);

    std::weak_ptr<RecordingDelegate> gone = delegate_;
    start({"gold.100"});
    delegate_.reset();
    poster_.pumpAll();
    EXPECT_TRUE(gone.expired());
}

TEST_F(ProductsRequestTest, AnswersWaitForAPosterSetLater) {
    auto store = std::make_shared<Store>();
    store->setProduct({Product{"gold.100", "", "", "1", "en_US@currency=USD"}, false, std::nullopt});
    auto request = ProductsRequest::create({"gold.100"}, store);
    request->setDelegate(delegate_);
    request->start();
    store->setProductsRequestDelay(0);
    EXPECT_EQ(delegate_->answers, 0);
    store->setPostToMain(poster_.function());
    EXPECT_EQ(delegate_->answers, 0);
    poster_.pumpAll();
    EXPECT_EQ(delegate_->answers, 1);
}

TEST_F(ProductsRequestTest, StoreGoneBeforeItAnswers) {
    // A store that never had a poster holds the request's task; dropping the store must
    // free both (the leak checker sees it otherwise).
    auto store = std::make_shared<Store>();
    ProductsRequest::create({"gold.100"}, store)->start();
    store.reset();

    start({"gold.100"});
    store_.reset();
    poster_.pumpAll();
    EXPECT_EQ(delegate_->answers, 0);
}

}  // namespace
