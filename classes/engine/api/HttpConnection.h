// HttpConnection: the engine's one-request-at-a-time HTTP object, used by the script's
// HTTP by name and by resource channels. A connection is idle, busy (a request in flight)
// or holding the body of the last response, whatever its status, until it is taken.
//
// Completions are stored from the HTTP client's delivery thread under the connection's
// lock, so any thread (the main thread, the resource loader) sees the result as soon as it
// is there and can wait for it. A request that was replaced, cancelled or closed never
// delivers. Failures are logged by kind and host only: addresses may carry session data.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Bytes.h"
#include "platform/net/HttpClient.h"

class HttpConnection {
  public:
    explicit HttpConnection(std::shared_ptr<platform::HttpClient> client);
    // Cancels a request in flight.
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Starts a GET (no body) or a POST of the body. While busy: nothing, and false (the new
    // request is lost). A body still waiting is dropped, with a console line.
    bool startURL(const std::string& url, const platform::Bytes* postData);
    bool startURL(const std::string& url) { return startURL(url, nullptr); }

    bool isBusy() const;
    // The waiting body, left in place; null when none waits.
    platform::BytesPtr checkRespData() const;
    // Takes the waiting body; null when none waits.
    platform::BytesPtr pollRespData();
    // Waits until the connection is not busy or the time is up; true when not busy.
    bool waitWhileBusy(std::chrono::milliseconds limit) const;
    // Cancels the request in flight and drops the body.
    void close();

  private:
    struct State;
    std::shared_ptr<platform::HttpClient> client_;
    std::shared_ptr<State> state_;
};
