// Shared pieces of the purchase tests: a loopback verification server that checks what it
// receives, and a fixture that puts the purchase API on the main run loop under a virtual
// clock, over a scripted store, with a headless alert host and a view for the overlay.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "classes/engine/api/AppstoreAPI.h"
#include "classes/engine/api/PurchasePrompts.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/net/HttpClient.h"
#include "platform/store/PaymentQueue.h"
#include "platform/store/Store.h"
#include "platform/ui/ActivityOverlay.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessAlertHost.h"
#include "platform/ui/View.h"
#include "tests/fixtures/LoopbackServer.h"
#include "tests/platform/foundation/TempDir.h"
#include "tests/platform/foundation/Waits.h"

namespace purchase_testing {

// A 32-character order id, as the game's server issues them.
inline const std::string kOrder = "20261214000000000000000000000001";

inline std::string base64Of(const platform::Bytes& bytes) {
    return AppstoreAPI::encodeBase64(bytes.data(), bytes.size());
}

// The game's verification server on 127.0.0.1: GET /verify with order, receipt and
// identifier. It answers scripted replies first, then checks the receipt against those the
// store issued: "0`ok" for one it issued, "-1`unknown receipt" for any other.
class VerificationServer {
  public:
    struct Reply {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};  // real time before the answer
    };
    struct Received {
        std::string target;  // as sent, query included
        std::string order;
        std::string receipt;
        std::string identifier;
        size_t orderCount = 0;  // how many "order" parameters arrived
    };

    explicit VerificationServer(std::shared_ptr<platform::Store> store) : store_(std::move(store)) {
        server_.server().Get("/verify", [this](const httplib::Request& request, httplib::Response& response) {
            Received got{request.target, request.get_param_value("order"), request.get_param_value("receipt"),
                         request.get_param_value("identifier"), request.get_param_value_count("order")};
            Reply reply;
            {
                std::lock_guard lock(mutex_);
                received_.push_back(got);
                if (!scripted_.empty()) {
                    reply = scripted_.front();
                    scripted_.pop_front();
                } else {
                    reply.body = issued(got.receipt) ? "0`ok" : "-1`unknown receipt";
                }
            }
            if (reply.delay.count() > 0) server_.pause(reply.delay);
            response.status = reply.status;
            response.set_content(reply.body, "text/plain; charset=utf-8");
        });
        EXPECT_TRUE(server_.start());
    }

    // The prefix the game gives to initStore: it ends inside the query.
    std::string prefix() const { return server_.url("/verify?game=t"); }

    void script(Reply reply) {
        std::lock_guard lock(mutex_);
        scripted_.push_back(std::move(reply));
    }
    std::vector<Received> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    size_t count() const {
        std::lock_guard lock(mutex_);
        return received_.size();
    }

  private:
    bool issued(const std::string& receipt) const {
        for (const platform::Bytes& bytes : store_->issuedReceipts()) {
            if (base64Of(bytes) == receipt) return true;
        }
        return false;
    }

    std::shared_ptr<platform::Store> store_;
    fixtures::LoopbackServer server_;
    mutable std::mutex mutex_;
    std::deque<Reply> scripted_;
    std::vector<Received> received_;
};

class PurchaseFixture : public ::testing::Test {
  protected:
    PurchaseFixture() : clockOverride_(clock_) {
        platform::RunLoop::main().discardAll();
        store_ = std::make_shared<platform::Store>(
            platform::StoreBehaviour{},
            [](std::function<void()> task) { platform::RunLoop::main().post(std::move(task)); });
        // Receipt fields whose Base64 holds "+" and "/" at any alignment.
        store_->setReceiptFields({{"note", "?????~~~~~"}});
        store_->setProduct(
            {platform::Product{"gold.100", "100 金币", "A bag of gold", "0.99", "en_US@currency=USD"}, false,
             std::nullopt});
        store_->setProduct(
            {platform::Product{"sword", "Sword", "Sharp", "6", "zh_CN@currency=CNY"}, false, std::nullopt});
        store_->setClock([] { return platform::Clock::current().wallMillis(); });
        platform::Store::setDefaultStore(store_);
        restartQueue();

        AppstoreAPI::resetState();
        AppstoreAPI::setHttpClient(
            std::make_shared<platform::HttpClient>(platform::HttpClient::mainRunLoopPoster()));

        alerts_ = std::make_shared<platform::ui::HeadlessAlertHost>();
        platform::ui::Application::shared().setAlertHost(alerts_);
        gameView_ = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, 480, 320));
        PurchasePrompts::setViewProvider([view = gameView_] { return view; });
    }

    ~PurchaseFixture() override {
        AppstoreAPI::resetState();
        AppstoreAPI::setHttpClient(nullptr);
        platform::RunLoop::main().discardAll();
        PurchasePrompts::hideLoading();
        PurchasePrompts::setViewProvider({});
        platform::ui::Application::shared().setAlertHost(nullptr);
        platform::PaymentQueue::setDefaultQueue(nullptr);
        platform::Store::setDefaultStore(nullptr);
    }

    // A queue over the same store and home, as after the game was started again.
    void restartQueue() {
        queue_ = platform::PaymentQueue::create(store_, home_.path());
        platform::PaymentQueue::setDefaultQueue(queue_);
    }

    // Runs the main run loop until done holds (real time while requests are under way).
    bool pumpUntil(const std::function<bool()>& done) {
        return platform::RunLoop::main().runUntil(done, testing_support::kGiveUp);
    }
    // Runs what is queued now and what it queues in turn, without moving the clock.
    void pumpPending() {
        for (int i = 0; i < 50 && platform::RunLoop::main().runOnce(); ++i) {
        }
    }

    void advance(std::chrono::milliseconds step) { clock_.advance(step); }

    static Ref<ScriptString> str(const std::string& text) { return ScriptString::fromUtf8(text); }
    static void initStore(const std::string& prefix) { AppstoreAPI::initStore(str(prefix).get()); }
    static void buy(const std::string& order, const std::string& product) {
        AppstoreAPI::reqBuy(str(order).get(), str(product).get());
    }

    std::vector<std::string> alertTitles() const {
        std::vector<std::string> titles;
        for (const auto& alert : alerts_->shownAlerts())
            titles.push_back(alert->title());
        return titles;
    }
    bool overlayShown() const {
        const auto& subviews = gameView_->subviews();
        return std::any_of(subviews.begin(), subviews.end(), [](const auto& view) {
            return view->tag() == platform::ui::ActivityOverlay::kBackdropTag;
        });
    }
    size_t unfinished() const { return queue_->transactions().size(); }

    platform::VirtualClock clock_;
    platform::ClockOverride clockOverride_;
    platform::ScopedSettings settings_{nlohmann::json::object()};
    testing_support::TempDir home_;
    std::shared_ptr<platform::Store> store_;
    std::shared_ptr<platform::PaymentQueue> queue_;
    std::shared_ptr<platform::ui::HeadlessAlertHost> alerts_;
    std::shared_ptr<platform::ui::View> gameView_;
    platform::ConsoleCapture console_;
};

}  // namespace purchase_testing
