// The platform's HTTP client, on libcurl, which the first request that needs it loads (a
// client alone, or a request refused for its empty address, loads nothing). A libcurl that
// is missing or older than the client works with (CurlLibrary.h) is said once, as it is
// loaded, and every request then fails as Unavailable without being sent.
//
// Synchronous requests (send) run on the calling thread and may be made from any
// thread at once. Asynchronous requests (start) run together on one network thread,
// started on first use; each completion is handed to the poster given at
// construction, which runs it on the main thread (the main run loop's "post" in the
// application, a recording queue in tests). The client never runs a completion on
// its own.
//
// Every request has a connect and a total time-out, verifies TLS peers and host
// names, speaks only http and https (redirects too, with a capped count), and stops
// receiving once the body passes its cap. Addresses and bodies are never logged:
// failures log the host only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace platform {

struct HttpClientSettings {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds timeout{30'000};
    size_t maxBodySize = 32u * 1024u * 1024u;
    long maxRedirects = 5;
    // PEM file of the certificates to trust in place of the system's store (tests set their own CA).
    std::string caFile;
};

class HttpNetworkThread;
struct HttpTaskState;

// The handle of one asynchronous request.
class HttpTask {
  public:
    HttpTask() = default;

    // Stops the transfer and drops its completion. Called on the main thread (the thread
    // the poster delivers on), no completion of this request runs afterwards; the check is
    // made there, at delivery. Harmless after completion and on an empty handle.
    void cancel() const;
    bool isCancelled() const;
    explicit operator bool() const { return state_ != nullptr; }

  private:
    friend class HttpClient;
    explicit HttpTask(std::shared_ptr<HttpTaskState> state) : state_(std::move(state)) {}
    std::shared_ptr<HttpTaskState> state_;
};

class HttpClient {
  public:
    using Task = std::function<void()>;
    using MainPoster = std::function<void(Task)>;
    using Completion = std::function<void(HttpResponse)>;

    // postToMain is required (an empty one throws std::invalid_argument). It is called on the
    // network thread with each completion, and must queue it to run on the main thread later,
    // without waiting for it and without throwing. A poster that runs the task at once would
    // deliver on the network thread instead.
    explicit HttpClient(MainPoster postToMain, HttpClientSettings settings = {});
    // The poster of the process's main run loop, which the application's client uses.
    static MainPoster mainRunLoopPoster();
    // Stops the network thread. Requests still running are stopped, and their completions
    // are posted with the error Cancelled (unless their handles were cancelled).
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Runs the request to its end on the calling thread.
    HttpResponse send(HttpRequest request) const;

    // Starts the request on the network thread; may be called from any thread. The completion
    // is posted exactly once and runs unless the handle was cancelled by then.
    HttpTask start(HttpRequest request, Completion completion);

    const HttpClientSettings& settings() const { return settings_; }

  private:
    MainPoster postToMain_;
    HttpClientSettings settings_;
    std::mutex networkMutex_;  // requests may be started from any thread
    std::unique_ptr<HttpNetworkThread> network_;
};

}  // namespace platform
