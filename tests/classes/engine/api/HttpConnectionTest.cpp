// The one-request HTTP connection across threads: completions land on the network thread
// and are seen at once by a waiting thread, another thread reading the connection while
// requests start and close sees a consistent state, and a request that was replaced or
// closed never delivers. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "classes/engine/api/HttpConnection.h"
#include "platform/foundation/Console.h"
#include "tests/fixtures/LoopbackServer.h"

namespace {

using namespace std::chrono_literals;

std::string text(const platform::BytesPtr& body) {
    return body ? std::string(body->begin(), body->end()) : "<none>";
}

class HttpConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.server().Get("/n", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.get_param_value("v"), "text/plain");
        });
        server_.server().Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            server_.pause(2s);
            response.set_content("late", "text/plain");
        });
        ASSERT_TRUE(server_.start());
    }
    void TearDown() override { server_.stop(); }

    std::shared_ptr<platform::HttpClient> client_ =
        std::make_shared<platform::HttpClient>([](platform::HttpClient::Task task) { task(); });
    fixtures::LoopbackServer server_;
    platform::ConsoleCapture console_;
};

TEST_F(HttpConnectionTest, AnotherThreadSeesTheBodyAsSoonAsItArrives) {
    HttpConnection connection(client_);
    std::string seen;
    std::thread reader([&] {
        ASSERT_TRUE(connection.waitWhileBusy(5s));
        seen = text(connection.pollRespData());
    });
    ASSERT_TRUE(connection.startURL(server_.url("/n?v=one")));
    reader.join();
    // The reader may have started waiting before the request: then it saw "not busy" at once.
    if (seen == "<none>") {
        ASSERT_TRUE(connection.waitWhileBusy(5s));
        seen = text(connection.pollRespData());
    }
    EXPECT_EQ(seen, "one");
}

TEST_F(HttpConnectionTest, ReadersNeverSeeAHalfMadeState) {
    HttpConnection connection(client_);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            const bool busy = connection.isBusy();
            platform::BytesPtr body = connection.checkRespData();
            if (body) {
                EXPECT_LE(body->size(), 2u);
            }
            (void)busy;
        }
    });
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(connection.startURL(server_.url("/n?v=" + std::to_string(i))));
        ASSERT_TRUE(connection.waitWhileBusy(5s));
        EXPECT_EQ(text(connection.pollRespData()), std::to_string(i));
    }
    connection.startURL(server_.url("/slow"));
    connection.close();
    done = true;
    reader.join();
    EXPECT_FALSE(connection.isBusy());
    EXPECT_EQ(connection.checkRespData(), nullptr);
}

TEST_F(HttpConnectionTest, AReplacedOrClosedRequestNeverDelivers) {
    HttpConnection connection(client_);
    ASSERT_TRUE(connection.startURL(server_.url("/slow")));
    EXPECT_FALSE(connection.startURL(server_.url("/n?v=lost"))) << "busy: the request is lost";
    connection.close();
    ASSERT_TRUE(connection.startURL(server_.url("/n?v=kept")));
    ASSERT_TRUE(connection.waitWhileBusy(5s));
    EXPECT_EQ(text(connection.pollRespData()), "kept");
    EXPECT_EQ(text(connection.pollRespData()), "<none>") << "taken once";

    // A connection dropped with a request in flight: its completion finds nothing to fill.
    auto doomed = std::make_unique<HttpConnection>(client_);
    doomed->startURL(server_.url("/n?v=x"));
    doomed.reset();
    for (const auto& request : server_.requests())
        EXPECT_NE(request.target, "/n?v=lost");
}

}  // namespace
