// ResServerConnection: a resource channel's one HTTP connection to the resource server.
// One request at a time: start() refuses while a request is in flight, and a 2xx reply's
// body waits in the connection until takeBody() collects it.
//
// The reply is stored on the HTTP client's network thread under the connection's lock and
// wakes whoever waits for it, so a wait sees its reply on any thread, the main thread
// included. A reply that comes after close() or after a newer request started is dropped
// unseen. A body still waiting when the next request starts is dropped with a console line.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Bytes.h"
#include "platform/net/HttpClient.h"

class ResServerConnection {
  public:
    // The process's HTTP client for resource channels: completions run on its network thread.
    static std::shared_ptr<platform::HttpClient> sharedClient();

    explicit ResServerConnection(std::shared_ptr<platform::HttpClient> client = sharedClient());
    ~ResServerConnection();
    ResServerConnection(const ResServerConnection&) = delete;
    ResServerConnection& operator=(const ResServerConnection&) = delete;

    bool isBusy() const;
    // Starts a GET of the address; false while busy or after close().
    bool startURL(const std::string& url);
    // Waits until the request in flight ends or the time is up; true when it is no longer busy.
    bool waitWhileBusy(std::chrono::milliseconds limit) const;
    // The waiting reply body, taken (seen once); none when no reply is waiting.
    std::optional<platform::Bytes> takeBody();
    // Cancels the request in flight and drops a waiting body; the connection takes no more requests.
    void close();

  private:
    struct Shared {
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        bool busy = false;
        bool closed = false;
        uint64_t generation = 0;  // bumped by each start and by close: older replies are stale
        std::optional<platform::Bytes> body;
    };

    std::shared_ptr<platform::HttpClient> client_;
    std::shared_ptr<Shared> shared_;  // the completion holds it too, so a late reply is harmless
    platform::HttpTask task_;         // guarded by shared_->mutex
};
