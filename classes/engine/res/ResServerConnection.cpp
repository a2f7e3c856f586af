/*
 * Runs one HTTP GET at a time and hands its reply to whichever thread waits for it. startURL
 * stamps each request with a new generation and marks the shared state busy. The completion runs
 * on the client's network thread: unless the generation has moved on, it clears busy, stores a 2xx
 * body and wakes any waiter. waitWhileBusy and takeBody read that state under the same lock, and
 * close bumps the generation so that any later reply is ignored.
 */
#include "classes/engine/res/ResServerConnection.h"

#include <utility>

#include "platform/foundation/Console.h"

// Built once, on first use, as a function-local static, and shared by every connection made with
// the default argument; its executor runs each completion task at once instead of posting it
// elsewhere.
std::shared_ptr<platform::HttpClient> ResServerConnection::sharedClient() {
    // Completions run at once on the network thread, where they only store the reply.
    static const auto client =
        std::make_shared<platform::HttpClient>([](platform::HttpClient::Task task) { task(); });
    return client;
}

ResServerConnection::ResServerConnection(std::shared_ptr<platform::HttpClient> client)
    : client_(std::move(client)), shared_(std::make_shared<Shared>()) {}

ResServerConnection::~ResServerConnection() {
    close();
}

bool ResServerConnection::isBusy() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->busy;
}

bool ResServerConnection::startURL(const std::string& url) {
    std::lock_guard lock(shared_->mutex);
    // A request in flight is never replaced, and after close nothing new starts.
    if (shared_->busy || shared_->closed) return false;
    if (shared_->body) {
        platform::Console::log("缓冲数据非空 强制启动新的请求，上一次的响应数据丢失！");
        shared_->body.reset();
    }
    // The completion captures this value. A close or a newer start bumps the counter, so the check
    // in the completion returns before it touches busy or body.
    const uint64_t generation = ++shared_->generation;
    shared_->busy = true;
    task_ = client_->start(platform::HttpRequest::get(url),
                           [shared = shared_, generation](platform::HttpResponse response) {
                               std::lock_guard lock(shared->mutex);
                               if (shared->generation != generation) return;
                               shared->busy = false;
                               // An error page is not resource data, whatever its length.
                               if (response.succeeded())
                                   shared->body = std::move(response.body);
                               else if (response.completed())
                                   platform::Console::logf("error: HTTP status %d", response.status);
                               else if (response.error != platform::HttpError::Cancelled)
                                   platform::Console::logf("error: %s", response.message.c_str());
                               shared->changed.notify_all();
                           });
    return true;
}

bool ResServerConnection::waitWhileBusy(std::chrono::milliseconds limit) const {
    std::unique_lock lock(shared_->mutex);
    // The predicate form checks busy again after each wake, so a spurious wakeup does not end the
    // wait early; when the time runs out it returns the predicate's current value.
    return shared_->changed.wait_for(lock, limit, [this] { return !shared_->busy; });
}

std::optional<platform::Bytes> ResServerConnection::takeBody() {
    std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->body, std::nullopt);
}

void ResServerConnection::close() {
    platform::HttpTask task;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        ++shared_->generation;
        shared_->busy = false;
        shared_->body.reset();
        task = std::exchange(task_, {});
        shared_->changed.notify_all();
    }
    // The task is moved out under the lock and cancelled after the lock is released, so the client
    // is not called while the lock is held; the generation bump already makes any reply still on
    // its way stale.
    task.cancel();
}
