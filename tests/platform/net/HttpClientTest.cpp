// The HTTP client against a loopback server: replies, errors, limits, schemes,
// compressed bodies, and the asynchronous path with its poster and cancellation.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/net/HttpClient.h"
#include "tests/fixtures/LoopbackServer.h"
#include "tests/fixtures/RecordingPoster.h"
#include "tests/platform/foundation/Waits.h"

namespace {

using namespace std::chrono_literals;
using platform::Bytes;
using platform::HttpClient;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;

// Converts between bodies and strings byte for byte, for comparisons and request bodies.
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}
Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Gzips in one call. Window bits 15 + 16 ask zlib for a gzip wrapper instead of a zlib one, and
// deflateBound sizes the output so that a single Z_FINISH completes. The string is then cut to
// total_out.
std::string gzip(const std::string& plain) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, plain.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Reads the query parameter n as a count, or fallback when it is absent: /big?n=50000 gives 50000.
size_t sizeParam(const httplib::Request& request, size_t fallback) {
    return request.has_param("n") ? std::stoul(request.get_param_value("n")) : fallback;
}

// Each test gets its own loopback server with these routes and a client whose completions go to a
// recording poster, so no completion runs until the test runs that queue.
class HttpClientTest : public ::testing::Test {
  protected:
    HttpClientTest() {
        auto& routes = server.server();
        routes.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("X-Reply", "yes");
            response.set_content("hello", "text/plain");
        });
        routes.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.body, "application/octet-stream");
        });
        // Answers with the status taken from the path: /status/404 gives status 404 and the body
        // "status 404".
        routes.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            response.set_content("status " + std::string(request.matches[1]), "text/plain");
        });
        routes.Get(R"(/number/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::string(request.matches[1]), "text/plain");
        });
        // Pauses for n milliseconds, 3000 by default, before answering, which is what the timeout
        // and cancellation tests wait on.
        routes.Get("/slow", [this](const httplib::Request& request, httplib::Response& response) {
            server.pause(std::chrono::milliseconds(sizeParam(request, 3000)));
            response.set_content("slow", "text/plain");
        });
        routes.Get("/big", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::string(sizeParam(request, 0), 'x'), "application/octet-stream");
        });
        // Sends total bytes in pieces of at most 4096 with no Content-Length. A total of 10000
        // gives 4096, 4096 and 1808, and done is signalled once offset plus piece reaches total.
        routes.Get("/big-chunked", [](const httplib::Request& request, httplib::Response& response) {
            size_t total = sizeParam(request, 0);
            response.set_chunked_content_provider(
                "application/octet-stream", [total](size_t offset, httplib::DataSink& sink) {
                    std::string piece(std::min<size_t>(4096, total - offset), 'y');
                    sink.write(piece.data(), piece.size());
                    if (offset + piece.size() >= total) sink.done();
                    return true;
                });
        });
        // Sends n 'z' bytes gzipped and labelled as gzip, so only a client that decodes sees the
        // plain bytes.
        routes.Get("/gzip", [](const httplib::Request& request, httplib::Response& response) {
            response.set_header("Content-Encoding", "gzip");
            response.set_content(gzip(std::string(sizeParam(request, 1000), 'z')),
                                 "application/octet-stream");
        });
        // Redirects to a file URL that the client must refuse to follow.
        routes.Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/passwd");
        });
        routes.Get("/to-hello", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(server.url("/hello"));
        });
        // Redirects to itself without end, to reach the client's redirect limit.
        routes.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/loop");
        });
        // Counts the request, then drops the connection without any reply.
        routes.Post("/vanish", [this](const httplib::Request& request, httplib::Response&) {
            ++vanished;
            fixtures::LoopbackServer::closeWithoutAnswer(request);
        });
    }

    void SetUp() override { ASSERT_TRUE(server.start()); }

    // Short connect and total limits keep a failing test from hanging.
    static platform::HttpClientSettings quickSettings() {
        platform::HttpClientSettings settings;
        settings.connectTimeout = 2s;
        settings.timeout = 5s;
        return settings;
    }

    fixtures::LoopbackServer server;
    std::atomic<size_t> vanished{0};  // requests to "/vanish", each closed without an answer
    fixtures::RecordingPoster mainQueue;
    // Declared after server, vanished and mainQueue, so the client is destroyed before everything
    // its callbacks and routes use.
    HttpClient client{mainQueue.poster(), quickSettings()};
};

TEST_F(HttpClientTest, GetAndPostRoundTripHeadersAndBinaryBodies) {
    HttpResponse hello = client.send(HttpRequest::get(server.url("/hello")));
    ASSERT_TRUE(hello.succeeded()) << hello.message;
    EXPECT_EQ(hello.status, 200);
    EXPECT_EQ(text(hello.body), "hello");
    ASSERT_NE(hello.header("x-reply"), nullptr);  // header names compare without case
    EXPECT_EQ(*hello.header("x-reply"), "yes");

    // Every byte value, and large enough that curl would otherwise wait for "100 Continue".
    Bytes body;
    // i * 7 wraps modulo 256, and 7 is odd, so every byte value appears.
    for (int i = 0; i < 1200000; ++i)
        body.push_back(static_cast<uint8_t>(i * 7));
    HttpRequest post = HttpRequest::post(server.url("/echo"), body, "application/octet-stream");
    post.headers.push_back({"X-Token", "t-1"});
    HttpResponse echoed = client.send(post);
    ASSERT_TRUE(echoed.succeeded()) << echoed.message;
    EXPECT_EQ(echoed.body, body);

    // No content type is given for this post.
    HttpResponse bare = client.send(HttpRequest::post(server.url("/echo"), bytesOf("a=1")));
    ASSERT_TRUE(bare.succeeded()) << bare.message;

    // The server saw the hello request, the large post and the bare post, in that order.
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].headers.find("X-Token")->second, "t-1");
    EXPECT_EQ(seen[1].headers.find("Content-Type")->second, "application/octet-stream");
    EXPECT_EQ(seen[1].headers.count("Expect"), 0u);  // no stall waiting for "100 Continue"
    // Only the headers the caller gave: no form content type is made up.
    EXPECT_EQ(seen[2].headers.count("Content-Type"), 0u);
    EXPECT_EQ(seen[2].body, "a=1");
}

// A server that closes the connection on a request without answering: libcurl sends the
// request again by itself when the connection was a reused one, which a sendOnce request
// never allows, on a fresh connection or a reused one.
TEST_F(HttpClientTest, ASendOnceRequestIsNeverSentAgainAfterAConnectionDies) {
    auto asyncOnAReusedConnection = [&](HttpRequest request) {
        std::optional<HttpResponse> warmUp, answer;
        // The warm-up post finishes first and leaves a connection that the next request can reuse.
        client.start(HttpRequest::post(server.url("/echo"), bytesOf("keep")),
                     [&](HttpResponse response) { warmUp = std::move(response); });
        EXPECT_TRUE(mainQueue.runUntil([&] { return warmUp.has_value(); }));
        client.start(std::move(request), [&](HttpResponse response) { answer = std::move(response); });
        EXPECT_TRUE(mainQueue.runUntil([&] { return answer.has_value(); }));
        return answer.value_or(HttpResponse());
    };
    struct Case {
        const char* name;
        bool sendOnce;
        bool reused;
        size_t sent;
    };
    // sent is how often the server saw the request: once whenever sendOnce holds, and twice when a
    // resend is allowed on a reused connection.
    const Case cases[] = {
        {"fresh connection", true, false, 1},
        {"reused connection", true, true, 1},
        {"reused connection, may be sent again", false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count before each case is subtracted, so earlier cases do not add to it.
        const size_t before = vanished;
        HttpRequest request = HttpRequest::post(server.url("/vanish"), bytesOf("order"));
        request.sendOnce = c.sendOnce;
        const HttpResponse response =
            c.reused ? asyncOnAReusedConnection(std::move(request)) : client.send(request);
        EXPECT_EQ(vanished - before, c.sent);
        EXPECT_EQ(response.error, HttpError::TransferFailed);
    }
}

TEST_F(HttpClientTest, StatusesOtherThan2xxAreRepliesWithTheirBody) {
    // 204 has no body, so only its status is checked. Every status counts as completed, but only
    // those below 300 count as succeeded.
    for (int status : {200, 201, 204, 404, 500, 503}) {
        SCOPED_TRACE(status);
        HttpResponse response =
            client.send(HttpRequest::get(server.url("/status/" + std::to_string(status))));
        EXPECT_TRUE(response.completed()) << response.message;
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.succeeded(), status < 300);
        if (status != 204) {
            EXPECT_EQ(text(response.body), "status " + std::to_string(status));
        }
    }
}

// Both cases hit a route pausing 3000ms. A 300ms limit, set on the request in one case and as the
// second client's default in the other, must end the call well within 2s with no body.
TEST_F(HttpClientTest, SlowServerTimesOutByTheRequestsOrTheClientsTimeOut) {
    platform::HttpClientSettings shortDefault = quickSettings();
    shortDefault.timeout = 300ms;
    HttpClient shortClient(mainQueue.poster(), shortDefault);

    HttpRequest ownTimeOut = HttpRequest::get(server.url("/slow?n=3000"));
    ownTimeOut.timeout = 300ms;
    HttpRequest defaultTimeOut = HttpRequest::get(server.url("/slow?n=3000"));
    const std::pair<const HttpClient*, HttpRequest> cases[] = {{&client, ownTimeOut},
                                                               {&shortClient, defaultTimeOut}};
    for (const auto& [who, request] : cases) {
        auto started = std::chrono::steady_clock::now();
        HttpResponse response = who->send(request);
        EXPECT_EQ(response.error, HttpError::TimedOut) << response.message;
        EXPECT_TRUE(response.body.empty());
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    }
}

TEST_F(HttpClientTest, ClosedPortIsAConnectionFailure) {
    // A loopback port nothing listens on, so the connection is refused and no status is received.
    int port = fixtures::unusedLoopbackPort();
    ASSERT_GT(port, 0);
    HttpResponse response = client.send(HttpRequest::get("http://127.0.0.1:" + std::to_string(port) + "/x"));
    EXPECT_EQ(response.error, HttpError::ConnectFailed);
    EXPECT_EQ(response.status, 0);
}

TEST_F(HttpClientTest, BodyCapStopsTheTransfer) {
    struct Case {
        const char* path;
        bool fits;
    };
    const Case cases[] = {
        {"/big?n=50000", true},            // exactly the cap
        {"/big?n=50001", false},           // announced by Content-Length
        {"/big-chunked?n=200000", false},  // no length announced: counted while receiving
        {"/gzip?n=5000000", false},        // small on the wire, over the cap once decoded
        {"/gzip?n=40000", true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        HttpRequest request = HttpRequest::get(server.url(testCase.path));
        // The cap is checked against the decoded body, as the gzip cases show. A body over the cap
        // is dropped whole instead of being cut to the cap.
        request.maxBodySize = 50000;
        request.acceptCompressed = true;
        HttpResponse response = client.send(request);
        if (testCase.fits) {
            EXPECT_TRUE(response.succeeded()) << response.message;
        } else {
            EXPECT_EQ(response.error, HttpError::TooLarge) << response.message;
            EXPECT_TRUE(response.body.empty());
        }
    }
}

TEST_F(HttpClientTest, ABodySinkTakesTheBodyUnderTheSameCapAndCanStopIt) {
    struct Case {
        const char* path;
        size_t refuseAfter;  // the sink answers false once it holds more
        HttpError error;
        size_t received;
    };
    // With a sink, the body goes to it and the response body stays empty. 50000 chunked bytes fit,
    // 200000 exceed the cap, and a sink refusing after 1000 bytes fails the transfer.
    const Case cases[] = {
        {"/big-chunked?n=50000", SIZE_MAX, HttpError::None, 50000},
        {"/big-chunked?n=200000", SIZE_MAX, HttpError::TooLarge, 0},
        {"/big?n=40000", 1000, HttpError::TransferFailed, 0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        size_t received = 0;
        HttpRequest request = HttpRequest::get(server.url(testCase.path));
        request.maxBodySize = 50000;
        request.bodySink = [&](const uint8_t* data, size_t size) {
            // Chunks come from the x or the y route, so their first byte is one of those.
            EXPECT_TRUE(size == 0 || data[0] == 'x' || data[0] == 'y');
            received += size;
            return received <= testCase.refuseAfter;
        };
        HttpResponse response = client.send(request);
        EXPECT_EQ(response.error, testCase.error) << response.message;
        EXPECT_TRUE(response.body.empty());
        if (testCase.error == HttpError::None) {
            EXPECT_EQ(received, testCase.received);
        }
        // Even when the transfer is stopped, the sink never received more than the cap.
        EXPECT_LE(received, 50000u);
    }
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreFetched) {
    struct Case {
        std::string url;
        HttpError error;
    };
    // Schemes other than http and https are refused in any letter case. An address without a
    // scheme, or an empty one, is invalid. A redirect to a file URL is refused, and a
    // self-redirect stops at the limit.
    const Case cases[] = {
        {"file:///etc/passwd", HttpError::RefusedScheme},
        {"FILE:///etc/hostname", HttpError::RefusedScheme},
        {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/", HttpError::RefusedScheme},
        {"gopher://127.0.0.1:" + std::to_string(server.port()) + "/", HttpError::RefusedScheme},
        {"dict://127.0.0.1:" + std::to_string(server.port()) + "/", HttpError::RefusedScheme},
        {"127.0.0.1:" + std::to_string(server.port()) + "/hello", HttpError::InvalidRequest},
        {"", HttpError::InvalidRequest},
        {server.url("/to-file"), HttpError::RefusedScheme},  // a redirect may not leave http either
        {server.url("/loop"), HttpError::TooManyRedirects},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.url);
        HttpResponse response = client.send(HttpRequest::get(testCase.url));
        EXPECT_EQ(response.error, testCase.error)
            << platform::httpErrorName(response.error) << ": " << response.message;
        EXPECT_TRUE(response.body.empty());
    }
    // Only the redirecting pages were asked for; nothing else reached the server.
    for (const auto& seen : server.requests())
        EXPECT_TRUE(seen.path == "/to-file" || seen.path == "/loop");
}

TEST_F(HttpClientTest, RedirectsWithinHttpAreFollowed) {
    HttpResponse response = client.send(HttpRequest::get(server.url("/to-hello")));
    ASSERT_TRUE(response.succeeded()) << response.message;
    EXPECT_EQ(text(response.body), "hello");
    ASSERT_NE(response.header("X-Reply"), nullptr);  // the final reply's headers
    EXPECT_EQ(response.header("Location"), nullptr);
}

TEST_F(HttpClientTest, CompressedBodiesAreDecodedOnlyWhenAsked) {
    HttpRequest request = HttpRequest::get(server.url("/gzip?n=3000"));
    request.acceptCompressed = true;
    HttpResponse decoded = client.send(request);
    ASSERT_TRUE(decoded.succeeded()) << decoded.message;
    EXPECT_EQ(text(decoded.body), std::string(3000, 'z'));

    request.acceptCompressed = false;
    HttpResponse raw = client.send(request);
    ASSERT_TRUE(raw.succeeded()) << raw.message;
    ASSERT_GE(raw.body.size(), 2u);
    EXPECT_EQ(raw.body[0], 0x1f);  // the gzip stream as sent
    EXPECT_EQ(raw.body[1], 0x8b);

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    // Accept-Encoding offering gzip goes out only when acceptCompressed is set, and is absent
    // otherwise.
    auto offered = seen[0].headers.find("Accept-Encoding");
    ASSERT_NE(offered, seen[0].headers.end());
    EXPECT_NE(offered->second.find("gzip"), std::string::npos);
    EXPECT_EQ(seen[1].headers.count("Accept-Encoding"), 0u);
}

TEST_F(HttpClientTest, HeaderThatWouldSplitTheRequestIsRefused) {
    // CR LF, a bare LF or an embedded NUL in a value, and a colon in a name, would each let a
    // header split the request. Every one is refused before sending, as the zero request count
    // shows.
    for (const std::string& value :
         {std::string("a\r\nX-Injected: 1"), std::string("a\nb"), std::string("a\0b", 3)}) {
        HttpRequest request = HttpRequest::get(server.url("/hello"));
        request.headers.push_back({"X-Name", value});
        EXPECT_EQ(client.send(request).error, HttpError::InvalidRequest);
    }
    HttpRequest badName = HttpRequest::get(server.url("/hello"));
    badName.headers.push_back({"X-Name: x", "v"});
    EXPECT_EQ(client.send(badName).error, HttpError::InvalidRequest);
    EXPECT_EQ(server.requestCount(), 0u);
}

// Three failures (a refused connection, a timeout and a refused scheme) each log one line. None
// may contain the marked path, query or body text, or the path word "verify", but the host and
// "timed out" must appear.
TEST_F(HttpClientTest, FailuresLogTheHostButNeverTheAddressOrBody) {
    platform::ConsoleCapture capture;
    int port = fixtures::unusedLoopbackPort();
    client.send(
        HttpRequest::post("http://127.0.0.1:" + std::to_string(port) + "/verify?receipt=SECRET-RECEIPT",
                          bytesOf("password=SECRET-BODY")));
    HttpRequest slow = HttpRequest::get(server.url("/slow?n=2000&sid=SECRET-SID"));
    slow.timeout = 200ms;
    client.send(slow);
    client.send(HttpRequest::get("file:///SECRET-PATH"));
    ASSERT_EQ(capture.lines().size(), 3u);
    for (const auto& line : capture.lines()) {
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
        EXPECT_EQ(line.find("verify"), std::string::npos) << line;
    }
    EXPECT_TRUE(capture.contains("127.0.0.1"));
    EXPECT_TRUE(capture.contains("timed out"));

    // A successful request logs nothing.
    capture.clear();
    client.send(HttpRequest::get(server.url("/hello?sid=SECRET-SID")));
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(HttpClientTest, CompletionsArePostedInOrderAndRunOnlyWhereThePosterRunsThem) {
    std::vector<std::string> order;
    std::vector<std::thread::id> threads;
    auto record = [&](const char* name) {
        return [&, name](HttpResponse response) {
            order.push_back(std::string(name) + ":" + text(response.body));
            threads.push_back(std::this_thread::get_id());
        };
    };
    client.start(HttpRequest::get(server.url("/slow?n=400")), record("first"));
    client.start(HttpRequest::get(server.url("/hello")), record("second"));
    client.start(HttpRequest::post(server.url("/echo"), bytesOf("body")), record("third"));

    // Nothing runs until the main queue is run, although the replies arrive meanwhile.
    ASSERT_TRUE(mainQueue.waitUntilPosted(2));
    EXPECT_TRUE(order.empty());

    ASSERT_TRUE(mainQueue.runUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order.back(), "first:slow");  // delivered as they finished, the slow one last
    // The two quick replies may finish in either order.
    EXPECT_TRUE((order[0] == "second:hello" && order[1] == "third:body") ||
                (order[0] == "third:body" && order[1] == "second:hello"));
    // Every completion ran on the test thread, the one that ran the queue.
    for (auto id : threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(mainQueue.posted(), 3u);  // each exactly once
}

TEST_F(HttpClientTest, AsyncFailuresArriveThroughThePosterToo) {
    std::vector<HttpError> errors;
    // Failures found before any transfer (a refused scheme, an empty address) and a failed
    // connection all arrive as posted completions.
    auto record = [&](HttpResponse response) { errors.push_back(response.error); };
    client.start(HttpRequest::get("file:///etc/passwd"), record);
    client.start(HttpRequest::get("http://127.0.0.1:" + std::to_string(fixtures::unusedLoopbackPort()) + "/"),
                 record);
    client.start(HttpRequest::get(""), record);
    ASSERT_TRUE(mainQueue.runUntil([&] { return errors.size() == 3; }));
    EXPECT_NE(std::find(errors.begin(), errors.end(), HttpError::RefusedScheme), errors.end());
    EXPECT_NE(std::find(errors.begin(), errors.end(), HttpError::ConnectFailed), errors.end());
    EXPECT_NE(std::find(errors.begin(), errors.end(), HttpError::InvalidRequest), errors.end());
    EXPECT_EQ(mainQueue.posted(), 3u);
}

// A client, and requests refused for an empty address, load no libcurl: a run whose SDK has no
// server address set never pays for loading it. The refusals still arrive as any failure does,
// and a cancelled one never runs.
TEST(HttpClient, EmptyAddressesAreRefusedWithoutLoadingLibcurl) {
    // RTLD_NOLOAD only reports whether libcurl is already loaded; if an earlier test loaded it,
    // this test's check would prove nothing.
    if (dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr)
        GTEST_SKIP() << "libcurl was loaded by an earlier test in this process";
    platform::ConsoleCapture capture;
    fixtures::RecordingPoster mainQueue;
    HttpClient client(mainQueue.poster());
    HttpResponse sent = client.send(HttpRequest::post("", bytesOf("body")));
    EXPECT_EQ(sent.error, HttpError::InvalidRequest);
    std::vector<HttpResponse> started;
    client.start(HttpRequest::get(""),
                 [&](HttpResponse response) { started.push_back(std::move(response)); });
    // Cancelled at once, so its completion must never run its callback.
    client.start(HttpRequest::get(""), [&](HttpResponse) { FAIL() << "a cancelled request completed"; })
        .cancel();
    // Both started requests post, and runPending then runs whatever is left, the cancelled one
    // included.
    ASSERT_TRUE(mainQueue.runUntil([&] { return mainQueue.posted() == 2 && !started.empty(); }));
    mainQueue.runPending();
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(started.front().error, HttpError::InvalidRequest);
    EXPECT_EQ(started.front().message, "malformed address");
    EXPECT_EQ(dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD), nullptr);
    // One log line for each of the three refused requests, the cancelled one included, with "?"
    // where the host would be.
    ASSERT_EQ(capture.lines().size(), 3u);
    EXPECT_EQ(capture.lines().front(), "http: invalid request (host ?): malformed address");
}

TEST_F(HttpClientTest, CancelledRequestNeverCompletes) {
    int completions = 0;
    auto count = [&](HttpResponse) { ++completions; };

    // Cancelled while the server is still answering.
    platform::HttpTask slow = client.start(HttpRequest::get(server.url("/slow?n=3000")), count);
    slow.cancel();
    EXPECT_TRUE(slow.isCancelled());

    // Cancelled after the reply was posted, before the main queue ran it.
    platform::HttpTask quick = client.start(HttpRequest::get(server.url("/hello")), count);
    // Both tasks have now posted, so quick is cancelled after its reply reached the queue but
    // before the queue ran it.
    ASSERT_TRUE(mainQueue.waitUntilPosted(2));
    ASSERT_EQ(mainQueue.posted(), 2u);
    quick.cancel();

    // Runs the queue for 300ms with a condition that never holds, giving any wrongly delivered
    // completion the chance to run.
    mainQueue.runUntil([] { return false; }, 300ms);
    EXPECT_EQ(completions, 0);

    // The client goes on serving others, and cancelling a finished or empty handle is harmless.
    client.start(HttpRequest::get(server.url("/hello")), count);
    ASSERT_TRUE(mainQueue.runUntil([&] { return completions == 1; }));
    // Cancelling a finished handle and a default-constructed one must do nothing.
    quick.cancel();
    platform::HttpTask().cancel();
}

TEST_F(HttpClientTest, ManyConcurrentRequestsEachCompleteOnceWithTheirOwnReply) {
    // Each of the 60 requests gets its own number back, so a crossed reply shows up as a wrong
    // body.
    constexpr int kRequests = 60;
    std::vector<int> completions(kRequests, 0);
    std::vector<std::string> bodies(kRequests);
    int done = 0;
    for (int i = 0; i < kRequests; ++i) {
        client.start(HttpRequest::get(server.url("/number/" + std::to_string(i))),
                     [&, i](HttpResponse response) {
                         ++completions[i];
                         bodies[i] = text(response.body);
                         ++done;
                     });
    }
    ASSERT_TRUE(mainQueue.runUntil([&] { return done == kRequests; }));
    for (int i = 0; i < kRequests; ++i) {
        EXPECT_EQ(completions[i], 1) << i;
        EXPECT_EQ(bodies[i], std::to_string(i));
    }
}

TEST_F(HttpClientTest, RequestsStartedFromManyThreadsAllComplete) {
    std::atomic<int> started{0};
    int done = 0;
    std::vector<std::thread> threads;
    // Four threads start ten requests each. The callbacks run only on the test thread through the
    // queue, so the plain int done is safe to count.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                client.start(HttpRequest::get(server.url("/hello")), [&](HttpResponse response) {
                    if (response.succeeded()) ++done;
                });
                ++started;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(mainQueue.runUntil([&] { return done == 40; }));
}

TEST_F(HttpClientTest, SynchronousRequestsFromSeveralThreadsAtOnce) {
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    // Six threads each send five blocking requests for the numbers t*10 to t*10+4, and each body
    // must match its own number.
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                auto response =
                    client.send(HttpRequest::get(server.url("/number/" + std::to_string(t * 10 + i))));
                if (response.succeeded() && text(response.body) == std::to_string(t * 10 + i)) ++succeeded;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(succeeded.load(), 30);
}

// The client is held in a unique_ptr so it can be destroyed mid-transfer. Destruction must return
// within 1s although the server pauses 5s, and the pending request then arrives as Cancelled
// through the poster.
TEST(HttpClient, ShutdownPostsCancelledToRequestsStillRunning) {
    fixtures::LoopbackServer server;
    server.server().Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
        server.pause(5s);
        response.set_content("late", "text/plain");
    });
    ASSERT_TRUE(server.start());
    fixtures::RecordingPoster mainQueue;
    std::vector<HttpResponse> responses;
    auto client = std::make_unique<HttpClient>(mainQueue.poster());
    client->start(HttpRequest::get(server.url("/slow")),
                  [&](HttpResponse response) { responses.push_back(std::move(response)); });
    std::this_thread::sleep_for(100ms);  // let the transfer begin

    auto started = std::chrono::steady_clock::now();
    client.reset();  // with the server still pausing
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    ASSERT_TRUE(mainQueue.runUntil([&] { return responses.size() == 1; }));
    EXPECT_EQ(responses[0].error, HttpError::Cancelled);
}

TEST(HttpClient, NeedsAPoster) {
    // An empty poster is refused at construction.
    EXPECT_THROW(HttpClient(HttpClient::MainPoster{}), std::invalid_argument);
}

// A run loop on the virtual clock jumps time forward when it has nothing to do; a request
// in flight must make it wait for the real reply instead of timing out in virtual time.
TEST_F(HttpClientTest, RunLoopOnTheVirtualClockWaitsForAReplyInFlight) {
    platform::VirtualClock clock;
    platform::ClockOverride useVirtual(clock);
    platform::RunLoop loop;
    // Completions go into a run loop driven by the virtual clock instead of the recording poster.
    HttpClient loopClient([&loop](HttpClient::Task task) { loop.post(std::move(task)); }, quickSettings());

    std::string body;
    loopClient.start(HttpRequest::get(server.url("/slow?n=200")),
                     [&](HttpResponse response) { body = text(response.body); });
    const auto startedAt = clock.now();
    // kGiveUp bounds the wait, and the virtual clock must not reach it while the 200ms reply is in
    // flight.
    EXPECT_TRUE(loop.runUntil([&] { return !body.empty(); }, testing_support::kGiveUp));
    EXPECT_EQ(body, "slow");
    EXPECT_LT(clock.now() - startedAt, testing_support::kGiveUp);
}

}  // namespace
